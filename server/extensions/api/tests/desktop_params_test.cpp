// The wire form of the application, window, file search, wallpaper and command messages: records
// written byte for byte with absent members left out, and params read with their defaults, strict
// integers and enumerators, and reading that stops at the first fault.
#include "server/extensions/api/api_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

template <class T> std::string written(const T &record) {
  std::string out;
  EXPECT_FALSE(bool(tsapi::write(record, out)));
  return out;
}

TEST(DesktopRecords, AreWrittenCompactInTableOrderWithoutAbsentMembers) {
  const tsapi::Screen screen{.name = "Main",
                             .model = "M27",
                             .make = "Acme",
                             .serial = std::nullopt,
                             .bounds = {.x = -1707, .y = 0, .width = 1707, .height = 960},
                             .physicalResolution = {.width = 2561, .height = 1440},
                             .active = true};
  EXPECT_EQ(written(screen), R"({"name":"Main","model":"M27","make":"Acme","bounds":{"x":-1707,"y":0,"width":1707,)"
                             R"("height":960},"physicalResolution":{"width":2561,"height":1440},"active":true})");
  tsapi::Screen withSerial = screen;
  withSerial.serial = "SN1";
  EXPECT_NE(written(withSerial).find(R"("make":"Acme","serial":"SN1","bounds")"), std::string::npos);

  const tsapi::Window window{.id = "7", .title = "Notes", .workspaceId = "", .active = true, .fullscreen = false,
                             .bounds = {.x = 1, .y = 2, .width = 3, .height = 4}, .app = std::nullopt};
  EXPECT_EQ(written(window), R"({"id":"7","title":"Notes","workspaceId":"","active":true,"fullscreen":false,)"
                             R"("bounds":{"x":1,"y":2,"width":3,"height":4}})");
  tsapi::Window owned = window;
  owned.app = tsapi::Application{.id = "notes", .name = "Notes", .icon = "icon:app", .path = "C:/Notes.exe"};
  EXPECT_TRUE(written(owned).ends_with(
      R"("app":{"id":"notes","name":"Notes","icon":"icon:app","path":"C:/Notes.exe"}})"));

  EXPECT_EQ(written(tsapi::Workspace{.id = "w1", .name = "Desktop 1", .active = false, .fullscreen = false, .monitor = std::nullopt}),
            R"({"id":"w1","name":"Desktop 1","active":false,"fullscreen":false})");
  EXPECT_EQ(written(tsapi::FileInfo{.path = "/a.png", .category = tsapi::FileCategory::Image, .mimeType = std::nullopt}),
            R"({"path":"/a.png","category":"Image"})");
  EXPECT_EQ(written(std::vector<tsapi::Window>{}), "[]");
  EXPECT_EQ(written(std::vector<tsapi::Application>{}), "[]");
}

