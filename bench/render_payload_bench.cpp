// A render payload's road on its pool worker: reading the text into the view models of its views
// (one pass: the reader fills the models); then, on the GUI thread, the list in the extension list
// model. The big case is a 10,000-item list as a busy extension sends it on every change of
// its tree: titles, subtitles, icons, two accessories, three keywords, drag content and a
// two-action panel with common-name shortcuts per item, the items in one section. 50 views
// sent as {"dirty":false} (a push onto a deep stack) are timed too.
#include "bench/bench_stats.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/extensions/render/parse_render_payload.h"
#include "server/extensions/render/render_bounds.h"
#include "server/extensions/views/extension_grid_model.h"
#include "server/extensions/views/extension_list_model.h"
#include "server/extensions/views/extension_section.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QMimeData>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

std::string bigListPayload(int items) {
  std::string text = R"({"views":[{"dirty":true,"root":{"$t":"list","navigationTitle":"Files",)"
                     R"("searchBarPlaceholder":"Search files","onSearchTextChange":"h-search","children":[)"
                     R"({"$t":"list-section","title":"All files","subtitle":"everything","children":[)";
  for (int i = 0; i < items; ++i) {
    const std::string n = std::to_string(i);
    if (i)
      text += ',';
    text += R"({"$t":"list-item","id":"item-)" + n + R"(","title":"Document )" + n +
            R"(.pdf","subtitle":"/home/user/documents/folder-)" + std::to_string(i % 97) +
            R"(","icon":{"source":{"raw":"document"},"tintColor":{"raw":"blue"}},)"
            R"("accessories":[{"tag":{"value":"pdf","color":{"raw":"red"}}},{"text":"2 days ago","tooltip":"Modified"}],)"
            R"("keywords":["document","pdf","n)" +
            n + R"("],"dragContent":{"urls":["file:///home/user/documents/doc-)" + n +
            R"(.pdf"]},"children":[{"$t":"action-panel","children":[)"
            R"({"$t":"action","title":"Open","onAction":"h-open-)" +
            n + R"(","shortcut":"open"},{"$t":"action","title":"Copy Path","onAction":"h-copy-)" + n +
            R"(","shortcut":"copy-path"}]}]})";
  }
  text += "]}]}}]}";
  return text;
}

std::string cleanViewsPayload(int views) {
  std::string text = R"({"views":[)";
  for (int i = 0; i < views; ++i)
    text += i ? R"(,{"dirty":false})" : R"({"dirty":false})";
  return text + "]}";
}

