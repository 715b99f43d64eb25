#include "server/core/text_preview.h"
#include "server/core/text_utils.h"

#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;

namespace {

// --- parseColor ---

struct ColorCase {
  const char *text;
  std::optional<QRgb> rgba; // nullopt: an invalid colour
};

TEST(ParseColorTest, ReadsEachSyntaxInOrder) {
  const ColorCase cases[] = {
      {"red", qRgba(255, 0, 0, 255)},
      {"  #00ff00\t", qRgba(0, 255, 0, 255)},
      {"#80ff0000", qRgba(255, 0, 0, 128)},
      {"ff0000", qRgba(255, 0, 0, 255)}, // bare hex code
      {"bad", qRgba(0xbb, 0xaa, 0xdd, 255)}, // a word that happens to be hex
      {"rgb(255, 0, 0)", qRgba(255, 0, 0, 255)},
      {"RGB(255,0,0)", qRgba(255, 0, 0, 255)},
      {"rgba( 0 , 0 , 255 , 0.5 )", qRgba(0, 0, 255, 127)},
      {"rgba(0, 0, 255, 2)", qRgba(0, 0, 255, 255)}, // alpha clamped
      {"rgb(0, 0, 255, 0)", qRgba(0, 0, 255, 0)}, // rgb takes an alpha too
      {"border: rgb(1, 2, 3) solid", qRgba(1, 2, 3, 255)}, // found anywhere
      {"rgb(300, 0, 0)", std::nullopt},
      {"rgb(99999999999, 0, 0)", std::nullopt},
      {"rgba(100%, 50%, 0%, 0.5)", qRgba(255, 127, 0, 127)},
      {"rgb(150%, 33.3%, 0.5%)", qRgba(255, 84, 1, 255)},
      {"hsla(0, 250%, 50%, 0)", qRgba(254, 0, 0, 0)}, // saturation clamped; 50% lightness is 127 of 255
      {"transparent", qRgba(0, 0, 0, 0)}, // the named transparent colour is a colour
      {"banana", std::nullopt},
      {"", std::nullopt},
      {"rgb(1, 2)", std::nullopt},
  };
  for (const ColorCase &c : cases) {
    SCOPED_TRACE(c.text);
    const QColor color = core::parseColor(QString::fromUtf8(c.text));
    ASSERT_EQ(color.isValid(), c.rgba.has_value());
    if (c.rgba) {
      EXPECT_EQ(color.rgba(), *c.rgba) << std::hex << color.rgba();
    }
  }
}

TEST(ParseColorTest, HslTruncatesAndWrapsHue) {
  const QColor green = core::parseColor(QStringLiteral("hsl(120, 100%, 50%)"));
  ASSERT_TRUE(green.isValid());
  EXPECT_EQ(green.red(), 0);
  EXPECT_EQ(green.blue(), 0);
  EXPECT_GE(green.green(), 254);
  EXPECT_EQ(green.alpha(), 255);
  for (const char *text : {"hsl(120.5, 100%, 50%)", "HSL(480, 100.9%, 50.9%)", "hsla(120,100%,50%,1)"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(core::parseColor(QString::fromUtf8(text)).rgba(), green.rgba());
  }
  EXPECT_EQ(core::parseColor(QStringLiteral("hsl(0, 0%, 100%)")).rgba(), qRgba(255, 255, 255, 255));
  // A hue too large for an int wraps like any other.
  EXPECT_TRUE(core::parseColor(QStringLiteral("hsl(99999999999999999999, 50%, 50%)")).isValid());
}

// --- compressPath / expandPath ---

// Sets HOME and USERPROFILE for one test and restores them afterwards.
class HomePathTest : public testing::Test {
protected:
  void SetUp() override {
    for (const char *name : {"HOME", "USERPROFILE"})
      saved.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
  }
  void TearDown() override {
    for (const auto &[name, value] : saved)
      value ? qputenv(name, *value) : qunsetenv(name);
  }
  static void setHome(const char *home, const char *userProfile) {
    home ? qputenv("HOME", home) : qunsetenv("HOME");
    userProfile ? qputenv("USERPROFILE", userProfile) : qunsetenv("USERPROFILE");
  }

private:
  std::vector<std::pair<const char *, std::optional<QByteArray>>> saved;
};

struct PathCase {
  const char *home;
  const char *userProfile;
  const char *path;
  const char *expected;
};

TEST_F(HomePathTest, CompressPathFoldsWholeHomePrefix) {
  const PathCase cases[] = {
      {"/home/ann", nullptr, "/home/ann/x/y.txt", "~/x/y.txt"},
      {"/home/ann", nullptr, "/home/ann", "~"},
      {"/home/ann", nullptr, "/home/ann/", "~/"},
      {"/home/ann/", nullptr, "/home/ann/x", "~/x"},
      {"/home/ann", nullptr, "/home/anna/x", "/home/anna/x"}, // not a whole component
      {"/home/ann", nullptr, "/home/Ann/x", "/home/Ann/x"}, // case counts
      {"/home/ann", nullptr, "/srv/x", "/srv/x"},
      {"/home/ann", nullptr, "x/home/ann", "x/home/ann"},
      {"/home/ann", "/home/bob", "/home/bob/x", "/home/bob/x"}, // HOME wins
      {nullptr, "/home/bob", "/home/bob/x", "~/x"},
      {nullptr, nullptr, "/srv/x", "/srv/x"},
      {"", "/home/bob", "/home/bob/x", "/home/bob/x"}, // HOME set but empty: no home
      {"/home/ann\xc3\xa9", nullptr, "/home/ann\xc3\xa9/n\xc3\xb6tes", "~/n\xc3\xb6tes"},
  };
  for (const PathCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " home " << (c.home ? c.home : "(unset)"));
    setHome(c.home, c.userProfile);
    EXPECT_EQ(core::compressPath(fs::path(c.path)), fs::path(c.expected));
  }
}

TEST_F(HomePathTest, ExpandPathReplacesLeadingTildeOnly) {
  const PathCase cases[] = {
      {"/home/ann", nullptr, "~", "/home/ann"},
      {"/home/ann", nullptr, "~/x/y", "/home/ann/x/y"},
      {"/home/ann", nullptr, "~/", "/home/ann/"},
      {"/home/ann", nullptr, "~\\x", "~\\x"},
      {"/home/ann", nullptr, "~x", "~x"},
      {"/home/ann", nullptr, "/a/~/x", "/a/~/x"},
      {nullptr, "/home/bob", "~/x", "/home/bob/x"},
      {nullptr, nullptr, "~", ""},
      {nullptr, nullptr, "~/x", "/x"},
  };
  for (const PathCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " home " << (c.home ? c.home : "(unset)"));
    setHome(c.home, c.userProfile);
    EXPECT_EQ(core::expandPath(fs::path(c.path)), fs::path(c.expected));
  }
}