TEST(DesktopParams, ReadWithDefaultsAndStopAtTheFirstFault) {
  struct Search {
    const char *params;
    bool fails;
    std::uint32_t limit;
    std::optional<tsapi::FileCategory> category;
  };
  const Search searches[] = {
      {R"({"q":"x","opts":{"filters":{}}})", false, 100, std::nullopt},
      {R"({"q":"x","opts":{"filters":{},"limit":5e1}})", false, 50, std::nullopt},
      {R"({"opts":{"limit":7,"filters":{"category":"Document"}}})", false, 7, tsapi::FileCategory::Document},
      {R"({"opts":{"filters":{"category":null}}})", false, 100, std::nullopt},
      {R"({"opts":{"limit":50.5}})", true, 0, std::nullopt},
      {R"({"opts":{"limit":-1}})", true, 0, std::nullopt},
      {R"({"opts":{"limit":4294967296}})", true, 0, std::nullopt},
      {R"({"opts":{"limit":5e-1}})", true, 0, std::nullopt},
      // The letter case belongs to the enumerator.
      {R"({"opts":{"filters":{"category":"image"},"limit":7}})", true, 0, std::nullopt},
  };
  for (const Search &row : searches) {
    SCOPED_TRACE(row.params);
    tsapi::FileSearch_search_Params params;
    EXPECT_EQ(bool(tsapi::read(params, row.params)), row.fails);
    // A request whose params fail is answered with the fault and never run, so the value the
    // faulty member holds after it does not matter.
    if (row.fails)
      continue;
    EXPECT_EQ(params.opts.limit, row.limit);
    EXPECT_EQ(params.opts.filters.category, row.category);
  }

  tsapi::WindowManagement_getWindows_Params windows;
  EXPECT_TRUE(bool(tsapi::read(windows, R"({"workspace":"a","workspaceId":"a"})")));
  EXPECT_FALSE(windows.workspaceId) << "an unknown key before it stops the reading";

  tsapi::Application_list_Params list{.target = "x"};
  EXPECT_FALSE(bool(tsapi::read(list, R"({"target":null})")));
  EXPECT_FALSE(list.target);

  tsapi::Application_runInTerminal_Params terminal;
  EXPECT_FALSE(bool(tsapi::read(terminal, R"({"opts":{"cmdline":["ping","host"]}})")));
  EXPECT_EQ(terminal.opts.cmdline, (std::vector<std::string>{"ping", "host"}));
  EXPECT_FALSE(terminal.opts.hold);
  EXPECT_FALSE(terminal.opts.appId || terminal.opts.workingDirectory || terminal.opts.title);

  tsapi::Application_showInFileBrowser_Params show;
  EXPECT_FALSE(bool(tsapi::read(show, R"({"target":"/tmp/a"})")));
  EXPECT_TRUE(show.select) << "without \"select\" the item is selected";

  tsapi::Wallpaper_set_Params wallpaper;
  EXPECT_FALSE(bool(tsapi::read(wallpaper, R"({"path":"/w.png","options":{"fit":"Tile","screen":null}})")));
  EXPECT_EQ(wallpaper.options.fit, tsapi::WallpaperFit::Tile);
  EXPECT_FALSE(wallpaper.options.screen);
  EXPECT_TRUE(bool(tsapi::read(wallpaper, R"({"options":{"fit":"tile"}})")));

  tsapi::WindowManagement_setWindowBounds_Params bounds;
  EXPECT_FALSE(bool(tsapi::read(bounds, R"({"winId":"7","bounds":{"x":-5,"y":0,"width":300}})")));
  ASSERT_TRUE(bounds.bounds);
  EXPECT_EQ(bounds.bounds->x, -5);
  EXPECT_FALSE(bounds.bounds->height) << "a member left out stays missing";
}

TEST(DesktopParams, LaunchOptionsKeepArgumentsAndContextAsTheirJson) {
  tsapi::Command_launchCommand_Params params;
  EXPECT_FALSE(bool(tsapi::read(params, R"({"options":{"name":"forecast","extensionName":"weather",)"
                                        R"("ownerOrAuthorName":"alice","type":"Background",)"
                                        R"("arguments":{"q":"x","n":3},"context":[1,{"a":null}]}})")));
  const tsapi::LaunchCommandOptions &options = params.options;
  EXPECT_EQ(options.name, "forecast");
  EXPECT_EQ(options.extensionName, "weather");
  EXPECT_EQ(options.ownerOrAuthorName, "alice");
  EXPECT_EQ(options.type, tsapi::LaunchType::Background);
  EXPECT_EQ(options.arguments, R"({"q":"x","n":3})");
  EXPECT_EQ(options.context, R"([1,{"a":null}])");
  EXPECT_FALSE(options.fallbackText);

  tsapi::Command_updateCommandMetadata_Params metadata;
  EXPECT_FALSE(bool(tsapi::read(metadata, R"({"payload":{"subtitle":null}})")));
  EXPECT_FALSE(metadata.payload.subtitle);
}

} // namespace
