// The values several kinds share: images, colours, shortcuts, accessories and drag content.
#include "server/config/keybind_manager.h"
#include "server/extensions/render/render_convert.h"
#include "server/extensions/render/tests/render_test_support.h"
#include "tests/support/log_capture.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace render;
using rendertest::firstAction;
using rendertest::listWithAction;
using rendertest::rootOf;

namespace {

// The first item of a list whose one item has `props`.
ListItemViewModel itemWith(const std::string &props) {
  // `props` lands right after a comma, so it must hold at least one complete member, such as
  // "id":"x". An empty string would leave the comma dangling and the payload unreadable.
  const ListModel list = rootOf<ListModel>(std::string(R"({"$t":"list","children":[{"$t":"list-item",)") + props + "}]}");
  if (list.items.empty()) {
    ADD_FAILURE() << "no item";
    return {};
  }
  return std::get<ListItemViewModel>(list.items[0]);
}

// The image of an action's "icon".
ImageLike actionIcon(const std::string &icon) {
  // `icon` is inserted as raw JSON, so a caller can pass an object, or a string with its own
  // quotes.
  const ActionModel action = firstAction(rootOf<ListModel>(listWithAction(R"("icon":)" + icon)));
  if (!action.icon) {
    ADD_FAILURE() << "no icon";
    return {};
  }
  return *action.icon;
}

// A readable form of an image, to compare images whole.
std::string describe(const ExtensionImageSource &source) {
  if (const auto *text = std::get_if<QString>(&source))
    return text->toStdString();
  // A pair is written as {light|dark}. A missing half shows as nothing on its side, as in
  // {l.png|}.
  const auto &pair = std::get<ExtensionImageSourcePair>(source);
  return "{" + pair.light.toStdString() + "|" + pair.dark.toStdString() + "}";
}
std::string describe(const ImageLike &image) {
  // The other two alternatives are ruled out first, since std::get further down throws for
  // anything but a description.
  if (std::holds_alternative<std::monostate>(image))
    return "nothing";
  if (const auto *file = std::get_if<ExtensionFileIcon>(&image))
    return "file " + file->path.toStdString();
  const auto &description = std::get<ExtensionImageDescription>(image);
  std::string text = "image " + describe(description.source);
  // The parts are added in a fixed order, fallback, tint, mask, and the expected strings have to
  // list them in that order.
  if (description.fallback)
    text += " fallback " + describe(*description.fallback);
  // Only the presence of a tint is shown; which colour it holds is checked in ColorSpecifications.
  if (description.tintColor)
    text += " tint";
  // The mask is written as its enum number, so "Circle" reads as 1 and the expected text depends
  // on the order of the enumerators.
  if (description.mask)
    text += " mask " + std::to_string(int(*description.mask));
  return text;
}

TEST(PayloadImages, ImageSpecifications) {
  struct Case {
    const char *icon;
    const char *expected;
  };
  // The cases fix which member wins: "raw" over "themed", and "source" over "fileIcon". An empty
  // source object still makes an image, one with empty source text, hence the trailing blank in
  // "image "; with neither source nor file icon the result is nothing.
  const Case cases[] = {
      {R"("copy-clipboard")", "image copy-clipboard"},
      {R"({"source":{"raw":"copy-clipboard"}})", "image copy-clipboard"},
      {R"({"source":"a.png","fallback":{"raw":"b.png"},"mask":"Circle","tintColor":{"raw":"red"}})",
       "image a.png fallback b.png tint mask 1"},
      {R"({"source":{"themed":{"light":"l.png","dark":"d.png"}}})", "image {l.png|d.png}"},
      {R"({"source":{"light":"l.png"}})", "image {l.png|}"},
      {R"({"source":{"raw":"r.png","themed":{"light":"l.png","dark":"d.png"}}})", "image r.png"},
      {R"({"source":{}})", "image "},
      {R"({"source":"s.png","fileIcon":"/tmp/f"})", "image s.png"},
      {R"({"fileIcon":"/tmp/f"})", "file /tmp/f"},
      {R"({"mask":null})", "nothing"},
      {R"({})", "nothing"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.icon);
    EXPECT_EQ(describe(actionIcon(c.icon)), c.expected);
  }
}

TEST(PayloadImages, ListItemIcons) {
  struct Case {
    const char *icon;
    const char *expected;
  };
  // An item's icon may wrap the image in "value", but a "fileIcon" or "source" beside it wins. In
  // the fourth case the result is plain s.png, without the mask given inside "value".
  const Case cases[] = {
      {R"("a.png")", "image a.png"},
      {R"({"value":"v.png","fileIcon":"/tmp/f"})", "file /tmp/f"},
      {R"({"value":"v.png","tooltip":"t"})", "image v.png"},
      {R"({"value":{"source":"v.png","mask":"RoundedRectangle"},"source":"s.png"})", "image s.png"},
      {R"({"value":null})", "nothing"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.icon);
    const ListItemViewModel item = itemWith(std::string(R"("icon":)") + c.icon);
    // The icon is set even when it describes nothing, as with a null value. Only an item without
    // the "icon" member has an empty optional, which the last check shows.
    ASSERT_TRUE(item.icon);
    EXPECT_EQ(describe(*item.icon), c.expected);
  }
  EXPECT_FALSE(itemWith(R"("id":"x")").icon);
}

TEST(PayloadColors, ColorSpecifications) {
  // Puts the colour in as the tint of an icon and returns a copy, since the image ends with the
  // call. A missing tint is recorded as a failure and replaced by a default colour, so the empty
  // optional is never dereferenced.
  const auto tintOf = [](const std::string &color) {
    const ImageLike image = actionIcon(R"({"source":"a.png","tintColor":)" + color + "}");
    const auto &description = std::get<ExtensionImageDescription>(image);
    EXPECT_TRUE(description.tintColor);
    return description.tintColor.value_or(ColorLike{});
  };
  // Known names turn into theme roles, so they follow the theme instead of being fixed colours. A
  // name that isn't known stays as text.
  EXPECT_EQ(std::get<ThemeColorRole>(tintOf(R"({"raw":"red"})")), ThemeColorRole::AccentRed);
  EXPECT_EQ(std::get<ThemeColorRole>(tintOf(R"({"raw":"accent"})")), ThemeColorRole::CoreAccent);
  EXPECT_EQ(std::get<ThemeColorRole>(tintOf(R"({"raw":"secondary-text"})")), ThemeColorRole::TextMuted);
  // Names are compared in their letter case: "Red" is colour text.
  EXPECT_EQ(std::get<QString>(tintOf(R"({"raw":"Red"})")), QStringLiteral("Red"));
  const auto pair = std::get<LightDarkColor>(tintOf(R"({"dynamic":{"light":"#111","dark":"#eee"}})"));
  EXPECT_EQ(pair.light, QStringLiteral("#111"));
  EXPECT_EQ(pair.dark, QStringLiteral("#eee"));
  // Contrast adjustment is on unless switched off. The next check shows that the light and dark
  // members may be missing too.
  EXPECT_TRUE(pair.adjustContrast);
  EXPECT_FALSE(std::get<LightDarkColor>(tintOf(R"({"dynamic":{"adjustContrast":false}})")).adjustContrast);
  // Neither form: a colour that resolves to nothing.
  EXPECT_FALSE(std::get<QColor>(tintOf("{}")).isValid());
  // A tint must be an object with "raw" or "dynamic". A bare string does not just lose the tint:
  // the whole payload fails to parse and no view is left.
  EXPECT_TRUE(rendertest::parse(rendertest::oneView(listWithAction(R"("icon":{"source":"a","tintColor":"red"})")))
                  .views.empty());
}

// The keybind manager is one instance for the whole process, so a binding changed in one test
// would carry over into later ones. The fixture puts the copy binding back after each of its
// tests, also when an assertion ended the test early.
class PayloadShortcuts : public ::testing::Test {
protected:
  void TearDown() override {
    KeybindManager::instance()->setShortcut(Keybind::CopyAction,
                                            keybindTable().at(Keybind::CopyAction).defaultShortcut);
  }

  // Takes the JSON value itself, so names come with their own quotes and null can be passed as it
  // is.
  static std::optional<Keyboard::Shortcut> shortcutOf(const std::string &shortcut) {
    return firstAction(rootOf<ListModel>(listWithAction(R"("shortcut":)" + shortcut))).shortcut;
  }
};

TEST_F(PayloadShortcuts, Forms) {
  struct Case {
    const char *shortcut;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool valid;
  };
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  // Common names must match in letter case: "Copy" is not the name "copy" and gives no key.
  // Modifier names are looser, "Shift" works, "cmd" and "control" both mean Control, and "space"
  // in the modifier list is skipped without spoiling the shortcut. Letters are stored as capitals,
  // so "é" (0xE9) becomes 0xC9.
  const Case cases[] = {
      {R"("Copy")", Qt::Key_unknown, none, false},
      {R"("control+shift+C")", Qt::Key_C, ctrlShift, true},
      {R"("alt+space")", Qt::Key_Space, Qt::AltModifier, true},
      {R"({"modifiers":["cmd","shift"],"key":"c"})", Qt::Key_C, ctrlShift, true},
      {R"({"key":"C","modifiers":["Shift"]})", Qt::Key_C, Qt::ShiftModifier, true},
      {R"({"key":"k","modifiers":["space"]})", Qt::Key_K, none, true},
      {R"({"key":"é"})", 0xC9, none, true},
      {R"({"modifiers":["windows","opt"],"key":"f5"})", Qt::Key_F5, Qt::MetaModifier | Qt::AltModifier, true},
      {R"({"modifiers":["ctrl"]})", Qt::Key_unknown, none, false},
      {R"({"key":""})", Qt::Key_unknown, none, false},
      {R"({"key":"nokey"})", Qt::Key_unknown, none, false},
      // One empty part: the plus key.
      {R"("")", Qt::Key_Plus, none, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shortcut);
    const auto shortcut = shortcutOf(c.shortcut);
    // A shortcut that can't be read is still present, with `valid` false and an unknown key. Only
    // null gives no shortcut at all, as the check after the loop shows.
    ASSERT_TRUE(shortcut);
    EXPECT_EQ(shortcut->key, c.key);
    EXPECT_EQ(shortcut->modifiers, c.modifiers);
    EXPECT_EQ(shortcut->valid, c.valid);
  }
  EXPECT_FALSE(shortcutOf("null"));
}

TEST_F(PayloadShortcuts, CommonNamesFollowTheCurrentBinding) {
  const Keyboard::Shortcut initial = keybindTable().at(Keybind::CopyAction).defaultShortcut;
  // Relies on the copy binding being at its default when the test starts, which TearDown restores
  // after the other tests of this fixture.
  EXPECT_EQ(*shortcutOf(R"("copy")"), initial);

  const Keyboard::Shortcut rebound(Qt::Key_Y, Qt::AltModifier);
  KeybindManager::instance()->setShortcut(Keybind::CopyAction, rebound);
  // Both names stand for the copy binding. Each call parses anew, so it picks up the rebind made
  // just before.
  for (const char *name : {R"("copy")", R"("copy-deeplink")"}) {
    const auto shortcut = shortcutOf(name);
    ASSERT_TRUE(shortcut);
    EXPECT_EQ(*shortcut, rebound);
    EXPECT_TRUE(shortcut->valid);
  }
  // Compared with what the manager holds and not with a fixed key, so a changed default binding
  // does not break these checks.
  EXPECT_EQ(*shortcutOf(R"("open-with")"), KeybindManager::instance()->shortcutFor(Keybind::OpenAction));
  EXPECT_EQ(*shortcutOf(R"("remove-all")"), KeybindManager::instance()->shortcutFor(Keybind::DangerousRemoveAction));
}

TEST(PayloadAccessories, TagWinsOverText) {
  const ListItemViewModel item = itemWith(
      R"("accessories":[{"tag":{"value":"t","color":{"raw":"blue"}},"text":"ignored","tooltip":"tip","icon":"i.png"},)"
      R"({},{"text":{"value":"x","color":null}},{"text":"plain"}])");
  // The empty object counts as an accessory as well. It becomes an empty text and is not left out,
  // which keeps the later indexes in step with the payload.
  ASSERT_EQ(item.accessories.size(), 4u);

  const AccessoryModel &tagged = item.accessories[0];
  ASSERT_TRUE(std::holds_alternative<AccessoryTag>(tagged.content));
  const auto &tag = std::get<AccessoryTag>(tagged.content);
  EXPECT_EQ(tag.text, "t");
  EXPECT_EQ(std::get<ThemeColorRole>(*tag.color), ThemeColorRole::AccentBlue);
  EXPECT_EQ(tagged.tooltip, "tip");
  ASSERT_TRUE(tagged.icon);
  EXPECT_EQ(describe(*tagged.icon), "image i.png");

  const auto &empty = std::get<AccessoryText>(item.accessories[1].content);
  EXPECT_TRUE(empty.text.empty());
  EXPECT_FALSE(empty.color);
  EXPECT_FALSE(item.accessories[1].icon);
  EXPECT_FALSE(item.accessories[1].tooltip);

  const auto &uncoloured = std::get<AccessoryText>(item.accessories[2].content);
  EXPECT_EQ(uncoloured.text, "x");
  // A null colour is the same as none and does not make the text object unreadable.
  EXPECT_FALSE(uncoloured.color);
  EXPECT_EQ(std::get<AccessoryText>(item.accessories[3].content).text, "plain");
}

// A date accessory keeps the time it names, for the row to show against its own clock: an ISO
// string as an extension writes it, a Date as the layer sends it, with an offset or in local time,
// alone or with a colour. One that names no time is left out, the accessories around it stay, and
// the log says so once per payload.
TEST(PayloadAccessories, DatesKeepTheirTimeAndOnesThatDoNotReadAreLeftOut) {
  // QDateTime compares points in time, not their written form. So 10:30 at +01:30 equals this
  // value, as 10:30 less 1:30 is 09:00 UTC.
  const QDateTime nine(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::UTC);
  struct Case {
    const char *accessory;
    std::optional<QDateTime> time; // none: the accessory is left out
  };
  // The time without an offset is expected in local time, so the case holds in whatever zone the
  // test runs. The unreadable ones include 30 February, a well-formed text for a day that does not
  // exist, and an object with a colour but no value.
  const Case cases[] = {
      {R"({"date":"2026-03-01T09:00:00.000Z"})", nine},
      {R"({"date":"2026-03-01T09:00:00Z"})", nine},
      {R"({"date":"2026-03-01T10:30:00+01:30"})", nine},
      {R"({"date":"2026-03-01T09:00:00"})", QDateTime(QDate(2026, 3, 1), QTime(9, 0))},
      {R"({"date":{"value":"2026-03-01T09:00:00.000Z","color":{"raw":"red"}},"tooltip":"due"})", nine},
      {R"({"date":"Invalid Date"})", std::nullopt},
      {R"({"date":""})", std::nullopt},
      {R"({"date":"2026-02-30T09:00:00Z"})", std::nullopt},
      {R"({"date":"yesterday"})", std::nullopt},
      {R"({"date":{"color":{"raw":"red"}}})", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.accessory);
    // Made anew for each case, so the count of warnings belongs to this one payload.
    testsupport::LogCapture log;
    const ListItemViewModel item =
        itemWith(std::string(R"("accessories":[{"text":"before"},)") + c.accessory + R"(,{"text":"after"}])");
    const std::vector<std::string> warnings = log.texts(QtWarningMsg);
    if (!c.time) {
      // Only the two texts remain, and "after" has moved up to index 1: the date leaves no empty
      // accessory behind.
      ASSERT_EQ(item.accessories.size(), 2u);
      EXPECT_EQ(std::get<AccessoryText>(item.accessories[1].content).text, "after");
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find("date is no ISO 8601 time"), std::string::npos) << warnings[0];
      continue;
    }
    ASSERT_EQ(item.accessories.size(), 3u);
    const auto *date = std::get_if<AccessoryDate>(&item.accessories[1].content);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->time, *c.time) << date->time.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_TRUE(warnings.empty());
  }

  // Copied out of the item, which is a temporary and gone after this statement.
  const AccessoryModel coloured = itemWith(R"("accessories":[{"date":{"value":"2026-03-01T09:00:00Z","color":{"raw":"red"}},"tooltip":"due","icon":"i.png"}])").accessories.at(0);
  const auto &date = std::get<AccessoryDate>(coloured.content);
  ASSERT_TRUE(date.color);
  EXPECT_EQ(std::get<ThemeColorRole>(*date.color), ThemeColorRole::AccentRed);
  EXPECT_EQ(coloured.tooltip, "due");
  ASSERT_TRUE(coloured.icon);
  EXPECT_EQ(describe(*coloured.icon), "image i.png");

  // A tag or a text wins over a date, which is then not read as a time; null is no date.
  const ListItemViewModel mixed = itemWith(
      R"("accessories":[{"text":"t","date":"2026-03-01T09:00:00Z"},{"tag":"g","date":"garbage"},{"date":null}])");
  ASSERT_EQ(mixed.accessories.size(), 3u);
  EXPECT_EQ(std::get<AccessoryText>(mixed.accessories[0].content).text, "t");
  EXPECT_EQ(std::get<AccessoryTag>(mixed.accessories[1].content).text, "g");
  // Null counts as no date given, so the accessory stays with an empty text. An empty string does
  // count as a date, an unreadable one, and is left out above.
  EXPECT_EQ(std::get<AccessoryText>(mixed.accessories[2].content).text, "");

  // One line for a payload, whatever number of its rows have such a date, naming the first.
  testsupport::LogCapture log;
  const ListModel list = rootOf<ListModel>(
      R"({"$t":"list","children":[{"$t":"list-item","accessories":[{"date":"first bad"}]},)"
      R"({"$t":"list-item","accessories":[{"date":"second bad"},{"date":"2026-03-01T09:00:00Z"}]}]})");
  ASSERT_EQ(list.items.size(), 2u);
  // Only the accessory goes: the first row stays in the list without any, and the second keeps its
  // readable date.
  EXPECT_TRUE(std::get<ListItemViewModel>(list.items[0]).accessories.empty());
  EXPECT_EQ(std::get<ListItemViewModel>(list.items[1]).accessories.size(), 1u);
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("first bad"), std::string::npos) << warnings[0];
}