template <class Step>
void timeSamples(benchmark::State &state, Step step) {
  std::vector<double> samples;
  QElapsedTimer timer;
  for (auto _ : state) {
    timer.start();
    step();
    samples.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
}

void BM_ReadAndConvertBigList(benchmark::State &state) {
  KeybindManager::instance(); // common names read its published bindings, as in the server
  const std::string text = bigListPayload(int(state.range(0)));
  if (render::parseRenderPayload(QByteArrayView(text.data(), qsizetype(text.size()))).views.size() != 1)
    throw std::runtime_error("the payload does not read");
  timeSamples(state, [&] {
    render::ParsedRenderData data = render::parseRenderPayload(QByteArrayView(text.data(), qsizetype(text.size())));
    benchmark::DoNotOptimize(data);
  });
  state.counters["payload_kib"] = double(text.size()) / 1024.0;
}
BENCHMARK(BM_ReadAndConvertBigList)->Arg(10'000)->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_FiftyCleanViews(benchmark::State &state) {
  const std::string text = cleanViewsPayload(50);
  timeSamples(state, [&] {
    render::ParsedRenderData data = render::parseRenderPayload(QByteArrayView(text.data(), qsizetype(text.size())));
    benchmark::DoNotOptimize(data);
  });
}
BENCHMARK(BM_FiftyCleanViews)->Iterations(20'000)->Unit(benchmark::kMicrosecond);

} // namespace

// --- On the GUI thread: the converted list in the extension list model ---
//
// The view host hands every dirty render to its list model, which copies the items into its
// sections and rebuilds its rows in place, keeping the selected item by id; and a keystroke while
// the extension filters locally runs the fuzzy filter over every item. Both take the 10,000-item
// list above and have to fit one 16 ms frame.

namespace {

// The list model reaches the theme service, and the navigation controller its timers: both want
// the application first.
void ensureApplication() {
  if (QCoreApplication::instance())
    return;
  static int argc = 1;
  static char name[] = "bench_render_payload";
  static char *argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
}

render::ListModel convertedBigList(int items) {
  KeybindManager::instance();
  const std::string text = bigListPayload(items);
  render::ParsedRenderData data = render::parseRenderPayload(QByteArrayView(text.data(), qsizetype(text.size())));
  if (data.views.size() != 1 || !std::holds_alternative<render::ListModel>(data.views[0].model))
    throw std::runtime_error("the payload does not convert to a list");
  return std::get<render::ListModel>(std::move(data.views[0].model));
}

// A list model owned by a view on a navigation controller, as the view host has it.
struct ListModelFixture {
  explicit ListModelFixture(const render::ListModel &list) {
    application.navigation = &navigation;
    navigation.pushView(view);
    model.setContext(&application, view);
    model.setExtensionData(list, true);
    model.setSelectedIndex(model.rowCount() / 2);
  }

  ApplicationContext application;
  NavigationController navigation{&application};
  BaseView *view = new BaseView; // owned by the controller
  ExtensionListModel model{[](const QString &, const QJsonArray &) {}};
};

// A render of the same list again, the selected item kept.
void BM_ListModelRender(benchmark::State &state) {
  ensureApplication();
  const render::ListModel list = convertedBigList(int(state.range(0)));
  ListModelFixture fixture(list);
  timeSamples(state, [&] {
    fixture.model.setExtensionData(list, false);
    benchmark::DoNotOptimize(fixture.model.rowCount());
  });
  state.counters["rows"] = fixture.model.rowCount();
}
BENCHMARK(BM_ListModelRender)->Arg(10'000)->Iterations(100)->Unit(benchmark::kMillisecond);

// One keystroke of a search typed into the list while it filters locally (the payload's list has
// a search handler, which turns local filtering off by default; the extension turns it on here).
void BM_ListModelKeystroke(benchmark::State &state) {
  ensureApplication();
  render::ListModel list = convertedBigList(int(state.range(0)));
  list.filtering = true;
  ListModelFixture fixture(list);
  static constexpr const char *kTyped[] = {"d", "do", "doc", "docu", "document", "document 12", "pdf", "fold 42"};
  std::size_t next = 0;
  timeSamples(state, [&] {
    fixture.model.setFilter(QString::fromUtf8(kTyped[next++ % std::size(kTyped)]));
    benchmark::DoNotOptimize(fixture.model.rowCount());
  });
}
BENCHMARK(BM_ListModelKeystroke)->Arg(10'000)->Iterations(200)->Unit(benchmark::kMillisecond);

// The most keywords the bounds let one render carry, each one letter: items of 256 keywords (the
// most one item may carry) in one 16 MiB frame, as many as the render's keywords may be. A
// keystroke matches every keyword of every item again.
std::string mostKeywordsPayload(std::size_t &keywords) {
  constexpr std::size_t kFrame = 16u * 1024u * 1024u - 1024u;
  std::string item = R"(,"keywords":[)";
  for (std::size_t k = 0; k < render::kMaxKeywords; ++k)
    item += std::string(k ? "," : "") + '"' + char('a' + k % 26) + '"';
  item += "]}";
  std::string text = R"({"views":[{"dirty":true,"root":{"$t":"list","filtering":true,"children":[)";
  keywords = 0;
  for (std::size_t i = 0;; ++i) {
    const std::string head =
        std::string(i ? "," : "") + R"({"$t":"list-item","title":"Item )" + std::to_string(i) + '"';
    if (text.size() + head.size() + item.size() + 8 > kFrame ||
        keywords + render::kMaxKeywords > render::kMaxRenderKeywords)
      break;
    text += head + item;
    keywords += render::kMaxKeywords;
  }
  return text + "]}}]}";
}

void BM_KeystrokeOverTheMostKeywords(benchmark::State &state) {
  ensureApplication();
  std::size_t keywords = 0;
  const std::string text = mostKeywordsPayload(keywords);
  render::ParsedRenderData data = render::parseRenderPayload(QByteArrayView(text.data(), qsizetype(text.size())));
  if (data.views.size() != 1 || !std::holds_alternative<render::ListModel>(data.views[0].model))
    throw std::runtime_error("the payload of the most keywords does not read");
  const render::ListModel list = std::get<render::ListModel>(std::move(data.views[0].model));
  ListModelFixture fixture(list);
  static constexpr const char *kTyped[] = {"i", "it", "ite", "item", "item 1", "q", "qz", "x"};
  std::size_t next = 0;
  timeSamples(state, [&] {
    fixture.model.setFilter(QString::fromUtf8(kTyped[next++ % std::size(kTyped)]));
    benchmark::DoNotOptimize(fixture.model.rowCount());
  });
  state.counters["keywords"] = double(keywords);
  state.counters["payload_kib"] = double(text.size()) / 1024.0;
}
BENCHMARK(BM_KeystrokeOverTheMostKeywords)->Iterations(40)->Unit(benchmark::kMillisecond);

// A drag started on an item that offers the most URLs one may: each URL parsed and put into the
// drag's data, on the GUI thread, before the drag can begin.
void BM_DragStartOfTheMostUrls(benchmark::State &state) {
  ensureApplication();
  std::string text = R"({"views":[{"dirty":true,"root":{"$t":"list","children":[{"$t":"list-item","title":"Files",)"
                     R"("dragContent":{"urls":[)";
  for (std::size_t i = 0; i < render::kMaxDragUrls; ++i)
    text += std::string(i ? "," : "") + R"("file:///home/user/documents/folder-)" + std::to_string(i % 97) +
            "/document-" + std::to_string(i) + R"(.pdf")";
  text += "]}}]}}]}";
  render::ParsedRenderData data = render::parseRenderPayload(QByteArrayView(text.data(), qsizetype(text.size())));
  if (data.views.size() != 1 || !std::holds_alternative<render::ListModel>(data.views[0].model))
    throw std::runtime_error("the payload of the most URLs does not read");
  const auto &items = std::get<render::ListModel>(data.views[0].model).items;
  const render::DragContentModel &content = std::get<render::ListItemViewModel>(items.front()).dragContent;
  timeSamples(state, [&] { benchmark::DoNotOptimize(extension_views::itemDragData(content)); });
  state.counters["urls"] = double(render::kMaxDragUrls);
}
BENCHMARK(BM_DragStartOfTheMostUrls)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

// --- At the bounds: a list or grid payload to its view model ---
//
// What the largest payloads the bounds let through cost before the view can draw them: a list or
// grid of as many items as the node bound allows (the view and the root are nodes too), and
// 10,000 sections of 8 items each. The steps are timed apart: the bounds check on the GUI thread as
// the render arrives, the read on the pool worker, and the render into the view's model on the GUI
// thread, handed over as the view host hands it on. Each step on the GUI thread runs in an event
// loop turn of its own and has to stay within a frame or two; the read holds no one up but the
// next render.

namespace {

enum class Shape { FlatList, SectionedList, FlatGrid, SectionedGrid };

constexpr int kSections = 10'000;
constexpr int kItemsPerSection = 8;
constexpr int kFlatItems = int(render::kMaxNodes) - 2;

std::string boundPayload(Shape shape) {
  const bool grid = shape == Shape::FlatGrid || shape == Shape::SectionedGrid;
  const std::string item = grid ? "grid-item" : "list-item";
  std::string text = std::string(R"({"views":[{"dirty":true,"root":{"$t":")") + (grid ? "grid" : "list") +
                     R"(","children":[)";
  const auto addItem = [&](int n, bool first) {
    const std::string number = std::to_string(n);
    text += std::string(first ? "" : ",") + R"({"$t":")" + item + R"(","id":"i)" + number + R"(","title":"Item )" +
            number + R"("})";
  };
  if (shape == Shape::FlatList || shape == Shape::FlatGrid) {
    for (int i = 0; i < kFlatItems; ++i)
      addItem(i, i == 0);
  } else {
    for (int s = 0; s < kSections; ++s) {
      text += std::string(s ? "," : "") + R"({"$t":")" + (grid ? "grid-section" : "list-section") +
              R"(","title":"Section )" + std::to_string(s) + R"(","children":[)";
      for (int i = 0; i < kItemsPerSection; ++i)
        addItem(s * kItemsPerSection + i, i == 0);
      text += "]}";
    }
  }
  return text + "]}}]}";
}

