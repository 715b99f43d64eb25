// The font service: family choices and the catalogue over a fixed set of installed families, the
// naming and classification rules, the demo text, and the real platform with the resource fonts.
#include "server/themes/font_service.h"

#include "tests/support/log_capture.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using WS = QFontDatabase::WritingSystem;

namespace {

// One installed family as a fake font database reports it.
struct FakeFamily {
  // Rows fill these fields by position, so their order is part of the test tables: `{"Bitmap
  // Fixed", {Latin}, true, false}` means fixed pitch and not scalable.
  QString name;
  // A row with just a name counts as a Latin family, while an explicit `{}` in second place
  // replaces this default with an empty list, as "Glyphs Only" does.
  QList<WS> systems = {QFontDatabase::Latin};
  bool fixedPitch = false;
  bool scalable = true;
};

// A font database that knows only the given families; resource fonts load unless listed as broken.
struct FakeFonts {
  // Kept in the order the fake reports the families, which decides the order of the catalogue and
  // which of two equally long variants represents a group.
  std::vector<FakeFamily> installed;
  QString fixedSystemFamily = QStringLiteral("System Mono");
  QStringList brokenResources;
  // Counts the calls of `families`, so that a test can tell a catalogue built once from one
  // rebuilt with the same result.
  int familiesCalls = 0;

  // Accepts the installed name with or without its foundry: "Foo" and "Foo [Vendor]" both find
  // "Foo [Vendor]". The first match wins. The pointer leads into `installed` and must not be kept
  // across a change of that vector.
  const FakeFamily *find(const QString &name) const {
    for (const FakeFamily &family : installed)
      if (family.name == name || fonts::withoutFoundry(family.name) == name)
        return &family;
    // An unknown family gives null, so the lambdas below test the result before they read a field;
    // for them it has no writing systems and is neither scalable nor fixed pitch.
    return nullptr;
  }

  // The lambdas hold `this`, so the fake must stay in place and outlive any service made from it.
  // In return, changes to the fake after this call are seen by later questions.
  FontPlatform platform() {
    return FontPlatform{
        .hasFamily = [this](const QString &name) { return find(name) != nullptr; },
        .fixedPitchSystemFamily = [this] { return fixedSystemFamily; },
        .addApplicationFont = [this](const QString &path) -> std::optional<QStringList> {
          if (brokenResources.contains(path))
            return std::nullopt;
          // The invented family name is built from the last part of the path, so
          // ":/fonts/NotoSansMath-Regular.ttf" gives "Loaded NotoSansMath-Regular.ttf" and tests
          // can tell which file a fallback entry came from.
          return QStringList{QStringLiteral("Loaded ") + path.section(QLatin1Char('/'), -1)};
        },
        .families =
            [this] {
              ++familiesCalls;
              QStringList names;
              for (const FakeFamily &family : installed)
                names.append(family.name);
              // The names go out with their foundry suffixes, so removing those is left to the
              // code under test.
              return names;
            },
        .isSmoothlyScalable = [this](const QString &name) { return find(name) && find(name)->scalable; },
        .isFixedPitch = [this](const QString &name) { return find(name) && find(name)->fixedPitch; },
        .writingSystems = [this](const QString &name) { return find(name) ? find(name)->systems : QList<WS>{}; },
    };
  }
};

// Builds an expected mask: Latin is value 0 and Monospace value 3, so the two together give 1 | 8
// = 9. An empty list gives 0.
std::uint64_t bits(std::initializer_list<FontCategory> categories) {
  std::uint64_t mask = 0;
  for (FontCategory category : categories)
    mask |= fontCategoryBit(category);
  return mask;
}

// The expected markdown for one specimen: heading, plain, bold and italic. A single `arg` call
// replaces all four `%1` markers, and the trailing blank line lets the next block or separator
// follow directly.
QString block(const QString &text) { return QStringLiteral("# %1\n\n%1\n\n**%1**\n\n*%1*\n\n").arg(text); }

// Also the expected text when a family has no writing system the demo can show, as the "nothing
// listed" case and the missing family further down check.
const QString kLatin = QStringLiteral("The quick brown fox jumps over the lazy dog");
const QString kCyrillic = QStringLiteral("Съешь же ещё этих мягких французских булок да выпей чаю");
// Stands between two blocks but not after the last one, so a demo with one block contains no rule.
const QString kSeparator = QStringLiteral("---\n\n");

} // namespace

