/*
 * Pins the speech language table and its two lookups: from a locale to an entry, and from an entry
 * to its display name. The first test fixes the table's size, a few positions and the form of the
 * codes. The others look entries up by locale, where a null result means no match, and check the
 * names built from them. The expected values are literals, so a change to the table must be
 * repeated here.
 */
#include "server/commands/speech_languages.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>

namespace {

QString code(const SpeechLanguage &language) { return QString::fromLatin1(language.code); }

TEST(SpeechLanguagesTest, CatalogueInWhispersOrder) {
  const auto languages = speechLanguages();
  ASSERT_EQ(languages.size(), 100u);
  EXPECT_STREQ(languages.front().code, "en");
  EXPECT_STREQ(languages[1].code, "zh");
  EXPECT_STREQ(languages[29].code, "no");
  EXPECT_STREQ(languages.back().code, "yue");
  QSet<QString> codes;
  for (const SpeechLanguage &language : languages) {
    const QString text = code(language);
    EXPECT_TRUE(text.size() == 2 || text.size() == 3) << language.code;
    EXPECT_EQ(text, text.toLower()) << language.code;
    codes.insert(text);
  }
  // The set drops repeats, so a size of 100 proves that no code occurs twice.
  EXPECT_EQ(codes.size(), 100);
}

TEST(SpeechLanguagesTest, NamesShowTheNativeNameWhenItDiffers) {
  const std::pair<const char *, const char *> cases[] = {
      {"zh", "Chinese (中文)"},       {"en", "English"},
      {"no", "Norwegian (Norsk)"},    {"nn", "Norwegian Nynorsk (Nynorsk)"},
      {"jw", "Javanese (Basa Jawa)"}, {"haw", "Hawaiian (ʻŌlelo Hawaiʻi)"},
      {"yue", "Cantonese (粵語)"},     {"oc", "Occitan"},
  };
  for (const auto &[wanted, name] : cases) {
    const SpeechLanguage *language = speechLanguageForLocale(QString::fromLatin1(wanted));
    // Ends the test on a null result, since the next line dereferences the pointer.
    ASSERT_NE(language, nullptr) << wanted;
    EXPECT_EQ(speechLanguageName(*language), QString::fromUtf8(name));
  }
  QStringList sameNames;
  for (const SpeechLanguage &language : speechLanguages())
    if (std::strcmp(language.englishName, language.nativeName) == 0) {
      sameNames.append(code(language));
      EXPECT_EQ(speechLanguageName(language), QString::fromUtf8(language.englishName));
    }
  // List equality also checks the order, which is that of the table.
  EXPECT_EQ(sameNames, (QStringList{"en", "af", "oc", "tl", "mg", "ha"}));
}

TEST(SpeechLanguagesTest, LanguageOfALocale) {
  // Script and region do not affect the result: "zh_Hant_TW" gives "zh". A nullptr as the second
  // value means that no language may be found.
  const std::pair<const char *, const char *> cases[] = {
      {"nb_NO", "no"}, {"nb", "no"},     {"jv_ID", "jw"}, {"pt_BR", "pt"}, {"zh_Hant_TW", "zh"},
      {"haw_US", "haw"}, {"xx_YY", nullptr}, {"", nullptr}, {"jw_ID", "jw"}, {"C", nullptr},
  };
  for (const auto &[locale, wanted] : cases) {
    const SpeechLanguage *language = speechLanguageForLocale(QString::fromLatin1(locale));
    if (wanted) {
      ASSERT_NE(language, nullptr) << locale;
      EXPECT_STREQ(language->code, wanted) << locale;
    } else {
      EXPECT_EQ(language, nullptr) << locale;
    }
  }
}

} // namespace
