// What an extension can hand the launcher window within the bounds of one render or one text, as
// the server shows it (LauncherWindowWindows under the real controller, run under
// tests/support/with-xvfb): a form of thousands of description rows, a form of text areas each
// holding tens of kilobytes, a description that is one word of a megabyte, a confirmation alert
// whose title or message is a megabyte, a detail that is one emoji sequence of a megabyte, and a
// list of 100 rows of 64 accessories of 2,000 characters.
// Each iteration renders the case into a freshly pushed extension view (or shows the alert) and
// runs the event loop for a while after the first frame that shows it. Two figures per case, in
// milliseconds: `frame_ms`, from the render to that frame, and `stall_ms`, the longest the GUI
// thread went without turning its event loop from the render until the end of the run, which is
// how long a ping to the server may wait. Both should stay within a frame or two.
#include "bench/bench_frames.h"
#include "bench/bench_stats.h"
#include "server/config/config_qml.h"
#include "server/extensions/render/parse_render_payload.h"
#include "server/extensions/views/extension_view_host.h"
#include "server/extensions/views/extension_views_qml.h"
#include "server/launcher/launcher_window.h"
#include "server/markdown/markdown_qml.h"
#include "server/platform/windows/windows_window.h"
#include "server/views/alert_model.h"
#include "server/views/alert_widget.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/view_components.h"
#include "tests/support/launcher/headless_launcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace {

constexpr qsizetype kMiB = 1024 * 1024;
// How long the loop runs on after the first frame: rows made a few at a time come in this span.
constexpr int kSettleMs = 400;
// A case that draws nothing within this gives up; its figures say so.
constexpr int kGiveUpMs = 120'000;

class BenchRootView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return {}; }
  QVariantMap qmlProperties() const override { return {}; }
  bool backButtonVisible() const override { return false; }
};

std::unique_ptr<testsupport::HeadlessLauncher> g_launcher;

QQuickItem *findItem(QQuickItem *item, const QString &name) {
  if (item->objectName() == name && item->isVisible())
    return item;
  for (QQuickItem *child : item->childItems())
    if (QQuickItem *found = findItem(child, name))
      return found;
  return nullptr;
}

// Runs the loop until a frame has been swapped after the change, then kSettleMs longer.
std::optional<double> frameThenSettle(QQuickWindow &window, const std::function<void()> &change, double &stallMs) {
  bool swapped = false;
  double frameMs = -1;
  QElapsedTimer clock;
  StallMeter stalls;
  QEventLoop loop;
  const QMetaObject::Connection connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
    if (swapped)
      return;
    swapped = true;
    frameMs = double(clock.nsecsElapsed()) / 1e6;
    QTimer::singleShot(kSettleMs, &loop, &QEventLoop::quit);
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  clock.start();
  stalls.start();
  change();
  window.update();
  guard.start(kGiveUpMs);
  loop.exec();
  QObject::disconnect(connection);
  stallMs = stalls.stop();
  if (!swapped)
    return std::nullopt;
  return frameMs;
}

QByteArray payloadOf(const QJsonObject &root) {
  return "{\"views\":[{\"dirty\":true,\"root\":" + QJsonDocument(root).toJson(QJsonDocument::Compact) + "}]}";
}

QJsonObject form(const QJsonArray &children) { return {{"$t", "form"}, {"children", children}}; }

QJsonObject descriptionsForm(int count) {
  QJsonArray children;
  for (int i = 0; i < count; ++i)
    children.append(QJsonObject{{"$t", "form-description"},
                                {"title", QStringLiteral("Row %1").arg(i)},
                                {"text", QStringLiteral("Description %1: a short line of help text.").arg(i)}});
  return form(children);
}

// Lines of 80 characters of words, to `length`.
QString linesOfWords(qsizetype length) {
  static const QString line = QStringLiteral("dear reader, your order ships today and arrives tomorrow before noon, thanks!\n");
  QString text;
  text.reserve(length + line.size());
  while (text.size() < length)
    text += line;
  text.truncate(length);
  return text;
}

QJsonObject textAreasForm(int count, qsizetype length) {
  const QString value = linesOfWords(length);
  QJsonArray children;
  for (int i = 0; i < count; ++i)
    children.append(QJsonObject{{"$t", "text-area-field"}, {"id", QStringLiteral("area%1").arg(i)},
                                {"title", QStringLiteral("Area %1").arg(i)}, {"value", value}});
  return form(children);
}

QJsonObject oneWordDescription(qsizetype length) {
  return form({QJsonObject{{"$t", "form-description"}, {"title", "Word"}, {"text", QString(length, u'w')}}});
}

// Renders `root` into a newly pushed extension view; the view and the parse are made untimed.
void renderCase(benchmark::State &state, const QJsonObject &root, const QString &shownItem = QStringLiteral("extensionForm")) {
  NavigationController &nav = g_launcher->nav();
  QQuickWindow &window = *g_launcher->window();
  const render::ParsedRenderData parsed = render::parseRenderPayload(payloadOf(root));
  if (parsed.views.size() != 1) {
    state.SkipWithError("the payload did not parse");
    return;
  }
  std::vector<double> frames;
  std::vector<double> stalls;
  for (auto _ : state) {
    auto *host = new ExtensionViewHost([](const QString &, const QJsonArray &) {});
    nav.pushView(host);
    host->pushed();
    QCoreApplication::processEvents();
    double stall = 0;
    const std::optional<double> frame = frameThenSettle(window, [&] { host->render(parsed.views[0].model); }, stall);
    const bool shown = findItem(window.contentItem(), shownItem);
    nav.popToRoot(true);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!frame) {
      state.SkipWithError("no frame within the time given");
      return;
    }
    if (!shown) {
      state.SkipWithError("the window does not show the case");
      return;
    }
    state.SetIterationTime(*frame / 1000.0);
    frames.push_back(*frame);
    stalls.push_back(stall);
  }
  state.counters["frame_ms"] = percentile(frames, 0.50);
  state.counters["stall_ms"] = percentile(stalls, 0.50);
  state.counters["stall_max_ms"] = *std::max_element(stalls.begin(), stalls.end());
}