TEST_F(HomePathTest, CompressedPathExpandsBack) {
  setHome("/home/ann", nullptr);
  for (const char *path : {"/home/ann", "/home/ann/a b/c"})
    EXPECT_EQ(core::expandPath(core::compressPath(fs::path(path))), fs::path(path)) << path;
}

// --- formatCount / formatSize ---

TEST(FormatCountTest, RoundsUpToOneDecimal) {
  const std::pair<int, const char *> cases[] = {
      {0, "0"},           {999, "999"},     {1000, "1000"},       {1001, "1.1K"},     {1100, "1.1K"},
      {1250, "1.3K"},     {1999, "2K"},     {12345, "12.4K"},     {999999, "1000K"},  {1000000, "1000K"},
      {1000001, "1.1M"},  {2000000, "2M"},  {2147483647, "2147.5M"},
      {-5, "-5"},         {-2000000, "-2000000"}, // negative counts stay plain numbers
  };
  for (const auto &[count, expected] : cases)
    EXPECT_EQ(core::formatCount(count), QString::fromUtf8(expected)) << count;
}

TEST(FormatSizeTest, PicksUnitAndDecimals) {
  const std::pair<std::uint64_t, const char *> cases[] = {
      {0, "0 bytes"},
      {1, "1 bytes"},
      {1023, "1023 bytes"},
      {1024, "1.00 KB"},
      {1536, "1.50 KB"},
      {10240, "10.0 KB"},
      {102400, "100 KB"},
      {1048575, "1024 KB"},
      {1048576, "1.00 MB"},
      {5ULL << 30, "5.00 GB"},
      {(1ULL << 50) - 1, "1024 TB"}, // the power is exact, not a rounded logarithm
      {1ULL << 50, "1.00 PB"},
      {1ULL << 60, "1024 PB"},
      {~0ULL, "16384 PB"},
  };
  for (const auto &[bytes, expected] : cases)
    EXPECT_EQ(core::formatSize(bytes), QString::fromUtf8(expected)) << bytes;
}

// --- generateId ---

TEST(GenerateIdTest, PrefixDashAndHexDigits) {
  const QRegularExpression form(QStringLiteral("^snp-[0-9a-f]{12}$"));
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string id = core::generateId("snp", 12);
    EXPECT_TRUE(form.match(QString::fromStdString(id)).hasMatch()) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u); // 48 random bits each: a repeat means the generator is stuck
  EXPECT_EQ(core::generateId("sct", 0), "sct-");
  EXPECT_EQ(core::generateId("", 3).size(), 4u);
}

