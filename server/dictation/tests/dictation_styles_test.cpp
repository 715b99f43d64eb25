// The dictation styles: which style a dictation in an application uses, the default, ids, and
// changes that report a failed save.
#include "server/dictation/dictation_styles.h"

#include "server/dictation/tests/dictation_test_files.h"
#include "tests/support/test_files.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <regex>

namespace {

using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

// "mail" and "chat" both claim thunderbird.exe; "plain" claims nothing.
std::string stylesFile(std::optional<std::string> defaultStyle) {
  // The closing brace is left off until the end so that the default can be added as a last key:
  // "chat" gives a file ending in "defaultStyle":"chat"}. The id goes in without escaping, so it
  // must not contain quotes or backslashes.
  std::string file = R"({"styles":[)"
                     R"({"id":"mail","name":"Mail","instructions":"Formal.","model":"openai:gpt-4o","apps":["outlook.exe","thunderbird.exe"]},)"
                     R"({"id":"chat","name":"Chat","instructions":"Casual.","model":"ollama:llama3","apps":["thunderbird.exe","slack.exe"]},)"
                     R"({"id":"plain","name":"Plain","instructions":"Tidy up.","model":"openai:gpt-4o-mini","apps":[]}])";
  if (defaultStyle)
    file += R"(,"defaultStyle":")" + *defaultStyle + '"';
  return file + '}';
}

// Turns a lookup result into text, so that a null pointer can be compared and printed like an id.
// No style in these tests has the id "none".
std::string idOf(const DictationStyles::Style *style) { return style ? style->id : "none"; }

TEST(DictationStyles, StyleForPrefersTheFirstClaimThenTheDefault) {
  // An empty app stands for a dictation with no known application. Order in the file decides
  // between rival claims: thunderbird.exe gives "mail" because that style comes before "chat".
  // "Slack.exe" matches no claim, so it falls through to the default if there is one.
  const struct {
    const char *name;
    std::optional<std::string> defaultStyle;
    std::optional<std::string_view> app;
    const char *style;
  } rows[] = {
      {"two styles claim the app", std::nullopt, "thunderbird.exe", "mail"},
      {"the only claim", std::nullopt, "slack.exe", "chat"},
      {"a claim wins over the default", "plain", "slack.exe", "chat"},
      {"an app id in another letter case", std::nullopt, "Slack.exe", "none"},
      {"an app id in another letter case, with a default", "plain", "Slack.exe", "plain"},
      {"no app, with a default that claims nothing", "plain", std::nullopt, "plain"},
      {"no app and no default", std::nullopt, std::nullopt, "none"},
      {"a default that names no style", "gone", std::nullopt, "none"},
      {"an app nobody claims, a default that names no style", "gone", "code.exe", "none"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    dictationtest::StoreFolder folder;
    writeFile(folder.file("dictation-styles.json"), stylesFile(row.defaultStyle));
    const DictationStyles styles(folder.file("dictation-styles.json"));
    // Without this check the rows that expect "none" would also pass if the file had failed to
    // load.
    ASSERT_EQ(styles.styles().size(), 3u);
    EXPECT_EQ(idOf(styles.styleFor(row.app)), row.style);
  }
}

TEST(DictationStyles, QueriesCompareBytesAndADefaultNamingNoStyleIsNoDefault) {
  dictationtest::StoreFolder folder;
  writeFile(folder.file("dictation-styles.json"), stylesFile("gone"));
  const DictationStyles styles(folder.file("dictation-styles.json"));
  EXPECT_EQ(idOf(styles.findByApp("thunderbird.exe")), "mail");
  EXPECT_EQ(idOf(styles.findByApp("THUNDERBIRD.EXE")), "none");
  EXPECT_EQ(idOf(styles.findByName("Chat")), "chat");
  EXPECT_EQ(idOf(styles.findByName("chat")), "none");
  EXPECT_EQ(idOf(styles.find("plain")), "plain");
  EXPECT_EQ(idOf(styles.find("Plain")), "none");
  // The stored id is returned as it stands, even though no style has it; isDefault and styleFor
  // are the ones that treat it as no default.
  EXPECT_EQ(styles.defaultStyle(), "gone");
  for (const DictationStyles::Style &style : styles.styles())
    EXPECT_FALSE(styles.isDefault(style.id)) << style.id;

  dictationtest::StoreFolder empty;
  // No file was written in this folder, so this store starts with no styles and every lookup has
  // to give null.
  const DictationStyles none(empty.file("dictation-styles.json"));
  EXPECT_TRUE(none.styles().empty());
  EXPECT_EQ(none.styleFor("outlook.exe"), nullptr);
  EXPECT_EQ(none.styleFor(std::nullopt), nullptr);
}

TEST(DictationStyles, AddGivesEachStyleANewLowerCaseUuid) {
  dictationtest::StoreFolder folder;
  DictationStyles styles(folder.file("dictation-styles.json"));
  QSignalSpy changed(&styles, &DictationStyles::changed);
  // The id "mine" is filled in to show that add ignores it and assigns its own. Adding the same
  // style twice is allowed and gives two separate styles.
  const DictationStyles::Style style{.id = "mine", .name = "Same", .instructions = "x", .model = "p:m", .apps = {"a"}};
  const std::string first = styles.add(style);
  const std::string second = styles.add(style);
  // regex_match has to cover the whole string, so an id in braces or with upper case letters
  // fails.
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(first, uuid)) << first;
  EXPECT_TRUE(std::regex_match(second, uuid)) << second;
  EXPECT_NE(first, second);
  EXPECT_EQ(changed.count(), 2);
  ASSERT_EQ(styles.styles().size(), 2u);
  EXPECT_EQ(styles.styles()[0].id, first);
  EXPECT_EQ(styles.styles()[1].id, second);
  EXPECT_EQ(styles.find("mine"), nullptr);
  // A second store reads the file while the first still exists, which shows that both adds were on
  // disk by the time they returned.
  EXPECT_EQ(DictationStyles(folder.file("dictation-styles.json")).styles().size(), 2u);
}

