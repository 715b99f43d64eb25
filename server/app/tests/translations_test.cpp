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