// --- lastPathComponent / stripPathComponents ---

TEST(LastPathComponentTest, FileOrFolderName) {
  const std::pair<const char *, const char *> cases[] = {
      {"/home/ann/notes.txt", "notes.txt"},
      {"/home/ann/", "ann"},
      {"/home/ann//", "ann"},
      {"relative/dir/", "dir"},
      {"name", "name"},
      {"/home/ann/.", "."},
      {"/home/\xc3\xa4nn", "\xc3\xa4nn"},
      {"/", ""},
      {"//", ""},
      {"", ""},
#ifdef _WIN32
      {"C:\\Users\\ann\\notes.txt", "notes.txt"},
      {"C:\\Users\\ann\\", "ann"},
      {"C:\\", ""},
      {"C:", ""},
      {"\\", ""},
#endif
  };
  for (const auto &[path, expected] : cases)
    EXPECT_EQ(core::lastPathComponent(fs::path(path)), expected) << path;
}

TEST(StripPathComponentsTest, DropsLeadingElements) {
  struct Case {
    const char *path;
    int count;
    const char *expected;
  };
  const Case cases[] = {
      {"a/b/c", 1, "b/c"},
      {"a/b/c", 0, "a/b/c"},
      {"a/b/c", -1, "a/b/c"},
      {"a/b/c", 2, "c"},
      {"a/b/c", 3, ""},
      {"a/b/c", 9, ""},
      {"a", 1, ""},
      {"a/b/", 1, "b/"}, // the trailing separator is an element of its own
      {"a/", 1, ""},
      {"a/../b", 1, "../b"}, // ".." is kept; callers check what is left
      {"/a/b", 1, "a/b"}, // the root directory is the first element
      {"", 0, ""},
#ifdef _WIN32
      {"C:\\a\\b", 1, "\\a\\b"},
      {"C:\\a\\b", 2, "a\\b"},
#endif
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " minus " << c.count);
    EXPECT_EQ(core::stripPathComponents(fs::path(c.path), c.count), fs::path(c.expected).make_preferred());
  }
}

// --- relativeTimeString ---

TEST(RelativeTimeStringTest, PicksTheLargestWholeUnit) {
  const QDateTime now(QDate(2024, 6, 1), QTime(12, 0), QTimeZone::UTC);
  constexpr qint64 day = 86400;
  const std::pair<qint64, const char *> cases[] = {
      {0, "just now"},
      {59, "just now"},
      {60, "1 minute(s) ago"},
      {61, "1 minute(s) ago"},
      {3599, "59 minute(s) ago"},
      {3600, "1 hour(s) ago"},
      {day - 1, "23 hour(s) ago"},
      {89999, "1 day(s) ago"},
      {29 * day, "29 day(s) ago"},
      {30 * day, "1 month(s) ago"},
      {364 * day, "12 month(s) ago"},
      {365 * day, "1 year(s) ago"},
      {3 * 365 * day + 5, "3 year(s) ago"},
      {-1, "in the future"},
  };
  for (const auto &[secondsAgo, expected] : cases)
    EXPECT_EQ(core::relativeTimeString(now.addSecs(-secondsAgo), now), QString::fromUtf8(expected)) << secondsAgo;
}

TEST(RelativeTimeStringTest, DefaultsToNow) {
  // Half a minute of room: the wall clock is read twice and may be stepped between the reads.
  EXPECT_EQ(core::relativeTimeString(QDateTime::currentDateTime().addSecs(-7230)), QStringLiteral("2 hour(s) ago"));
  EXPECT_EQ(core::relativeTimeString(QDateTime::currentDateTime().addSecs(3600)), QStringLiteral("in the future"));
}

TEST(RelativeTimeStringTest, ShortFormsForARowAccessory) {
  const QDateTime now(QDate(2024, 6, 1), QTime(12, 0), QTimeZone::UTC);
  constexpr qint64 day = 86400;
  const std::pair<qint64, const char *> cases[] = {
      {0, "now"},
      {59, "now"},
      {-59, "now"},
      {60, "1m"},
      {5 * 60 + 59, "5m"},
      {3599, "59m"},
      {3600, "1h"},
      {3 * 3600 + 1799, "3h"},
      {day - 1, "23h"},
      {day, "1d"},
      {6 * day + 3600, "6d"},
      {7 * day, "1w"},
      {29 * day, "4w"},
      {30 * day, "1mo"},
      {364 * day, "12mo"},
      {365 * day, "1y"},
      {3 * 365 * day + 5, "3y"},
      {-5 * 60, "in 5m"},
      {-2 * day, "in 2d"},
  };
  for (const auto &[secondsAgo, expected] : cases)
    EXPECT_EQ(core::shortRelativeTimeString(now.addSecs(-secondsAgo), now), QString::fromUtf8(expected)) << secondsAgo;
  // Zones do not matter, only the instants.
  EXPECT_EQ(core::shortRelativeTimeString(QDateTime(QDate(2024, 6, 1), QTime(9, 0), QTimeZone::fromSecondsAheadOfUtc(-7200)),
                                          now),
            QStringLiteral("1h"));
}