// The foundry has to go before the style words are looked at: in "Foo Bold [Vendor]" the last word
// is "[Vendor]", and Bold is at the end only once that is removed.
TEST(FontNames, BaseFamilyNameDropsFoundryAndTrailingStyleWords) {
  // "Bold Italic" shows the loop from the end: Italic is dropped, then Bold is the last word left
  // and stays. The "Source Sans" row shows that style words match in any letter case and that runs
  // of spaces shrink to one.
  const std::vector<std::pair<QString, QString>> cases{
      {"Segoe UI Semibold Italic", "Segoe UI"},
      {"Segoe UI Light", "Segoe UI"},
      {"Segoe UI", "Segoe UI"},
      {"Arial Black", "Arial"},
      {"Black", "Black"},                       // one word is never shortened
      {"Bold Italic", "Bold"},                  // ... nor the last remaining one
      {"Foo [Vendor]", "Foo"},
      {"Foo Bold [Vendor]", "Foo"},
      {"[Foo]", "[Foo]"},                       // the bracket must not start the name
      {"Foo [Vendor] Bold", "Foo [Vendor]"},    // no closing bracket at the end: no foundry
      {"  Source   Sans  EXTRABOLD ", "Source Sans"},
      {"Fira Code Retina", "Fira Code Retina"}, // only listed words are style words
      {"Book Antiqua", "Book Antiqua"},         // style words only count at the end
  };
  for (const auto &[input, expected] : cases)
    EXPECT_EQ(fonts::baseFamilyName(input), expected) << input.toStdString();
}

TEST(FontNames, WithoutFoundryUsesLastBracketAfterFirstCharacter) {
  // One call removes one suffix, the last, so an earlier bracket remains part of the name.
  EXPECT_EQ(fonts::withoutFoundry("Foo [A] [B]"), "Foo [A]");
  // Without a space before it the bracket belongs to the word and is kept.
  EXPECT_EQ(fonts::withoutFoundry("Foo[Vendor]"), "Foo[Vendor]");
  // Here a space does come before the bracket, but it is the first character, so cutting there
  // would leave no name at all.
  EXPECT_EQ(fonts::withoutFoundry(" [x]"), " [x]");
  EXPECT_EQ(fonts::withoutFoundry(""), "");
}

