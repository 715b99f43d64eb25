// The generic list view in a real window on the test display (run it under
// tests/support/with-xvfb): what a person waits for when a list view gets a new result set, from
// the model's reset of 5,000 rows to the next frame on screen, and what one Down key costs, 1,000
// moves in a row with delegates reused as the rows scroll by.
#include "bench/bench_frames.h"
#include "server/config/config_qml.h"
#include "server/core/qml_singleton_instances.h"
#include "server/launcher/launcher_window.h"
#include "server/views/action_panel_state.h"
#include "server/views/section_list_model.h"
#include "tests/support/launcher/headless_launcher.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace {

// Sections of `size` items with subtitles and an accessory, like a long result list.
class ManyItemsSection : public SectionSource {
public:
  ManyItemsSection(QString title, int size) : m_title(std::move(title)), m_size(size) {}

  QString title() const override { return m_title; }
  int count() const override { return m_size; }
  QString itemTitle(int item) const override { return m_title + u' ' + QString::number(item); }
  QString itemSubtitle(int) const override { return QStringLiteral("Command"); }
  std::optional<ImageURL> itemIcon(int) const override { return std::nullopt; }
  std::vector<ListItemAccessory> itemAccessories(int item) const override {
    return {ListItemAccessory{.text = QString::number(item % 97)}};
  }
  std::unique_ptr<ActionPanelState> actionPanel(int) override { return nullptr; }

private:
  QString m_title;
  int m_size;
};

constexpr auto kWindowQml = R"(
import QtQuick
import Orvanta

Window {
    required property SectionListModel rows
    property alias view: view
    width: 600
    height: 500
    visible: true
    GenericListView {
        id: view
        anchors.fill: parent
        listModel: rows
        model: rows
        autoWireModel: true
        delegate: Loader {
            id: row
            required property int index
            required property bool isSection
            required property string sectionName
            required property string title
            required property string subtitle
            required property string iconSource
            required property var itemAccessory
            required property int quickAccessIndex
            width: ListView.view.width
            sourceComponent: isSection ? header : item
            Component { id: header; SectionHeader { text: row.sectionName } }
            Component {
                id: item
                ListItemDelegate {
                    itemTitle: row.title
                    itemSubtitle: row.subtitle
                    itemIconSource: row.iconSource
                    itemAlias: ""
                    itemIsActive: false
                    itemAccessory: row.itemAccessory
                    quickAccessIndex: row.quickAccessIndex
                    selected: row.ListView.isCurrentItem
                }
            }
        }
    }
}
)";

struct Scene {
  testsupport::HeadlessLauncher launcher;
  QQmlEngine engine;
  ManyItemsSection first{QStringLiteral("Applications"), 2500};
  ManyItemsSection second{QStringLiteral("Commands"), 2500};
  SectionListModel model;
  std::unique_ptr<QQuickWindow> window;
  QObject *view = nullptr;

  Scene() {
    qmlSingletonInstances().insert(&engine, &launcher.launcher());
    qmlSingletonInstances().insert(&engine, new ConfigBridge(launcher.config(), false, {}, &engine));
    model.setContext(&launcher.context(), nullptr);
    model.addSource(&first);
    model.addSource(&second);
    model.reload();
    QQmlComponent component(&engine);
    component.setData(kWindowQml, QUrl(QStringLiteral("qrc:/bench/GenericListBench.qml")));
    window.reset(qobject_cast<QQuickWindow *>(
        component.createWithInitialProperties({{QStringLiteral("rows"), QVariant::fromValue(static_cast<QObject *>(&model))}})));
    if (!window)
      qFatal("%s", qPrintable(component.errorString()));
    view = window->property("view").value<QObject *>();
    nextFrame();
  }

  // Runs the event loop until the window has put its next frame on screen.
  void nextFrame() { renderFrame(*window); }
};

std::unique_ptr<Scene> g_scene;

Scene &scene() {
  if (!g_scene)
    g_scene = std::make_unique<Scene>();
  return *g_scene;
}

void BM_ResetToNextFrame(benchmark::State &state) {
  Scene &s = scene();
  for (auto _ : state) {
    s.model.reload();
    s.nextFrame();
  }
  state.counters["rows"] = s.view->property("count").toDouble();
}
BENCHMARK(BM_ResetToNextFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The list at the bounds of one extension render, from the model's reset to the next frame: as
// many items as the node bound lets one list hold (shape 0), and 10,000 titled sections of 8
// items (shape 1). The delegates are made for the rows in view only, so this has to stay within a
// frame or two as well.
void BM_RowsAtTheBoundsToNextFrame(benchmark::State &state) {
  Scene &s = scene();
  std::vector<std::unique_ptr<ManyItemsSection>> sections;
  if (state.range(0) == 0) {
    sections.push_back(std::make_unique<ManyItemsSection>(QString(), 99'998));
  } else {
    for (int i = 0; i < 10'000; ++i)
      sections.push_back(std::make_unique<ManyItemsSection>(QStringLiteral("Section %1").arg(i), 8));
  }
  std::vector<double> samples;
  for (auto _ : state) {
    const std::optional<double> ms = changeToFrame(*s.window, [&] {
      s.model.clearSources();
      for (const auto &section : sections)
        s.model.addSource(section.get());
      s.model.reload();
    });
    if (ms)
      samples.push_back(*ms);
  }
  state.counters["rows"] = s.view->property("count").toDouble();
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
  // The scene's own rows again, for the benchmarks after this one.
  s.model.clearSources();
  s.model.addSource(&s.first);
  s.model.addSource(&s.second);
  s.model.reload();
  s.nextFrame();
}
BENCHMARK(BM_RowsAtTheBoundsToNextFrame)
    ->ArgName("shape")
    ->DenseRange(0, 1)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ThousandMovesDown(benchmark::State &state) {
  Scene &s = scene();
  for (auto _ : state) {
    state.PauseTiming();
    QMetaObject::invokeMethod(s.view, "selectFirst");
    s.nextFrame();
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i) {
      QVariant consumed;
      QMetaObject::invokeMethod(s.view, "moveDown", Q_RETURN_ARG(QVariant, consumed));
      benchmark::DoNotOptimize(consumed);
    }
  }
  state.counters["per_move"] = benchmark::Counter(double(state.iterations()) * 1000.0,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["current_row"] = s.view->property("currentIndex").toDouble();
}
BENCHMARK(BM_ThousandMovesDown)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Its own main(): the window needs the GUI application before the benchmarks run.
int main(int argc, char **argv) {
  drawUnpacedFrames();
  QGuiApplication app(argc, argv);
  registerPlatformQmlType();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_scene.reset(); // the window and engine go while the application exists
  return 0;
}