// --- MIME types ---

TEST(MimeTest, TextTypesAndTargetNames) {
  const std::pair<const char *, bool> cases[] = {
      {"text/plain", true},
      {"text/html; charset=utf-8", true},
      {"text/html;", true},
      {"application/json", true}, // inherits text/plain in the MIME database
      {"UTF8_STRING", true},
      {"STRING", true},
      {"TEXT", true},
      {"COMPOUND_TEXT", true},
      {"utf8_string", false}, // target names are exact
      {"TEXT; charset=x", false}, // and take no parameters
      {"image/png", false},
      {"application/octet-stream", false},
      {"no/such-type", false},
      {"", false},
  };
  for (const auto &[type, isText] : cases)
    EXPECT_EQ(core::isTextMimeType(QString::fromUtf8(type)), isText) << type;

  const QMimeDatabase db;
  EXPECT_TRUE(core::isTextMime(db.mimeTypeForName(QStringLiteral("text/plain"))));
  EXPECT_TRUE(core::isTextMime(db.mimeTypeForName(QStringLiteral("text/x-csrc"))));
  EXPECT_FALSE(core::isTextMime(db.mimeTypeForName(QStringLiteral("image/png"))));
  EXPECT_FALSE(core::isTextMime(QMimeType()));
}

TEST(MimeTest, WithoutParameters) {
  const std::pair<const char *, const char *> cases[] = {
      {"text/html; charset=utf-8", "text/html"},
      {"text/html ;a=b;c=d", "text/html "}, // not trimmed
      {"image/png", "image/png"},
      {";x", ""},
      {"", ""},
  };
  for (const auto &[type, expected] : cases)
    EXPECT_EQ(core::mimeTypeWithoutParameters(QString::fromUtf8(type)), QString::fromUtf8(expected)) << type;
}

// --- slugify ---

TEST(SlugifyTest, LowerAsciiJoinedBySeparator) {
  struct Case {
    const char *text;
    const char *separator;
    const char *expected;
  };
  const Case cases[] = {
      {"Hello World!", "-", "hello-world"},
      {"Cr\xc3\xa8me Br\xc3\xbbl\xc3\xa9" "e", "-", "creme-brulee"},
      {"__My_Extension__", "-", "my-extension"},
      {"!!!", "-", ""},
      {"", "-", ""},
      {"a - b -- c", "-", "a-b-c"},
      {"GitHub 2 Issues", "-", "github-2-issues"},
      {"\xc3\x9f" "and \xe6\x97\xa5\xe6\x9c\xac", "-", "and"}, // no ASCII form: dropped
      {"tab\tand\nnewline", "-", "tab-and-newline"},
      {"My Ext", "_", "my_ext"},
      {"a.b c", ".", "a.b.c"}, // the separator is matched literally, not as a pattern
      {"  a ! b  ", "--", "a--b"}, // a longer separator
      {"a b", "\\1", "a\\1b"},
      {"A B", "", "ab"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " with " << c.separator);
    EXPECT_EQ(core::slugify(QString::fromUtf8(c.text), QString::fromUtf8(c.separator)), QString::fromUtf8(c.expected));
  }
}

// One-line texts are cut to what a line can show, never inside a character; the UTF-8 form
// converts no more than it keeps.
TEST(ShownLineTest, CutsToOneLinesWorth) {
  const qsizetype max = core::kMaxShownLineChars;
  const QString ellipsis(QChar(0x2026));
  const QString rocket = QString::fromUtf8("\xF0\x9F\x9A\x80");
  struct Case {
    const char *name;
    QString text;
    QString expected;
  };
  const Case cases[] = {
      {"short", "Saved", "Saved"},
      {"empty", "", ""},
      {"exactly the most", QString(max, 'a'), QString(max, 'a')},
      {"one more", QString(max + 1, 'a'), QString(max - 1, 'a') + ellipsis},
      {"a megabyte", QString(1 << 20, 'b'), QString(max - 1, 'b') + ellipsis},
      // A pair across the cut goes whole.
      {"a pair at the cut", QString(max - 2, 'c') + rocket + "tail", QString(max - 2, 'c') + ellipsis},
      {"pairs only", rocket.repeated(max), rocket.repeated((max - 1) / 2) + ellipsis},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(core::shownLine(c.text), c.expected);
    const QByteArray utf8 = c.text.toUtf8();
    EXPECT_EQ(core::shownLine(std::string_view(utf8.constData(), std::size_t(utf8.size()))), c.expected);
  }
}