// What a drag of the item offers: the HTML with its text, else the URLs, else the text.
std::optional<ClipboardContent> dragOf(const DragContentModel &content) {
  return content ? toClipboardContent(*content) : std::nullopt;
}

TEST(PayloadDragContent, Precedence) {
  // A missing member, an empty object and null all mean that there is nothing to drag.
  EXPECT_FALSE(itemWith(R"("id":"x")").dragContent);
  EXPECT_FALSE(itemWith(R"("dragContent":{})").dragContent);
  EXPECT_FALSE(itemWith(R"("dragContent":null)").dragContent);

  const auto html = dragOf(itemWith(R"("dragContent":{"urls":["https://a"],"html":"<b>h</b>"})").dragContent);
  ASSERT_TRUE(html);
  // HTML wins over the URLs, and they are not turned into its plain text: with no "text" in the
  // payload that part stays empty.
  EXPECT_EQ(*html, ClipboardContent(ClipboardHtml{.html = QStringLiteral("<b>h</b>"), .text = std::nullopt}));

  const auto htmlText = dragOf(itemWith(R"("dragContent":{"html":"<i>h</i>","text":"h"})").dragContent);
  EXPECT_EQ(*htmlText, ClipboardContent(ClipboardHtml{.html = QStringLiteral("<i>h</i>"), .text = QStringLiteral("h")}));

  // An empty URL list does not count as URLs, so the text is used.
  const auto text = dragOf(itemWith(R"("dragContent":{"urls":[],"text":"a"})").dragContent);
  EXPECT_EQ(*text, ClipboardContent(ClipboardText{QStringLiteral("a")}));

  const auto urls = dragOf(itemWith(R"("dragContent":{"urls":["file:///tmp/a b","https://x/y?q=1"],"text":"t"})").dragContent);
  ASSERT_TRUE(urls);
  const auto &list = std::get<ClipboardUrlList>(*urls).urls;
  ASSERT_EQ(list.size(), 2);
  // The blank in the file URL is not escaped, and the local path still comes out whole.
  EXPECT_EQ(list[0].toLocalFile(), QStringLiteral("/tmp/a b"));
  EXPECT_EQ(list[1], QUrl(QStringLiteral("https://x/y?q=1")));

  // Grid items take the same drag content as list items.
  const GridModel grid = rootOf<GridModel>(R"({"$t":"grid","children":[{"$t":"grid-item","dragContent":{"text":"g"}}]})");
  EXPECT_EQ(dragOf(std::get<GridItemViewModel>(grid.items.at(0)).dragContent), ClipboardContent(ClipboardText{QStringLiteral("g")}));
}

} // namespace
