// The English catalogue the program loads: the plural texts whose source is written in the plural.
#include "server/app/translations.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(Translations, TheEnglishCatalogueHasTheSingulars) {
  ASSERT_TRUE(loadTranslations(std::string("en")));
  const auto items = [](int n) {
    return QCoreApplication::translate("ClipboardHistoryViewHost", "%n Items", nullptr, n).toStdString();
  };
  EXPECT_EQ(items(1), "1 Item");
  EXPECT_EQ(items(2), "2 Items");
  EXPECT_EQ(items(0), "0 Items");
  const auto characters = [](int n) {
    return QCoreApplication::translate("LongTextPreferenceDialog", "%n character(s)", nullptr, n).toStdString();
  };
  EXPECT_EQ(characters(1), "1 character");
  EXPECT_EQ(characters(4000), "4000 characters");
  EXPECT_EQ(QCoreApplication::translate("VocabularyFormViewHost", "Keep the hint under %n character(s)", nullptr, 200)
                .toStdString(),
            "Keep the hint under 200 characters");
}

} // namespace

namespace {

// Every text that counts something reads in the right number, also when the language has no
// catalogue of its own (a C locale under a bare X server, or a language not translated yet).
TEST(Translations, CountedTextsHaveTheirSingularsWhateverTheLanguage) {
  EXPECT_FALSE(loadTranslations(std::string("fr")));
  const struct {
    const char *context;
    const char *source;
    int n;
    const char *shown;
  } cases[] = {
      {"ClipboardHistoryViewHost", "%n Items", 1, "1 Item"},
      {"QObject", "%n minute(s) ago", 1, "1 minute ago"},
      {"QObject", "%n minute(s) ago", 5, "5 minutes ago"},
      {"QObject", "%n hour(s) ago", 1, "1 hour ago"},
      {"QObject", "%n day(s) ago", 3, "3 days ago"},
      {"QObject", "%n month(s) ago", 1, "1 month ago"},
      {"QObject", "%n year(s) ago", 2, "2 years ago"},
      {"AISettingsModel", "%n model(s)", 1, "1 model"},
      {"AISettingsModel", "%n model(s)", 2, "2 models"},
      {"AISettingsModel", "%n model(s) installed", 1, "1 model installed"},
      {"SwitchWorkspacesSection", "%n window(s)", 1, "1 window"},
      {"ModelDownload", "Gave up after %n attempt(s): %1", 6, "Gave up after 6 attempts: %1"},
      {"ChatDocumentBlock", "%n tool calls", 1, "1 tool call"},
      {"IndexingToast", "%1 files", 1, "%1 file"},
      {"IndexingToast", "%1 files", 1500, "%1 files"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.context) + " " + c.source);
    EXPECT_EQ(QCoreApplication::translate(c.context, c.source, nullptr, c.n).toStdString(), c.shown);
  }
}

} // namespace