// Bytes from outside become one readable line: nothing in it moves a terminal's cursor or
// colours it, and nothing breaks the line.
TEST(TextPreview, PrintableLineOfOutsideBytes) {
  const QString bad = QString(QChar::ReplacementCharacter);
  const QString ellipsis = QString(QChar(0x2026));
  struct Case {
    const char *name;
    std::string bytes;
    QString expected;
  };
  const Case cases[] = {
      {"plain", "{malformed json: <<<chaos>>>}", "{malformed json: <<<chaos>>>}"},
      {"line breaks and tabs", " one\r\ntwo\tthree\n", "one  two three"},
      {"colours and a cursor move", "\x1b[31mred\x1b[0m \x1b[2Kcleared \x1b" "7saved", "red cleared saved"},
      {"control characters", std::string("a\0b\x07" "c\x7f", 6) + "\xc2\x9b" "d",
       "a" + bad + "b" + bad + "c" + bad + bad + "d"},
      {"broken UTF-8", "\xff\xfe caf\xc3\xa9", bad + bad + " caf\u00e9"},
      {"cut", std::string(300, 'x'), QString(199, 'x') + ellipsis},
      {"a megabyte of escapes before the text", std::string(1 << 20, '\x1b') + "late", ellipsis},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(core::printableLine(c.bytes, 200), c.expected);
  }
}