render::RenderModel readBoundPayload(const std::string &text) {
  render::ParsedRenderData data = render::parseRenderPayload(QByteArrayView(text.data(), qsizetype(text.size())));
  if (data.views.size() != 1 || std::holds_alternative<render::InvalidModel>(data.views[0].model))
    throw std::runtime_error("the payload at the bounds does not read");
  return std::move(data.views[0].model);
}

// Renders `first`, then `again` over it as a later render of the same view; the milliseconds of
// each.
template <class Target, class Model>
std::pair<double, double> renderTwice(Target &target, Model &&first, Model &&again) {
  QElapsedTimer timer;
  timer.start();
  target.setExtensionData(std::move(first), true);
  benchmark::DoNotOptimize(target.rowCount());
  const double firstMs = double(timer.nsecsElapsed()) / 1e6;
  timer.start();
  target.setExtensionData(std::move(again), false);
  benchmark::DoNotOptimize(target.rowCount());
  return {firstMs, double(timer.nsecsElapsed()) / 1e6};
}

// The time of each step in ms, as medians, and the 99th percentile of the longest step on the GUI
// thread. "model_first" is a view's first render, "model_again" a later one that replaces it (the
// old items freed, the selection kept).
void BM_PayloadAtTheBoundsToViewModel(benchmark::State &state) {
  ensureApplication();
  const auto shape = Shape(state.range(0));
  const std::string text = boundPayload(shape);
  if (!render::checkRenderBounds(text))
    throw std::runtime_error("the payload at the bounds is refused");
  std::vector<double> scan, read, first, again, longest;
  QElapsedTimer timer;
  for (auto _ : state) {
    timer.start();
    benchmark::DoNotOptimize(render::scanRender(text));
    scan.push_back(double(timer.nsecsElapsed()) / 1e6);

    timer.start();
    render::RenderModel parsed = readBoundPayload(text);
    read.push_back(double(timer.nsecsElapsed()) / 1e6);
    render::RenderModel next = readBoundPayload(text);

    ApplicationContext application;
    NavigationController navigation{&application};
    auto *view = new BaseView; // owned by the controller
    navigation.pushView(view);
    const auto notify = [](const QString &, const QJsonArray &) {};
    std::pair<double, double> model;
    if (std::holds_alternative<render::ListModel>(parsed)) {
      ExtensionListModel target{notify};
      target.setContext(&application, view);
      model = renderTwice(target, std::get<render::ListModel>(std::move(parsed)),
                          std::get<render::ListModel>(std::move(next)));
      state.counters["rows"] = target.rowCount();
    } else {
      ExtensionGridModel target{notify};
      target.setContext(&application, view);
      model = renderTwice(target, std::get<render::GridModel>(std::move(parsed)),
                          std::get<render::GridModel>(std::move(next)));
      state.counters["rows"] = target.rowCount();
    }
    first.push_back(model.first);
    again.push_back(model.second);
    longest.push_back(std::max({scan.back(), model.first, model.second}));
  }
  state.counters["scan_p50_ms"] = percentile(scan, 0.50);
  state.counters["read_p50_ms"] = percentile(read, 0.50);
  state.counters["model_first_p50_ms"] = percentile(first, 0.50);
  state.counters["model_again_p50_ms"] = percentile(again, 0.50);
  state.counters["gui_step_p99_ms"] = percentile(longest, 0.99);
  state.counters["payload_kib"] = double(text.size()) / 1024.0;
}
// The bounds check of the largest payload a frame may carry (16 MiB), on the GUI thread as the
// render arrives: long texts (shape 0: 15 texts of 1 MiB), and short ones (shape 1: one item with
// keywords of 8 bytes, which are no nodes).
void BM_CheckSixteenMebibytes(benchmark::State &state) {
  constexpr std::size_t kFrame = 16u * 1024u * 1024u - 1024u;
  std::string text = R"({"views":[{"dirty":true,"root":{"$t":"list","children":[{"$t":"list-item","keywords":[)";
  const std::string word = state.range(0) == 0 ? std::string(render::kMaxTextBytes, 'w') : std::string(8, 'w');
  while (text.size() + word.size() + 3 < kFrame)
    text += (text.back() == '[' ? "\"" : ",\"") + word + '"';
  text += "]}]}}]}";
  if (!render::checkRenderBounds(text))
    throw std::runtime_error("the largest payload is refused");
  timeSamples(state, [&] { benchmark::DoNotOptimize(render::scanRender(text)); });
  state.counters["payload_kib"] = double(text.size()) / 1024.0;
}
BENCHMARK(BM_CheckSixteenMebibytes)->ArgName("shape")->DenseRange(0, 1)->Iterations(20)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_PayloadAtTheBoundsToViewModel)
    ->ArgName("shape") // 0 list, 1 sectioned list, 2 grid, 3 sectioned grid
    ->DenseRange(0, 3)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