TEST(DictationStyles, UpdateAndRemoveKeepPlacesAndTheDefault) {
  dictationtest::StoreFolder folder;
  const fs::path path = folder.file("dictation-styles.json");
  writeFile(path, stylesFile("chat"));
  DictationStyles styles(path);
  QSignalSpy changed(&styles, &DictationStyles::changed);

  // A change to an unknown id is refused and sends no signal, so listeners do not refresh for
  // nothing.
  EXPECT_FALSE(styles.update({.id = "gone", .name = "Gone"}));
  EXPECT_FALSE(styles.remove("gone"));
  EXPECT_EQ(changed.count(), 0);

  // An update replaces all members of the style with that id, not just the ones that differ. With
  // its apps now empty, "mail" no longer claims thunderbird.exe, and the lookup moves on to
  // "chat".
  EXPECT_TRUE(styles.update({.id = "mail", .name = "Letters", .instructions = "Sign off.", .model = "p:m", .apps = {}}));
  EXPECT_EQ(styles.styles()[0].name, "Letters");
  EXPECT_EQ(idOf(styles.findByApp("thunderbird.exe")), "chat") << "the style gave up its apps";

  EXPECT_TRUE(styles.remove("plain"));
  EXPECT_EQ(styles.defaultStyle(), "chat");
  // Removing the default clears it, from the file too.
  EXPECT_TRUE(styles.remove(styles.styles()[1].id));
  // With "plain" gone, index 1 held "chat", which was the default.
  EXPECT_EQ(styles.defaultStyle(), std::nullopt);
  // One signal for the update and one for each removal; clearing the default along with its style
  // does not add a fourth.
  EXPECT_EQ(changed.count(), 3);
  EXPECT_EQ(readFile(path), R"({"styles":[{"id":"mail","name":"Letters","instructions":"Sign off.","model":"p:m","apps":[]}]})");
}

TEST(DictationStyles, SetDefaultStyleTakesOnlyAnExistingIdAndAlwaysSavesAClear) {
  dictationtest::StoreFolder folder;
  const fs::path path = folder.file("dictation-styles.json");
  writeFile(path, stylesFile(std::nullopt));
  DictationStyles styles(path);
  QSignalSpy changed(&styles, &DictationStyles::changed);

  EXPECT_FALSE(styles.setDefaultStyle("gone"));
  EXPECT_EQ(changed.count(), 0);
  // A refused id does not cause a save either: the file is byte for byte what the test wrote.
  EXPECT_EQ(readFile(path), stylesFile(std::nullopt));

  EXPECT_TRUE(styles.setDefaultStyle("plain"));
  EXPECT_TRUE(styles.isDefault("plain"));
  EXPECT_FALSE(styles.setDefaultStyle("gone"));
  EXPECT_EQ(styles.defaultStyle(), "plain") << "an unknown id leaves the default as it was";
  EXPECT_TRUE(styles.setDefaultStyle(std::nullopt));
  EXPECT_TRUE(styles.setDefaultStyle(std::nullopt)) << "also when already clear";
  // Three signals: one for "plain" and one for each of the two clears, the second of which changed
  // nothing. The refused ids add none.
  EXPECT_EQ(changed.count(), 3);
  // A cleared default leaves no key at all, rather than a null.
  EXPECT_EQ(readFile(path).find("defaultStyle"), std::string::npos);
}

// The style form and view show their failure toasts only when told: a change that did not reach
// the file reports so and is not kept.
TEST(DictationStyles, AChangeThatIsNotSavedIsUndoneAndReportsFailure) {
  dictationtest::StoreFolder folder;
  const fs::path path = folder.file("dictation-styles.json");
  writeFile(path, stylesFile("chat"));
  DictationStyles styles(path);
  QSignalSpy changed(&styles, &DictationStyles::changed);
  const dictationtest::Warnings warnings;
  // The folder is closed only after the store has loaded, so reading works and just the saves
  // fail.
  const dictationtest::ClosedFolder closed(folder.dir());

  // An empty id is how add reports failure; the other changes return false.
  EXPECT_EQ(styles.add({.name = "New"}), "");
  EXPECT_FALSE(styles.update({.id = "mail", .name = "Renamed"}));
  // "chat" is both a style and the default, so undoing this removal has to bring back two things:
  // its place in the list and the default. The checks below look at both.
  EXPECT_FALSE(styles.remove("chat"));
  EXPECT_FALSE(styles.setDefaultStyle("plain"));
  EXPECT_FALSE(styles.setDefaultStyle(std::nullopt));
  // No signal may go out for a change that was taken back, or listeners would be told of something
  // that did not happen.
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(styles.styles().size(), 3u);
  EXPECT_EQ(styles.styles()[0].name, "Mail");
  EXPECT_EQ(styles.defaultStyle(), "chat");
  EXPECT_TRUE(warnings.any("Dictation: Failed to write " + path.string()));
  EXPECT_EQ(readFile(path), stylesFile("chat"));
}

} // namespace