void BM_FormOfDescriptions(benchmark::State &state) { renderCase(state, descriptionsForm(int(state.range(0)))); }
BENCHMARK(BM_FormOfDescriptions)->ArgName("rows")->Arg(300)->Arg(3000)->Arg(10000)->Iterations(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_FormOfTextAreas(benchmark::State &state) {
  renderCase(state, textAreasForm(int(state.range(0)), state.range(1) * 1024));
}
BENCHMARK(BM_FormOfTextAreas)->ArgNames({"areas", "KiB"})->Args({16, 60})->Args({256, 30})->Args({256, 60})->Iterations(3)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OneWordDescription(benchmark::State &state) { renderCase(state, oneWordDescription(state.range(0) * 1024)); }
BENCHMARK(BM_OneWordDescription)->ArgName("KiB")->Arg(16)->Arg(64)->Arg(1024)->Iterations(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A detail whose markdown is one emoji sequence joined to `KiB` kibibytes of UTF-8: one grapheme
// cluster, with no break opportunity anywhere in it.
void BM_DetailOfOneCluster(benchmark::State &state) {
  const QString person = QString::fromUcs4(U"\U0001F469");
  const QString link = QChar(0x200D) + person;
  // Up to the bound of one text, which counts UTF-8 bytes: seven for each link.
  const qsizetype links = (state.range(0) * 1024 - 4) / 7;
  const QString chain = person + link.repeated(links);
  renderCase(state, QJsonObject{{"$t", "detail"}, {"markdown", chain}}, QStringLiteral("extensionDetail"));
}
BENCHMARK(BM_DetailOfOneCluster)->ArgName("KiB")->Arg(1)->Arg(16)->Arg(1024)->Iterations(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A list of 100 rows of 64 accessories of 2,000 characters each (12.8 MB, inside every bound),
// text and tag in turn, as a busy extension may send it on every change; beside it the same rows
// without accessories (`accessories` 0), what the list alone costs.
void BM_ListOfLongAccessories(benchmark::State &state) {
  const QString text = QStringLiteral("A long accessory ").repeated(118);
  QJsonArray accessories;
  for (int j = 0; j < state.range(0); ++j)
    accessories.append(j % 2 ? QJsonObject{{"tag", QJsonObject{{"value", text}}}} : QJsonObject{{"text", text}});
  QJsonArray items;
  for (int i = 0; i < 100; ++i)
    items.append(QJsonObject{{"$t", "list-item"}, {"id", QStringLiteral("i%1").arg(i)},
                             {"title", QStringLiteral("Item %1").arg(i)}, {"accessories", accessories}});
  renderCase(state, QJsonObject{{"$t", "list"}, {"children", items}}, QStringLiteral("extensionList"));
}
BENCHMARK(BM_ListOfLongAccessories)->ArgName("accessories")->Arg(64)->Arg(0)->Iterations(10)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// An alert whose title (0) or message (1) is `KiB` kibibytes of words.
void BM_LongAlert(benchmark::State &state) {
  NavigationController &nav = g_launcher->nav();
  QQuickWindow &window = *g_launcher->window();
  const QString text = linesOfWords(state.range(1) * 1024).replace(u'\n', u' ');
  std::vector<double> frames;
  std::vector<double> stalls;
  for (auto _ : state) {
    double stall = 0;
    const std::optional<double> frame = frameThenSettle(window, [&] {
      auto *alert = new CallbackAlertWidget;
      if (state.range(0) == 0)
        alert->setTitle(text);
      else
        alert->setMessage(text);
      nav.showAlert(alert);
    }, stall);
    const bool shown = findItem(window.contentItem(), QStringLiteral("alertTitle"));
    if (LauncherWindow *launcher = &g_launcher->launcher(); launcher->alertModel())
      launcher->alertModel()->cancel();
    QCoreApplication::processEvents();
    if (!frame) {
      state.SkipWithError("no frame within the time given");
      return;
    }
    if (!shown) {
      state.SkipWithError("the window shows no alert");
      return;
    }
    state.SetIterationTime(*frame / 1000.0);
    frames.push_back(*frame);
    stalls.push_back(stall);
  }
  state.counters["frame_ms"] = percentile(frames, 0.50);
  state.counters["stall_ms"] = percentile(stalls, 0.50);
  state.counters["stall_max_ms"] = *std::max_element(stalls.begin(), stalls.end());
  state.SetLabel(state.range(0) == 0 ? "title" : "message");
}
BENCHMARK(BM_LongAlert)->ArgNames({"message", "KiB"})->Args({0, 16})->Args({1, 16})->Args({0, 1024})->Args({1, 1024})
    ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  drawUnpacedFrames();
  QGuiApplication app(argc, argv);
  registerPlatformQmlType();
  registerFileChooserQmlType();
  registerExtensionViewQmlTypes();
  registerMarkdownQmlTypes();
  qmlRegisterUncreatableType<WindowsWindow>("Orvanta", 1, 0, "WindowsWindow", QString());
  g_launcher = std::make_unique<testsupport::HeadlessLauncher>(orvantaComponentUrl(QStringLiteral("LauncherWindowWindows")));
  if (!g_launcher->window())
    qFatal("extension texts bench: the launcher window did not load");
  g_launcher->nav().showWindow();
  g_launcher->nav().pushView(new BenchRootView);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_launcher.reset();
  return 0;
}
