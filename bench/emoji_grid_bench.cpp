// The emoji grid as a person meets it: all 5,059 emoji in an EmojiGridView on a real window with
// the real singletons.
//  - A model reset (the picker's search text cleared) to the next rendered frame.
//  - moveDown to the next rendered frame, 500 calls from the first cell (the first 500 rows of
//    the catalogue, so every call moves and scrolls as needed).
// Needs the OpenGL scene graph:
// `tools/dev exec -- env LP_NUM_THREADS=4 tests/support/with-xvfb build/bin/bench_emoji_grid`.
#include "bench/bench_frames.h"
#include "server/config/config_manager.h"
#include "server/config/config_qml.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"
#include "server/images/image_qml.h"
#include "server/images/image_rendering.h"
#include "server/launcher/launcher_qml.h"
#include "server/quick/quick_qml.h"
#include "server/themes/font_service.h"
#include "server/themes/theme_qml.h"
#include "server/views/section_grid_model.h"
#include "tests/support/launcher/emoji_grid_sections.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace {

class EmojiModel : public SectionGridModel {
public:
  EmojiModel() : m_sections(testsupport::emojiGridSections()) {
    for (const auto &section : m_sections)
      addSource(section.get());
    reload();
    selectFirst();
  }

  // As the picker does when its content is replaced wholesale.
  void resetAll() {
    resetOnReload = true;
    reload();
    resetOnReload = false;
    selectFirst();
  }

private:
  std::vector<std::unique_ptr<GridSource>> m_sections;
};

struct GridWindow {
  QTemporaryDir profile;
  config::Manager config{QDir(profile.path()).filePath("settings.json").toStdString()};
  QQmlEngine engine;
  EmojiModel model;
  std::unique_ptr<QObject> object;
  QQuickWindow *window = nullptr;
  QQuickItem *view = nullptr;

  GridWindow() {
    qmlSingletonInstances().insert(&engine, new ConfigBridge(config, false, &engine));
    QQmlComponent component(&engine);
    component.setData(R"(
      import QtQuick
      import Orvanta
      Window {
        property alias view: grid
        width: 750; height: 560; visible: true
        EmojiGridView { id: grid; anchors.fill: parent }
      })",
                      QUrl());
    object.reset(component.create());
    window = qobject_cast<QQuickWindow *>(object.get());
    if (window) {
      view = window->property("view").value<QQuickItem *>();
      view->setProperty("cmdModel", QVariant::fromValue<QObject *>(&model));
      renderFrame(*window);
    } else {
      qWarning("%s", qPrintable(component.errorString()));
    }
  }
};

void BM_EmojiGridResetToFrame(benchmark::State &state) {
  GridWindow grid;
  if (!grid.view) {
    state.SkipWithError("the grid window did not load");
    return;
  }
  for (auto _ : state) {
    grid.model.resetAll();
    renderFrame(*grid.window);
  }
}
BENCHMARK(BM_EmojiGridResetToFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EmojiGridMoveDownToFrame(benchmark::State &state) {
  GridWindow grid;
  if (!grid.view) {
    state.SkipWithError("the grid window did not load");
    return;
  }
  for (auto _ : state) {
    QMetaObject::invokeMethod(grid.view, "moveDown");
    renderFrame(*grid.window);
  }
  state.counters["selected_section"] = grid.model.selectedSection();
}
BENCHMARK(BM_EmojiGridMoveDownToFrame)->Iterations(500)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  drawUnpacedFrames();
  QGuiApplication app(argc, argv);
  // The emoji are drawn with the font service's emoji font, as in the server.
  ServiceRegistry registry;
  registry.setFontService(std::make_unique<FontService>());
  const core::HookGuard glyphFonts = ImageRendering::scopedFontService(registry.fontService());
  registerThemeQmlTypes();
  registerConfigQmlTypes();
  registerPlatformQmlType();
  registerImageQmlTypes();
  registerQuickQmlTypes();
  registerLauncherQmlTypes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