// --- Nodes nested to the depth bound, their kinds told otherwise than by a leading "$t" ---
//
// A detail root, its action panel and 253 sections nested inside one another, and `actions`
// actions in the innermost, 256 nodes deep (the bound). The sections carry no "$t" (shape 0), their
// "$t" after their "children" (shape 1), or first, as the writer puts it (shape 2). Choosing the
// kind of a node that "$t" does not tell first scans its keys, "children" among them; the read
// should still take about the time of shape 2, however deep the nesting.

namespace {

std::string nestedSectionsPayload(int shape, int actions) {
  constexpr int kSections = 253;
  const std::string open = shape == 0   ? R"({"children":[)"
                           : shape == 1 ? R"({"title":"s","children":[)"
                                        : R"({"$t":"action-panel-section","title":"s","children":[)";
  const std::string close = shape == 1 ? R"(],"$t":"action-panel-section"})" : "]}";
  std::string text = R"({"views":[{"dirty":true,"root":{"$t":"detail","children":[{"$t":"action-panel","children":[)";
  for (int i = 0; i < kSections; ++i)
    text += open;
  for (int i = 0; i < actions; ++i)
    text += std::string(i ? "," : "") + R"({"$t":"action","title":"Action )" + std::to_string(i) +
            R"(","onAction":"handler-0123456789abcdef0123456789abcdef"})";
  for (int i = 0; i < kSections; ++i)
    text += close;
  return text + "]}]}}]}";
}

void BM_NestedToTheDepthBound(benchmark::State &state) {
  const std::string text = nestedSectionsPayload(int(state.range(0)), int(state.range(1)));
  const auto read = [&] { return render::parseRenderPayload(QByteArrayView(text.data(), qsizetype(text.size()))); };
  if (read().views.size() != 1)
    throw std::runtime_error("the nested payload does not read");
  timeSamples(state, [&] { benchmark::DoNotOptimize(read()); });
  state.counters["payload_kib"] = double(text.size()) / 1024.0;
}
BENCHMARK(BM_NestedToTheDepthBound)
    ->ArgNames({"shape", "actions"}) // shape 0 untagged, 1 "$t" after "children", 2 "$t" first
    ->ArgsProduct({{0, 1, 2}, {1'000, 50'000}})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