TEST(FontNames, EmojiColourAndNerdTests) {
  struct Case {
    QString name;
    bool emoji, colour, nerd;
  };
  // The rows come in near pairs that differ in one word: "Segoe UI Emoji" is a colour font and
  // "Segoe UI Emoji Mono" is not, "OpenMoji Color" is and "OpenMoji Black" is not. "Hack nfp"
  // shows that the short Nerd Font marks match in lower case too.
  const std::vector<Case> cases{
      {"Noto Color Emoji", true, true, false},
      {"Noto Emoji", true, false, false},
      {"Segoe UI Emoji Mono", true, false, false},
      {"Segoe UI Emoji", true, true, false},
      {"Twemoji", true, true, false},
      {"OpenMoji Black", true, false, false},
      {"OpenMoji Color", true, true, false},
      {"JoyPixels", true, true, false},
      {"Blobmoji", true, true, false},
      {"JetBrainsMono Nerd Font", false, false, true},
      {"Hack NFM", false, false, true},
      {"Hack nfp", false, false, true},
      {"Iosevka NF", false, false, true},
      {"NFL Sans", false, false, false}, // a word that merely starts with NF
      {"DejaVu Sans", false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(fonts::isEmojiFamily(c.name), c.emoji);
    // The colour rule has no defined answer for other families, so the `colour` value of those
    // rows is just a filler and is not compared.
    if (c.emoji) {
      EXPECT_EQ(fonts::isColorEmojiFamily(c.name), c.colour);
    }
    EXPECT_EQ(fonts::isNerdFont(c.name), c.nerd);
  }
}

// Checks the rules on plain names and script lists, with no font database. The category and the
// mask are decided separately, so each row states both.
TEST(FontClassification, CategoriesMasksAndSamples) {
  struct Case {
    QString family;
    QList<WS> systems;
    bool fixed;
    FontCategory category;
    std::uint64_t mask;
    QString sample;
    // Last and defaulted, so that rows for ordinary families can leave it out.
    bool colour = false;
  };
  using C = FontCategory;
  const QString latinSample = QStringLiteral("Aa");
  // The mask can differ from both the category and the scripts. "Latin Arabic" has no Latin bit
  // although it supports Latin, while "Gr" has the Latin bit without listing Latin and takes its
  // sample from Greek. "Noto Color Emoji" is passed as fixed pitch, yet gets the Emoji bit alone.
  // Japanese with Korean makes Cjk, but Japanese with Chinese stays Japanese.
  const std::vector<Case> cases{
      {"Sans", {QFontDatabase::Latin}, false, C::Latin, bits({C::Latin}), latinSample},
      {"Mono", {QFontDatabase::Latin}, true, C::Monospace, bits({C::Latin, C::Monospace}), latinSample},
      {"Arab Mono", {QFontDatabase::Arabic}, true, C::Arabic, bits({C::Arabic, C::Monospace}),
       QString::fromUcs4(U"\u0623\u0628")},
      // One table match wins over Latin; two do not.
      {"Latin Arabic", {QFontDatabase::Latin, QFontDatabase::Arabic}, false, C::Arabic, bits({C::Arabic}),
       QString::fromUcs4(U"\u0623\u0628")},
      {"Pan", {QFontDatabase::Latin, QFontDatabase::Arabic, QFontDatabase::Hebrew}, false, C::Latin,
       bits({C::Latin}), latinSample},
      // Without Latin, Cyrillic or Greek the first table match is taken.
      {"Indic", {QFontDatabase::Tamil, QFontDatabase::Devanagari}, false, C::Devanagari, bits({C::Devanagari}),
       QString::fromUcs4(U"\u0905")},
      {"Cyr", {QFontDatabase::Cyrillic, QFontDatabase::Greek}, false, C::Latin,
       bits({C::Latin, C::Cyrillic, C::Greek}), QString::fromUcs4(U"\u0410\u0431")},
      {"Gr", {QFontDatabase::Greek}, true, C::Monospace, bits({C::Latin, C::Monospace, C::Greek}),
       QString::fromUcs4(U"\u0391\u03b1")},
      {"JetBrainsMono Nerd Font", {QFontDatabase::Latin, QFontDatabase::Cyrillic}, true, C::NerdFonts,
       bits({C::Latin, C::NerdFonts, C::Monospace, C::Cyrillic}), latinSample},
      {"Hack NFM", {QFontDatabase::Latin}, false, C::NerdFonts, bits({C::Latin, C::NerdFonts}), latinSample},
      // A Nerd Font keeps its own category even with no known script.
      {"Symbols Nerd Font", {}, true, C::NerdFonts, bits({C::Symbols, C::NerdFonts, C::Monospace}), ""},
      {"CJK", {QFontDatabase::Japanese, QFontDatabase::Korean, QFontDatabase::Latin}, false, C::Cjk,
       bits({C::Cjk}), QString::fromUcs4(U"\u6c38")},
      {"JP", {QFontDatabase::Japanese, QFontDatabase::SimplifiedChinese}, false, C::Japanese, bits({C::Japanese}),
       QString::fromUcs4(U"\u3042")},
      {"KR", {QFontDatabase::Korean}, false, C::Korean, bits({C::Korean}), QString::fromUcs4(U"\ud55c")},
      {"SC", {QFontDatabase::SimplifiedChinese, QFontDatabase::TraditionalChinese}, false, C::SimplifiedChinese,
       bits({C::SimplifiedChinese}), QString::fromUcs4(U"\u6c49")},
      {"TC", {QFontDatabase::TraditionalChinese}, false, C::TraditionalChinese, bits({C::TraditionalChinese}),
       QString::fromUcs4(U"\u6f22")},
      {"Old", {QFontDatabase::Runic}, false, C::Runic, bits({C::Runic}), ""},
      {"Standard Symbols PS", {QFontDatabase::Latin}, false, C::Symbols, bits({C::Symbols}), ""},
      {"D050000L", {QFontDatabase::Latin}, false, C::Symbols, bits({C::Symbols}), ""},
      {"Unknown", {QFontDatabase::Symbol}, false, C::Symbols, bits({C::Symbols}), ""},
      {"Noto Color Emoji", {QFontDatabase::Latin}, true, C::Emoji, bits({C::Emoji}),
       QString::fromUcs4(U"\U0001F600"), true},
      {"Noto Emoji", {}, false, C::Emoji, bits({C::Emoji}), QString::fromUcs4(U"\U0001F600"), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.family.toStdString());
    const FontFamily result = fonts::classify(c.family, c.systems, c.fixed);
    // Compared as integers so that a failure prints a plain number, which can be looked up in the
    // enum.
    EXPECT_EQ(static_cast<int>(result.category), static_cast<int>(c.category));
    // The whole mask is compared, so a bit too many fails just like a missing one.
    EXPECT_EQ(result.categories, c.mask);
    EXPECT_EQ(result.sample, c.sample);
    EXPECT_EQ(result.colorEmoji, c.colour);
  }
}

TEST(FontCategories, TableOrderAndNames) {
  const auto all = FontService::categories();
  // Symbols, the last enumerator, has the value 34, which makes 35 categories. A new category has
  // to be added to this number as well.
  ASSERT_EQ(all.size(), 35u);
  // Position and enum value must agree: the values are bit positions in the mask, so a category
  // moved in one place but not in the other is caught here.
  for (std::size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(static_cast<std::size_t>(all[i]), i);
  EXPECT_EQ(FontService::categoryName(FontCategory::Latin), "Latin");
  EXPECT_EQ(FontService::categoryName(FontCategory::NerdFonts), "Nerd Fonts");
  EXPECT_EQ(FontService::categoryName(FontCategory::Cjk), "CJK");
  EXPECT_EQ(FontService::categoryName(FontCategory::Nko), "N'Ko");
  EXPECT_EQ(FontService::categoryName(FontCategory::Symbols), "Symbols");
  // 35 is the first value past Symbols and 255 the largest the underlying byte can hold. Both must
  // give an empty text instead of reading past the names.
  EXPECT_EQ(FontService::categoryName(static_cast<FontCategory>(35)), "");
  EXPECT_EQ(FontService::categoryName(static_cast<FontCategory>(255)), "");
}

TEST(FontChoice, InterfaceAndMonospaceFamiliesFollowTheCandidateOrder) {
  struct Case {
    QStringList installed;
    QString ui, mono;
  };
  // The first row lists "Segoe UI" before "Segoe UI Variable", so the choice must follow the
  // candidates and not the order of installation. In the last row no candidate is installed: the
  // interface family stays empty, and code gets the system's fixed font although "DejaVu Sans
  // Mono" is there.
  const std::vector<Case> cases{
      {{"Segoe UI", "Segoe UI Variable", "Consolas", "Cascadia Mono"}, "Segoe UI Variable", "Cascadia Mono"},
      {{"Segoe UI", "Consolas"}, "Segoe UI", "Consolas"},
      {{"DejaVu Sans", "DejaVu Sans Mono"}, "", "System Mono"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.installed.join(", ").toStdString());
    FakeFonts fake;
    for (const QString &name : c.installed)
      fake.installed.push_back({name});
    // The choices are made in the constructor, so the fake has to be filled before this line.
    FontService service(fake.platform());
    EXPECT_EQ(service.uiFamily(), c.ui);
    EXPECT_EQ(service.monospaceFamily(), c.mono);
    // None of the rows installs this family; the emoji font is expected to name it all the same.
    EXPECT_EQ(service.emojiFont().family(), "Segoe UI Emoji");
    // The order is that of `kResourceFonts`, not alphabetical.
    QStringList fallback{"Loaded NotoSansMath-Regular.ttf", "Loaded NotoSansSymbols2-Regular.ttf",
                         "Loaded NotoSansSymbols-Regular.ttf"};
    // Without an interface family nothing is appended, so the fallback list never ends in an empty
    // name.
    if (!c.ui.isEmpty())
      fallback.append(c.ui);
    EXPECT_EQ(service.symbolFallbackFamilies(), fallback);
  }
}

TEST(FontChoice, BrokenResourceFontIsLoggedAndSkipped) {
  FakeFonts fake;
  fake.installed.push_back({"Segoe UI"});
  // The middle one of the three files fails, which shows that loading carries on with the next
  // file and keeps the order of the rest.
  fake.brokenResources = {":/fonts/NotoSansSymbols2-Regular.ttf"};
  // Must exist before the service, because the fonts are loaded, and the warning written, inside
  // its constructor.
  testsupport::LogCapture log;
  FontService service(fake.platform());
  EXPECT_EQ(service.symbolFallbackFamilies(),
            (QStringList{"Loaded NotoSansMath-Regular.ttf", "Loaded NotoSansSymbols-Regular.ttf", "Segoe UI"}));
  const auto warnings = log.texts(QtWarningMsg);
  // Stops the test here on a wrong count, since the next line reads the first element.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Failed to load bundled symbol font :/fonts/NotoSansSymbols2-Regular.ttf");
}

TEST(FontCatalogue, GroupsVariantsAndLeavesOutUnusableFamilies) {
  FakeFonts fake;
  // Variants are scattered on purpose: "Segoe UI Semibold Italic" comes first and "Segoe UI"
  // fourth, yet they form one entry, placed where its first member stood and drawn with the exact
  // name. "Arial Black" joins Arial, while "Black" alone is a family of its own.
  fake.installed = {
      {"Segoe UI Semibold Italic"},
      {"Arial"},
      {"Segoe UI Light"},
      {"Segoe UI"},
      {"Arial Black"},
      {"Black"},
      {"Foo [Vendor]"},
      {"Bar Bold"},
      {"Bar Light"},
      {"Baz Thin"},
      {"Baz Bold"},
      {"Bitmap Fixed", {QFontDatabase::Latin}, true, false},  // not scalable: left out
      {"Noto Color Emoji", {QFontDatabase::Latin}, false, false}, // emoji: kept even when not scalable
      {"Standard Symbols PS"},                                // symbols: left out
      {"Glyphs Only", {}},                                    // no known script: left out
      {"Hack NFM", {QFontDatabase::Latin}, true},
      {"Cascadia Mono", {QFontDatabase::Latin}, true},
      {"Amiri", {QFontDatabase::Arabic, QFontDatabase::Latin}},
  };
  FontService service(fake.platform());
  // This call builds the catalogue. The reference is kept so that the checks at the end can
  // compare it with what later calls return.
  const auto &catalogue = service.families();

  struct Expected {
    QString name, family;
    FontCategory category;
    bool colour = false;
  };
  const std::vector<Expected> expected{
      {"Segoe UI", "Segoe UI", FontCategory::Latin},
      {"Arial", "Arial", FontCategory::Latin},
      {"Black", "Black", FontCategory::Latin},
      {"Foo", "Foo", FontCategory::Latin},
      {"Bar", "Bar Bold", FontCategory::Latin}, // equally short: the earlier one
      {"Baz", "Baz Thin", FontCategory::Latin}, // as long as "Baz Bold": the earlier one
      {"Noto Color Emoji", "Noto Color Emoji", FontCategory::Emoji, true},
      {"Hack NFM", "Hack NFM", FontCategory::NerdFonts},
      {"Cascadia Mono", "Cascadia Mono", FontCategory::Monospace},
      {"Amiri", "Amiri", FontCategory::Arabic},
  };
  // The loop below indexes both lists with one counter, so unequal sizes must end the test first.
  ASSERT_EQ(catalogue.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name.toStdString());
    EXPECT_EQ(catalogue[i].name, expected[i].name);
    EXPECT_EQ(catalogue[i].family, expected[i].family);
    EXPECT_EQ(static_cast<int>(catalogue[i].category), static_cast<int>(expected[i].category));
    EXPECT_EQ(catalogue[i].colorEmoji, expected[i].colour);
    // The browser can filter by mask alone only if an entry's own category is always in it.
    EXPECT_TRUE(catalogue[i].categories & fontCategoryBit(catalogue[i].category));
  }

  // Built once: later installs do not show, and the database is not asked again.
  fake.installed.push_back({"Late Sans"});
  // The fake now reports one family more, so a second build would change the size checked next.
  EXPECT_EQ(&service.families(), &catalogue);
  EXPECT_EQ(service.families().size(), expected.size());
  // `families` of the service has been called three times by now, the database's just once.
  EXPECT_EQ(fake.familiesCalls, 1);
}

TEST(FontCatalogue, ShorterMemberRepresentsGroupWithoutExactName) {
  FakeFonts fake;
  // No member is called plain "Qux", so length decides: "Qux Light" has 9 characters against 13
  // and 19, and wins although it is not the first.
  fake.installed = {{"Qux Extrabold"}, {"Qux Light"}, {"Qux Semibold Italic"}};
  FontService service(fake.platform());
  ASSERT_EQ(service.families().size(), 1u);
  EXPECT_EQ(service.families()[0].name, "Qux");
  EXPECT_EQ(service.families()[0].family, "Qux Light");
}

// The block of the family's category comes first, the others follow in a fixed order, whatever
// order the systems are listed in.
TEST(FontShowcase, BlocksFollowThePrimaryThenTheShowcaseOrder) {
  using C = FontCategory;
  // Written out here, unlike the next two, so that the Chinese row also pins the sentence itself;
  // the Japanese and Arabic rows test just the order of the blocks.
  const QString simplified = QStringLiteral("视野无限广，窗外有蓝天");
  const QString japanese = fonts::specimenSentence(QFontDatabase::Japanese);
  const QString arabic = fonts::specimenSentence(QFontDatabase::Arabic);
  struct Case {
    const char *what;
    QList<WS> systems;
    FontCategory category;
    QString expected;
  };
  // With both Chinese systems present one block is shown, the simplified one, even if traditional
  // is listed first. A category without a sentence among the systems, such as Monospace for a
  // Cyrillic family, adds nothing of its own. The emoji category ignores the systems and shows the
  // emoji line alone.
  const std::vector<Case> cases{
      {"latin and cyrillic", {QFontDatabase::Cyrillic, QFontDatabase::Latin}, C::Latin,
       block(kLatin) + kSeparator + block(kCyrillic)},
      {"one chinese only", {QFontDatabase::TraditionalChinese, QFontDatabase::SimplifiedChinese}, C::Latin,
       block(simplified)},
      {"primary first", {QFontDatabase::Latin, QFontDatabase::Arabic}, C::Arabic,
       block(arabic) + kSeparator + block(kLatin)},
      {"cjk shows japanese first", {QFontDatabase::Korean, QFontDatabase::Japanese}, C::Cjk,
       block(japanese) + kSeparator + block(fonts::specimenSentence(QFontDatabase::Korean))},
      {"nothing listed", {QFontDatabase::Vietnamese, QFontDatabase::Symbol}, C::Symbols, block(kLatin)},
      {"primary missing from systems", {QFontDatabase::Cyrillic}, C::Monospace, block(kCyrillic)},
      {"emoji", {QFontDatabase::Latin}, C::Emoji, block(fonts::emojiSpecimen())},
  };
  for (const Case &c : cases)
    EXPECT_EQ(fonts::showcaseMarkdown(c.systems, c.category), c.expected) << c.what;

  // Table sentences are used as given; other systems take the platform's sample.
  EXPECT_EQ(fonts::specimenSentence(QFontDatabase::Lao), QFontDatabase::writingSystemSample(QFontDatabase::Lao));
}

TEST(FontShowcase, EmojiLineHasTwentyEightEmojiWithSelectorsAndFlags) {
  const QString line = fonts::emojiSpecimen();
  // Emoji are separated by single spaces; a doubled or trailing space would add an empty part and
  // break the count.
  const QStringList emoji = line.split(QLatin1Char(' '));
  // Guards the fixed indexes below, which go up to 27.
  ASSERT_EQ(emoji.size(), 28);
  // Two code points in one part: the heart and the variation selector U+FE0F, which asks for the
  // colour form. Losing the selector could make it draw as a plain text symbol.
  EXPECT_EQ(emoji[9].toUcs4(), (QList<uint>{0x2764, 0xFE0F}));
  EXPECT_EQ(emoji[13].toUcs4(), (QList<uint>{0x2600, 0xFE0F}));
  EXPECT_EQ(emoji[22].toUcs4(), (QList<uint>{0x2708, 0xFE0F}));
  // A flag is a pair of regional indicator letters, here F and R, and J and P in the next line. A
  // space between them would split the flag into two letters.
  EXPECT_EQ(emoji[26].toUcs4(), (QList<uint>{0x1F1EB, 0x1F1F7}));
  EXPECT_EQ(emoji[27].toUcs4(), (QList<uint>{0x1F1EF, 0x1F1F5}));
  // One code point although it takes two UTF-16 units in the string, which is why the comparison
  // uses `toUcs4`.
  EXPECT_EQ(emoji[0].toUcs4(), (QList<uint>{0x1F600}));
}

TEST(FontShowcase, ServiceAsksThePlatformForTheFamilysSystems) {
  FakeFonts fake;
  fake.installed = {{"Cyr Sans", {QFontDatabase::Cyrillic, QFontDatabase::Latin}}};
  // Can be const because the demo text asks the platform directly and does not need the catalogue.
  const FontService service(fake.platform());
  EXPECT_EQ(service.showcaseMarkdown("Cyr Sans", FontCategory::Latin), block(kLatin) + kSeparator + block(kCyrillic));
  // The fake returns no systems for an unknown family, so the text falls back to the Latin
  // sentence instead of being empty.
  EXPECT_EQ(service.showcaseMarkdown("Missing", FontCategory::Latin), block(kLatin));
  EXPECT_EQ(service.showcaseMarkdown("Missing", FontCategory::Emoji), block(fonts::emojiSpecimen()));
}

// The real font database of the build root (Noto, DejaVu) and the resources built into the library.
TEST(FontServiceOnPlatform, RegistersResourceFontsAndChoosesInstalledFamilies) {
  // Checked on its own first, so that a resource that was not built in can be told apart from a
  // file the font database refuses.
  for (const char *path : FontService::kResourceFonts)
    EXPECT_TRUE(QFile::exists(QString::fromLatin1(path))) << path;

  FontService service;
  const QStringList fallback = service.symbolFallbackFamilies();
  // Debian's build of Symbols 2 names its family without the space.
  for (const char *family : {"Noto Sans Math", "Noto Sans Symbols2", "Noto Sans Symbols"})
    EXPECT_TRUE(fallback.contains(QString::fromLatin1(family))) << family;
  // The Math font is the first entry of `kResourceFonts`, and registration keeps that order.
  EXPECT_EQ(fallback.indexOf("Noto Sans Math"), 0);

  // No Segoe fonts here: no interface family, and the platform's fixed font for code.
  if (!QFontDatabase::hasFamily("Segoe UI") && !QFontDatabase::hasFamily("Segoe UI Variable")) {
    EXPECT_TRUE(service.uiFamily().isEmpty());
    // One family from each of the three files and no interface family after them. With a Segoe
    // family installed there would be a fourth entry, hence the condition.
    EXPECT_EQ(fallback.size(), 3);
  }
  EXPECT_FALSE(service.monospaceFamily().isEmpty());

  const auto &catalogue = service.families();
  ASSERT_FALSE(catalogue.empty());
  // Counts how often each shown name occurs; two entries with one name would mean that variants of
  // a family were not grouped.
  std::map<QString, int> names;
  for (const FontFamily &entry : catalogue) {
    ++names[entry.name];
    EXPECT_NE(entry.category, FontCategory::Symbols) << entry.name.toStdString();
  }
  for (const auto &[name, count] : names)
    EXPECT_EQ(count, 1) << name.toStdString();

  // Returns a pointer into the catalogue, which stays valid while the service lives because the
  // list does not change after its first build. Null means that the family is not listed.
  const auto find = [&](const QString &name) -> const FontFamily * {
    for (const FontFamily &entry : catalogue)
      if (entry.name == name)
        return &entry;
    return nullptr;
  };
  if (QFontDatabase::hasFamily("Noto Color Emoji")) {
    const FontFamily *emoji = find("Noto Color Emoji");
    // Ends the test before the pointer is read if the family is missing from the catalogue.
    ASSERT_NE(emoji, nullptr);
    EXPECT_EQ(emoji->category, FontCategory::Emoji);
    EXPECT_TRUE(emoji->colorEmoji);
  }
  const std::vector<std::pair<QString, FontCategory>> known{
      {"DejaVu Sans", FontCategory::Latin},
      {"DejaVu Sans Mono", FontCategory::Monospace},
      {"Noto Sans Arabic", FontCategory::Arabic},
      {"Noto Sans Devanagari", FontCategory::Devanagari},
  };
  // Families that this machine lacks are skipped, so the test holds with any set of fonts but
  // proves less with fewer of them.
  for (const auto &[name, category] : known) {
    if (!QFontDatabase::hasFamily(name))
      continue;
    SCOPED_TRACE(name.toStdString());
    const FontFamily *entry = find(name);
    ASSERT_NE(entry, nullptr);
    // Where a family is installed under its plain name, previews must draw with that one and not
    // with a weight variant.
    EXPECT_EQ(entry->family, name);
    EXPECT_EQ(entry->category, category);
  }
  // The resource fonts have no script of their own in the tables: the browser does not list them.
  EXPECT_EQ(find("Noto Sans Math"), nullptr);
}

// The bundled fonts are handed to the font database in place, from the resources: their glyphs
// must still draw long after registration, from that data (the sanitized build reports a read of
// anything freed or out of bounds).
TEST(FontServiceOnPlatform, BundledSymbolFontsDrawTheirGlyphs) {
  // Not used by name below: constructing it registers the resource fonts with the application,
  // which makes the families available to QFont.
  const FontService service;
  // Debian's build of Symbols 2 names its family without the space.
  for (const char *family : {"Noto Sans Math", "Noto Sans Symbols2", "Noto Sans Symbols"}) {
    SCOPED_TRACE(family);
    QFont font{QString::fromLatin1(family), 40};
    // Without this Qt would take a missing glyph from another font, and the test could pass
    // without drawing from the bundled one.
    font.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetrics metrics(font);
    std::optional<char32_t> glyph;
    // The three fonts cover different characters, so the first candidate that the current font
    // really contains is used.
    for (char32_t candidate : {U'\u2A0C', U'\u222B', U'\U0001D400', U'\u2672', U'\U0001F700', U'\u2B50', U'\u2654'}) {
      if (metrics.inFontUcs4(candidate)) {
        glyph = candidate;
        break;
      }
    }
    ASSERT_TRUE(glyph) << "none of the sample characters is in the font";
    // A new QImage has undefined pixels, so it must be filled before anything is drawn or counted.
    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
      // The painter lives in its own block so that painting has ended before the pixels are read.
      QPainter painter(&image);
      painter.setFont(font);
      painter.setPen(Qt::black);
      // The length 1 is needed because a single character has no terminating zero. A character
      // such as U+1D400 becomes two UTF-16 units here.
      painter.drawText(image.rect(), Qt::AlignCenter, QString::fromUcs4(&*glyph, 1));
    }
    // Counts the dark pixels: white paper has grey value 255 and adds 0, black strokes have 0 and
    // add 1. A glyph that draws nothing leaves the count at 0, well under the limit of 20.
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        ink += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(ink, 20);
  }
}