// A stored text goes to an edit field whole within both bounds, its wide lines counting for more
// than their length; past either it is held: the field gets its start, the note says why, and the
// shown start never splits a character.
TEST(HeldTextTest, HoldsTextsPastTheLengthOrTheLineBound) {
  const qsizetype total = core::kMaxEditedLength;
  const qsizetype line = core::kMaxEditedLineLength;
  const QString rocket = QString::fromUtf8("\xF0\x9F\x9A\x80");
  // Short lines, as many as fit the length bound.
  const QString lines = (QString(79, u'l') + u'\n').repeated(total / 80);
  const QString wideNote = u"This text has too many long lines to edit here."_s;
  const QString lineNote = u"This text has a line of more than %L1 characters"_s.arg(line);
  struct Case {
    const char *name;
    QString text;
    qsizetype shownLength;
    std::optional<QString> shown; // nullopt: edited whole
    QString noteStart;
  };
  const Case cases[] = {
      {"short", "Dear {name},\nthanks.", 16, std::nullopt, {}},
      {"empty", "", 16, std::nullopt, {}},
      {"lines within both bounds", lines, 16, std::nullopt, {}},
      {"the longest line", QString(line, u'w'), 16, std::nullopt, {}},
      {"each kind of line end", (QString(line / 4, u'w') + "\r\n" + QString(line / 4, u'x') + QChar(0x2029) +
                                 QString(line / 4, u'y') + QChar(0x2028) + QString(line / 4, u'z')), 16, std::nullopt, {}},
      {"eight lines just within the line bound", (QString(line - 1, u'l') + u'\n').repeated(8), 16,
       QString(16, u'l') + QChar(0x2026), wideNote},
      {"two lines of half the bound and short ones", (QString(line / 2, u'h') + u'\n').repeated(2) + lines.first(total / 2),
       16, std::nullopt, {}},
      {"a line one longer", QString(line + 1, u'w'), 16, QString(16, u'w') + QChar(0x2026),
       lineNote},
      {"a long line shown whole", "intro\n" + QString(line + 1, u'w'), 100'000, "intro\n" + QString(line + 1, u'w'),
       lineNote},
      {"one more than the length", lines + QString(total + 1 - lines.size(), u'\n'), 16,
       lines.first(16) + QChar(0x2026), u"This text has %L1 characters, too many to edit here. Its first 16 are shown"_s.arg(total + 1)},
      {"a pair at the cut", QString(15, u'a') + rocket.repeated(40'000), 16, QString(15, u'a') + QChar(0x2026),
       u"This text has %L1 characters"_s.arg(80'015)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<core::HeldText> held = core::heldText(c.text, c.shownLength);
    ASSERT_EQ(held.has_value(), c.shown.has_value());
    // A stored text is held alike from its bytes, only its start decoded.
    const std::string utf8 = c.text.toStdString();
    const std::optional<core::HeldText> fromBytes = core::heldText(std::string_view(utf8), c.shownLength);
    ASSERT_EQ(fromBytes.has_value(), held.has_value());
    if (fromBytes) {
      EXPECT_EQ(fromBytes->shown, held->shown);
      EXPECT_EQ(fromBytes->note, held->note);
    }
    if (!held)
      continue;
    // A start a text area wraps gets room to break a long word; the text is what it was.
    EXPECT_EQ(QString(held->shown).remove(core::kInsertedBreak), *c.shown);
    EXPECT_EQ(held->shown.contains(core::kInsertedBreak), c.shownLength > core::kMaxShownLineChars && c.shown->size() > 300);
    EXPECT_TRUE(held->note.startsWith(c.noteStart)) << held->note.toStdString();
    EXPECT_TRUE(held->note.endsWith("saving keeps the whole text as it is.")) << held->note.toStdString();
  }
}

// A lower bound, as an extension's form has, scales what a wide line costs: the widest line allowed
// still fits alone, where it used to cost twice the bound and left the field read-only.
TEST(HeldTextTest, ALowerBoundStillTakesTheWidestLine) {
  const qsizetype line = core::kMaxEditedLineLength;
  for (const qsizetype bound : {core::kMaxEditedLength, core::kMaxEditedLength / 2, core::kMaxEditedLength / 4}) {
    SCOPED_TRACE(bound);
    EXPECT_EQ(core::editFit(QString(line, u'w'), bound), core::EditFit::Fits);
    EXPECT_EQ(core::editFit(QString(line + 1, u'w'), bound), core::EditFit::LineTooLong);
    EXPECT_EQ(core::editFit((QString(line - 1, u'w') + u'\n').repeated(2), bound), core::EditFit::WideLines);
    EXPECT_EQ(core::editFit(QString(bound + 1, u'\n'), bound), core::EditFit::TooLong);
    EXPECT_EQ(core::editFit(QString(bound, u'\n'), bound), core::EditFit::Fits);
  }
}

// A wrapped text is cut like a line, only later, and a run without a space gets a break
// opportunity after every kMaxUnbrokenRun units, never inside a character or before what extends
// it, and never inside a tag or an entity of styled text.
TEST(ShownParagraphsTest, CutsAndBreaksLongRuns) {
  const qsizetype run = core::kMaxUnbrokenRun;
  const QString ellipsis(QChar(0x2026));
  const QString zwsp(core::kInsertedBreak);
  const QString rocket = QString::fromUtf8("\xF0\x9F\x9A\x80");
  const QString accent = QString(QChar(0x0301));
  const QString joiner = QString(QChar(0x200D));
  struct Case {
    const char *name;
    QString text;
    qsizetype maxLength;
    QString expected;
  };
  const Case cases[] = {
      {"words", "Fine print, in words.", 100, "Fine print, in words."},
      {"cut", "abcdefghij", 6, "abcde" + ellipsis},
      {"a run as long as the limit", QString(run, u'w'), 10'000, QString(run, u'w')},
      {"a run one longer", QString(run + 1, u'w'), 10'000, QString(run, u'w') + zwsp + "w"},
      {"runs between spaces", QString(run, u'a') + " " + QString(run, u'b'), 10'000,
       QString(run, u'a') + " " + QString(run, u'b')},
      {"three runs", QString(3 * run, u'x'), 10'000,
       QString(run, u'x') + zwsp + QString(run, u'x') + zwsp + QString(run, u'x')},
      {"a pair at the limit", QString(run - 1, u'p') + rocket + "q", 10'000,
       QString(run - 1, u'p') + rocket + zwsp + "q"},
      {"an accent at the limit", QString(run, u'e') + accent + "f", 10'000, QString(run, u'e') + accent + zwsp + "f"},
      {"joined emoji at the limit", rocket.repeated(run / 2) + joiner + rocket, 10'000,
       rocket.repeated(run / 2) + joiner + rocket},
      {"accents only", accent.repeated(2 * run + 1), 10'000, accent.repeated(2 * run) + zwsp + accent},
      {"a megabyte of one word", QString(1 << 20, u'w'), 2 * run + 1,
       QString(run, u'w') + zwsp + QString(run, u'w') + zwsp + ellipsis},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(core::shownParagraphs(c.text, c.maxLength), c.expected);
    const QByteArray utf8 = c.text.toUtf8();
    EXPECT_EQ(core::shownParagraphs(std::string_view(utf8.constData(), std::size_t(utf8.size())), c.maxLength),
              c.expected);
  }

  // A chain of joined emoji far longer than any real one is broken after a joiner into pieces
  // that a line can hold; the text is otherwise the same.
  const QString family = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D");
  const QString chain = core::shownParagraphs(family.repeated(1000), 1'000'000);
  EXPECT_EQ(QString(chain).remove(core::kInsertedBreak), family.repeated(1000));
  for (const QStringView piece : QStringView(chain).split(core::kInsertedBreak)) {
    EXPECT_LE(piece.size(), 40);
    EXPECT_TRUE(piece.endsWith(QChar(0x200D))) << piece.toString().toStdString();
  }
  // A real family stays whole.
  const QString real = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
                                         "\xE2\x80\x8D\xF0\x9F\x91\xA6");
  EXPECT_EQ(core::shownParagraphs(real + real, 1000), real + real);

  const QString link = "<a href=\"https://example.com/" + QString(2 * run, u'l') + "\">" + QString(run + 1, u't') + "</a>";
  EXPECT_EQ(core::shownStyledText(link, 10'000),
            "<a href=\"https://example.com/" + QString(2 * run, u'l') + "\">" + QString(run, u't') + zwsp + "t</a>");
  const QString entities = "&amp;" + QString(run, u'a') + "&lt;b";
  EXPECT_EQ(core::shownStyledText(entities, 10'000), "&amp;" + QString(run, u'a') + "&lt;" + zwsp + "b");
  // A cut inside a tag goes before the tag.
  EXPECT_EQ(core::shownStyledText(u"See <a href=\"https://example.com\">this</a>"_s, 12), "See " + ellipsis);
  EXPECT_EQ(core::cutNote(1'048'576, 16'384), u"This text has %L1 characters; its first %L2 are shown."_s.arg(1'048'576).arg(16'384));
}

// A chain of joined emoji longer than any real sequence shows only its start, cut before a joiner;
// real sequences, the text around a chain and the chains after it are left as they are.
TEST(BoundedJoinedChainsTest, ShowsTheStartOfAnOverlongChain) {
  const QString ellipsis(QChar(0x2026));
  const QString joiner(QChar(0x200D));
  const QString woman = QString::fromUcs4(U"\U0001F469");
  const QString girl = QString::fromUcs4(U"\U0001F467");
  const QString skin = QString::fromUcs4(U"\U0001F3FD");
  const QString family = woman + joiner + woman + joiner + girl;
  // 22 women joined take 65 units: the joiner after them is the first past the bound.
  const QString shown = woman + (joiner + woman).repeated(21);
  const QString megabyte = woman + (joiner + woman).repeated(150'000);
  struct Case {
    const char *name;
    QString text;
    QString expected;
  };
  const Case cases[] = {
      {"no joiner", "plain words 🚀", "plain words 🚀"},
      {"real families", family + " and " + family + family, family + " and " + family + family},
      {"a chain at the bound", shown, shown},
      {"a chain one link longer", shown + joiner + woman, shown + ellipsis},
      {"a chain of a megabyte between words", "a " + megabyte + " b", "a " + shown + ellipsis + " b"},
      {"a skin tone inside the chain", woman + skin + (joiner + woman + skin).repeated(40),
       woman + skin + (joiner + woman + skin).repeated(12) + ellipsis},
      {"two chains", megabyte + "x" + megabyte, shown + ellipsis + "x" + shown + ellipsis},
      {"joiners alone", joiner.repeated(200), joiner.repeated(64) + ellipsis},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(core::boundedJoinedChains(c.text), c.expected);
  }
}

// A filter reads the start of a text, up to the bound and never half a character, whichever form
// the text comes in.
TEST(SearchedTextTest, KeepsTheStartWithinTheBound) {
  const std::size_t bound = core::kSearchedLength;
  const std::string euro = "\xE2\x82\xAC"; // three bytes
  struct Case {
    const char *name;
    std::string text;
    std::string expected;
  };
  std::string euros;
  while (euros.size() + euro.size() <= bound + 2)
    euros += euro;
  const Case cases[] = {
      {"short", "meeting notes", "meeting notes"},
      {"exactly the bound", std::string(bound, 'a'), std::string(bound, 'a')},
      {"thirty megabytes", "meeting notes " + std::string(30'000'000, 'x'),
       "meeting notes " + std::string(bound - 14, 'x')},
      {"a character across the cut", euros, euros.substr(0, bound / 3 * 3)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(core::searchedText(std::string_view(c.text)), c.expected);
    EXPECT_EQ(core::searchedText(QString::fromStdString(c.text)), c.expected);
  }
}

} // namespace

namespace {

// A UTF-8 text's length in UTF-16 units is counted sixteen or eight bytes at a time: every
// character size, at every place in a block, the bytes after the last whole block, and runs long
// enough to fill the counters of the sixteen-byte blocks many times over.
TEST(Utf16LengthTest, CountsAsTheDecoderDoesWhereverCharactersFall) {
  const std::string characters[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  for (int offset = 0; offset < 8; ++offset) {
    for (const std::string &character : characters) {
      std::string text(std::size_t(offset), 'x');
      for (int i = 0; i < 9; ++i)
        text += character + characters[std::size_t(i) % 4];
      SCOPED_TRACE(std::to_string(offset) + ": " + text);
      EXPECT_EQ(core::utf16Length(text), QString::fromStdString(text).size());
    }
  }
  for (const std::string &character : characters) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
      text += character + characters[std::size_t(i) % 4];
    SCOPED_TRACE(character);
    EXPECT_EQ(core::utf16Length(text), QString::fromStdString(text).size());
  }
  EXPECT_EQ(core::utf16Length(std::string(70'000, char(0x80))), 0) << "continuation bytes alone";
  EXPECT_EQ(core::utf16Length(std::string(70'000, char(0xF0))), 140'000) << "four-byte leads alone";
  EXPECT_EQ(core::utf16Length(""), 0);
}

} // namespace

namespace {

// Words as a decoder and QChar::isSpace count them, the reference the byte-level count follows.
qsizetype decodedWordCount(const std::string &utf8) {
  qsizetype words = 0;
  bool inWord = false;
  for (const QChar c : QString::fromStdString(utf8)) {
    if (!c.isSpace() && !inWord)
      ++words;
    inWord = !c.isSpace();
  }
  return words;
}

TEST(WordCountTest, CountsWordsBetweenEveryKindOfBlankWithoutDecoding) {
  const struct {
    std::string text;
    qsizetype words;
  } cases[] = {
      {"", 0},
      {"   \t\n", 0},
      {"one", 1},
      {"  one two\tthree\nfour  ", 4},
      {"a\xC2\xA0" "b", 2},         // no-break space
      {"a\xE2\x80\x83" "b", 2},     // em space
      {"a\xE3\x80\x80" "b", 2},     // ideographic space
      {"a\xE2\x80\xA8" "b", 2},     // line separator
      {"a\xC2\x85" "b", 2},         // next line
      {"a\xE2\x80\x8B" "b", 1},     // zero-width space is no blank
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", 2},
      {"a\xC0\xA0" "b", 1},         // an overlong space is no space
      {"a\xF0\xE2\x80\x80" "b", 2}, // a cut sequence before a real blank
  };
  for (const auto &c : cases) {
    EXPECT_EQ(core::wordCount(c.text), c.words) << c.text;
    EXPECT_EQ(decodedWordCount(c.text), c.words) << c.text;
  }

  // Bytes drawn from blanks, their parts, letters and broken sequences, in every order.
  const std::string pieces[] = {" ", "x", "\xC2", "\xA0", "\x85", "\xE2", "\x80", "\x81", "\x9F", "\xE3", "\xE1", "\x9A",
                                "\xF0", "\xC3\xA9", "\xE2\x80\x8A", "\xE2\x81\x9F"};
  std::uint32_t seed = 1;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = 0; i < 12; ++i) {
      seed = seed * 1664525u + 1013904223u;
      text += pieces[(seed >> 16) % std::size(pieces)];
    }
    ASSERT_EQ(core::wordCount(text), decodedWordCount(text)) << QByteArray::fromStdString(text).toHex().toStdString();
  }

  // ASCII alone, counted eight bytes at a time, blanks of every kind falling anywhere in a word.
  const char ascii[] = {' ', '\t', '\n', '\v', '\f', '\r', 'a', 'b', '\x08', '\x0E', '\x1F', '!', '~'};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = 0; i < 40; ++i) {
      seed = seed * 1664525u + 1013904223u;
      text += ascii[(seed >> 16) % std::size(ascii)];
    }
    ASSERT_EQ(core::wordCount(text), decodedWordCount(text)) << QByteArray::fromStdString(text).toHex().toStdString();
  }

  // Long runs of words in letters beyond ASCII, counted sixteen bytes at a time, with now and then a
  // blank beyond ASCII, which no block of sixteen may hold, and its parts alone.
  const std::string mixed[] = {" ", " ", "\n", "w", "or", "d", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                               "\xE4\xB8\xAD", "\xC2\xA0", "\xE2\x80\x83", "\xA0", "\xC2", "\xE3"};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = 0; i < 60; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const std::size_t piece = (seed >> 16) % 100;
      text += mixed[piece < 90 ? piece % 10 : 10 + piece % 5];
    }
    ASSERT_EQ(core::wordCount(text), decodedWordCount(text)) << QByteArray::fromStdString(text).toHex().toStdString();
  }
}

} // namespace
