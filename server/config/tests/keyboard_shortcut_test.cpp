// Keyboard::Shortcut: the text form both ways, the name tables, display tokens, key-sequence
// text, key-press candidates through a keyboard layout, and the "Keyboard" QML singleton.
#include "server/config/tests/shortcut_text.h"
#include "server/config/keyboard_qml.h"
#include "server/config/keyboard_shortcut.h"

#include "server/config/config_manager.h"
#include "server/config/config_qml.h"
#include "server/core/qml_singleton_instances.h"
#include "tests/support/temp_profile.h"

#include <QKeyEvent>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using Keyboard::LayoutKeys;
using Keyboard::Shortcut;
using Keyboard::ShortcutToken;
using namespace Qt::StringLiterals;

namespace {

// Checks the shortcut type mostly through tables of cases: a test lists inputs with expected
// results, loops over them and prints the failing case. Text goes in through fromString and out
// through toString, display tokens or sequence text, while key presses become candidate lists
// through the installed layout resolver. The QML tests evaluate small JavaScript expressions in an
// engine and compare the answers. The resolver is shared state that outlives a test, so the tests
// that install one use the LayoutTest fixture, which removes it again. The other tests count on
// none being installed.
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers kMeta = Qt::MetaModifier;
// Kept apart from the other modifiers because Shortcut's equality ignores this bit while
// expectSame compares it.
constexpr Qt::KeyboardModifiers kKeypad = Qt::KeypadModifier;

// Catalogue values of the badge icons.
constexpr int kWindows11 = 844;
constexpr int kKeyboardShift = 406;
constexpr int kSpaceKey = 702;
constexpr int kEnterKey = 257;

// A text token has no icon at all, which is not the same as an icon of value 0.
ShortcutToken text(const QString &t) { return {t, std::nullopt}; }
// The catalogue number is cast to the icon enum, so expectations are stated by value. The text
// stays a null string, which Qt compares equal to an empty one.
ShortcutToken icon(int value) { return {QString(), BuiltinIcons::BuiltinIcon(value)}; }

// Overload for token lists, next to the one for shortcuts. Control with the Shift icon prints as
// "[Ctrl][ icon 406]", so a failure shows both the order and the kind of the tokens.
std::string describe(const QList<ShortcutToken> &tokens) {
  std::string out;
  for (const ShortcutToken &token : tokens) {
    out += "[" + token.text.toStdString();
    if (token.icon)
      out += " icon " + std::to_string(int(*token.icon));
    out += "]";
  }
  return out;
}

// The US keyboard layout over scan code set 1, as a resolver answers for it: the unshifted and
// shifted characters of each printable key (letters upper-cased), nothing for other keys.
class UsLayoutResolver : public Keyboard::LayoutResolver {
public:
  // The reported key is ignored and only the scan code decides. Scan code 0x34 therefore gives "."
  // and ">" whichever of the two Qt reported.
  LayoutKeys resolve(int, quint32 scanCode) const override {
    // Built by the lambda on the first call and shared by later calls and by other instances.
    static const std::map<quint32, std::pair<char, char>> keys = [] {
      std::map<quint32, std::pair<char, char>> map;
      // Gives consecutive scan codes to the characters of one row. The loop ends at the terminator
      // of the plain string, so the shifted string must be at least as long.
      auto row = [&map](quint32 first, const char *plain, const char *shifted) {
        for (quint32 i = 0; plain[i]; ++i)
          map[first + i] = {plain[i], shifted[i]};
      };
      // Twelve characters from 0x02: "1" and "!" land on 0x02, "=" and "+" on 0x0D.
      row(0x02, "1234567890-=", "!@#$%^&*()_+");
      row(0x10, "QWERTYUIOP[]", "QWERTYUIOP{}");
      row(0x1E, "ASDFGHJKL;'`", "ASDFGHJKL:\"~");
      // The row before ends at 0x29 with the backquote, so 0x2A stays without an entry and this
      // row starts at 0x2B. The period is its tenth character: 0x2B + 9 = 0x34, which is
      // kScanPeriod.
      row(0x2B, "\\ZXCVBNM,./", "|ZXCVBNM<>?");
      return map;
    }();
    // A scan code outside the rows gives an empty answer, for which the key is kept as reported.
    // The keypad case with 0x4F relies on this.
    auto it = keys.find(scanCode);
    if (it == keys.end())
      return {};
    return {it->second.first, it->second.second};
  }
};

constexpr quint32 kScanPeriod = 0x34;
constexpr quint32 kScanDigit1 = 0x02;
constexpr quint32 kScanA = 0x1E;
constexpr quint32 kScanSpace = 0x39;

// A French layout's digit row: the unshifted key gives "&", Shift gives "1".
class AzertyDigitResolver : public Keyboard::LayoutResolver {
public:
  // Only the key of digit 1 has an entry, enough to show a digit that needs Shift.
  LayoutKeys resolve(int, quint32 scanCode) const override {
    if (scanCode == kScanDigit1)
      return {'&', '1'};
    return {};
  }
};

// Removes any installed resolver when a test ends.
class LayoutTest : public testing::Test {
protected:
  // Runs even when a fatal assertion ended the test body. A resolver left behind would change
  // later answers: the QML test expects 0x3E to stay 0x3E at scan code 0x34, where the US layout
  // would turn it into 0x2E.
  void TearDown() override { Keyboard::setLayoutResolver(nullptr); }
};

} // namespace

// Compares the whole table first, then reads each name alone and as the start of a shortcut text.
TEST(ShortcutNamesTest, ElevenModifierNamesInAnyCase) {
  const std::map<std::string, Qt::KeyboardModifier> expected = {
      {"cmd", Qt::ControlModifier}, {"command", Qt::ControlModifier}, {"ctrl", Qt::ControlModifier},
      {"control", Qt::ControlModifier}, {"super", Qt::MetaModifier}, {"meta", Qt::MetaModifier},
      {"windows", Qt::MetaModifier}, {"option", Qt::AltModifier}, {"opt", Qt::AltModifier},
      {"alt", Qt::AltModifier}, {"shift", Qt::ShiftModifier},
  };
  std::map<std::string, Qt::KeyboardModifier> table;
  // emplace drops a name that is already there, so the map would hide a duplicate. The size check
  // on the table itself catches that.
  for (const auto &[name, modifier] : Keyboard::modifierNameTable())
    table.emplace(std::string(name), modifier);
  EXPECT_EQ(Keyboard::modifierNameTable().size(), 11u);
  EXPECT_EQ(table, expected);

  for (const auto &[name, modifier] : expected) {
    const QString lower = QString::fromStdString(name);
    QString mixed = lower;
    mixed[0] = mixed[0].toUpper();
    // For "cmd" these are "cmd", "CMD" and "Cmd".
    for (const QString &form : {lower, lower.toUpper(), mixed}) {
      EXPECT_EQ(Keyboard::modifierFromName(form), modifier) << form.toStdString();
      expectSame(Shortcut::fromString(form + u"+k"_s), Shortcut(Qt::Key_K, modifier), form.toStdString() + "+k");
    }
  }
  // Near misses: "win" is no short form of "windows", a trailing space is not trimmed, and the
  // separator itself is no name.
  for (const char *other : {"", "ctl", "win", "cmd ", "hyper", "+"})
    EXPECT_EQ(Keyboard::modifierFromName(QString::fromLatin1(other)), std::nullopt) << other;
}

// The 99 key names, each read in lower and upper case, from a table written out here.
TEST(ShortcutNamesTest, NinetyNineKeyNames) {
  // 26 letters, 10 digits, 19 punctuation marks, 24 function keys and 20 words make the 99.
  std::map<std::string, int> expected;
  // Letter keys carry the upper-case code, so "c" expects 0x43 and not 0x63.
  for (char c = 'a'; c <= 'z'; ++c)
    expected[std::string(1, c)] = Qt::Key_A + (c - 'a');
  for (char c = '0'; c <= '9'; ++c)
    expected[std::string(1, c)] = c;
  // For these marks, as for the digits, the key code is the character code itself.
  for (char c : std::string(".,;=+-[]{}()/'^$@\\`"))
    expected[std::string(1, c)] = c;
  // The function keys have consecutive codes: f24 is Qt::Key_F1 + 23.
  for (int i = 1; i <= 24; ++i)
    expected["f" + std::to_string(i)] = Qt::Key_F1 + i - 1;
  // Key codes are written as numbers, independent of Qt's names for them. "delete" and "backspace"
  // share one code, and forward delete is a separate name in mixed case.
  const std::map<std::string, int> words = {
      {"return", 0x01000004},    {"delete", 0x01000003},   {"deleteForward", 0x01000007},
      {"tab", 0x01000001},       {"arrowup", 0x01000013},  {"arrowdown", 0x01000015},
      {"arrowleft", 0x01000012}, {"arrowright", 0x01000014}, {"pageup", 0x01000016},
      {"pagedown", 0x01000017},  {"home", 0x01000010},     {"end", 0x01000011},
      {"space", 0x20},           {"escape", 0x01000000},   {"enter", 0x01000005},
      {"backspace", 0x01000003}, {"super", 0x01000022},    {"control", 0x01000021},
      {"alt", 0x01000023},       {"shift", 0x01000020},
  };
  // insert keeps an existing entry, so the count of 99 below also proves that no word collides
  // with a name added above.
  expected.insert(words.begin(), words.end());
  ASSERT_EQ(expected.size(), 99u);

  // Collected as a map so that the order of the table does not matter; the size check guards
  // against duplicates that emplace would swallow.
  std::map<std::string, int> table;
  for (const auto &[name, key] : Keyboard::keyNameTable())
    table.emplace(std::string(name), key);
  EXPECT_EQ(Keyboard::keyNameTable().size(), 99u);
  EXPECT_EQ(table, expected);

  for (const auto &[name, key] : expected) {
    const QString lower = QString::fromStdString(name);
    // The first form is the table's own spelling, which for "deleteForward" is not lower case.
    // That is why toLower is listed as well.
    for (const QString &form : {lower, lower.toUpper(), lower.toLower()}) {
      EXPECT_EQ(Keyboard::keyFromName(form), key) << form.toStdString();
      // A modifier word reads as a modifier, but alone it is that modifier's key: the same code.
      expectSame(Shortcut::fromString(form), Shortcut(key, kNone), form.toStdString());
    }
    // Written and read back with every modifier, each key stays itself (a modifier key loses
    // its own bit: its word at the end names the key).
    const Shortcut withAll(key, kMeta | kCtrl | kAlt | kShift);
    Shortcut expectedBack = withAll;
    // Empty for an ordinary key, whose modifiers then have to come back complete.
    if (auto own = Keyboard::modifierForKey(key))
      expectedBack.modifiers.setFlag(*own, false);
    expectSame(Shortcut::fromString(withAll.toString()), expectedBack,
               name + " as " + withAll.toString().toStdString());
  }
}

// Covers the way from key to name, then from name to key, then from modifier key to modifier bit.
TEST(ShortcutNamesTest, KeyNameAndSingleCharacters) {
  struct Case {
    int key;
    // Empty means that the key has no name; toString then writes "?" in its place.
    std::optional<QString> name;
  };
  // Names come back in lower case, so the forward delete key gives "deleteforward" although the
  // table spells it with a capital. A printable character outside the table is its own name, also
  // in lower case: 0xC9 gives "é".
  const Case cases[] = {
      {Qt::Key_A, u"a"_s},
      {Qt::Key_F24, u"f24"_s},
      {Qt::Key_Backspace, u"backspace"_s}, // of its two names
      {Qt::Key_Delete, u"deleteforward"_s},
      {Qt::Key_Return, u"return"_s},
      {Qt::Key_Enter, u"enter"_s},
      {Qt::Key_Shift, u"shift"_s},
      {Qt::Key_Meta, u"super"_s},
      {'!', u"!"_s},
      {0xC9, u"é"_s},
      {'?', u"?"_s},
      {Qt::Key_Insert, std::nullopt},
      {Qt::Key_unknown, std::nullopt},
      {Qt::Key_Space, u"space"_s},
      {0x00A0, std::nullopt}, // no-break space: white space
      {0x1F600, std::nullopt}, // beyond the basic plane
  };
  for (const Case &c : cases)
    EXPECT_EQ(Keyboard::keyName(c.key), c.name) << std::hex << c.key;

  // The small letter is 0xE9 and is upper-cased to 0xC9, so both spellings reach one key.
  EXPECT_EQ(Keyboard::keyFromName(u"é"), 0xC9);
  EXPECT_EQ(Keyboard::keyFromName(u"É"), 0xC9);
  EXPECT_EQ(Keyboard::keyFromName(u"!"), '!');
  // White space is no single-character key; the space bar is reached only by its word.
  EXPECT_EQ(Keyboard::keyFromName(u" "), std::nullopt);
  EXPECT_EQ(Keyboard::keyFromName(u""), std::nullopt);
  EXPECT_EQ(Keyboard::keyFromName(u"ab"), std::nullopt);
  EXPECT_EQ(Keyboard::keyFromName(u"f25"), std::nullopt);
  // A control character is not printable and so names no key.
  EXPECT_EQ(Keyboard::keyFromName(u"\u0007"), std::nullopt);

  EXPECT_EQ(Keyboard::modifierForKey(Qt::Key_Shift), Qt::ShiftModifier);
  EXPECT_EQ(Keyboard::modifierForKey(Qt::Key_Control), Qt::ControlModifier);
  EXPECT_EQ(Keyboard::modifierForKey(Qt::Key_Meta), Qt::MetaModifier);
  EXPECT_EQ(Keyboard::modifierForKey(Qt::Key_Alt), Qt::AltModifier);
  // AltGr is a key of its own and does not stand for Alt.
  EXPECT_EQ(Keyboard::modifierForKey(Qt::Key_AltGr), std::nullopt);
  EXPECT_EQ(Keyboard::modifierForKey(Qt::Key_A), std::nullopt);
}

TEST(ShortcutTextTest, FromString) {
  struct Case {
    QString text;
    Shortcut expected;
  };
  // A case with two values expects a valid shortcut; a third value of false marks a text that
  // could not be read to its end. In "shift+control" no key follows, so the last word moves from
  // modifier to key: the Control key with Shift only. In "foo+a" reading stops at once and the "a"
  // is never reached.
  const Case cases[] = {
      {u"control+P"_s, {Qt::Key_P, kCtrl}},
      {u"CONTROL+p"_s, {Qt::Key_P, kCtrl}},
      {u"Ctrl+P"_s, {Qt::Key_P, kCtrl}},
      {u"cmd+p"_s, {Qt::Key_P, kCtrl}},
      {u"control+shift+ARROWDOWN"_s, {Qt::Key_Down, kCtrl | kShift}},
      {u"super+alt+SPACE"_s, {Qt::Key_Space, kMeta | kAlt}},
      {u"windows+opt+command+shift+f5"_s, {Qt::Key_F5, kMeta | kAlt | kCtrl | kShift}},
      {u"shift+control+shift+x"_s, {Qt::Key_X, kCtrl | kShift}}, // a repeated modifier is one bit
      // A modifier word always reads as a modifier; at the end of a text without a key, the last
      // one becomes the key.
      {u"shift+control"_s, {Qt::Key_Control, kShift}},
      {u"control+shift"_s, {Qt::Key_Shift, kCtrl}},
      {u"shift"_s, {Qt::Key_Shift, kNone}},
      {u"alt+super"_s, {Qt::Key_Meta, kAlt}},
      {u"control+alt"_s, {Qt::Key_Alt, kCtrl}},
      // The plus key: an empty part stands for it.
      {u"control+"_s, {Qt::Key_Plus, kCtrl}},
      {u"control++"_s, {Qt::Key_Plus, kCtrl}},
      {u"++control"_s, {Qt::Key_Plus, kCtrl}},
      {u"+"_s, {Qt::Key_Plus, kNone}},
      {u"a++b"_s, {Qt::Key_Plus, kNone}}, // b is the rest of the plus key's part
      // A later key replaces an earlier one.
      {u"a+b"_s, {Qt::Key_B, kNone}},
      // One printable character is its own key, upper-cased.
      {u"é"_s, {0xC9, kNone}},
      {u"control+!"_s, {'!', kCtrl}},
      {u"?"_s, {'?', kNone}},
      {u"space"_s, {Qt::Key_Space, kNone}},
      // Backspace and forward delete under their extension API names.
      {u"deleteForward"_s, {Qt::Key_Delete, kNone}},
      {u"DELETEFORWARD"_s, {Qt::Key_Delete, kNone}},
      {u"delete"_s, {Qt::Key_Backspace, kNone}},
      {u"backspace"_s, {Qt::Key_Backspace, kNone}},
      {u"enter"_s, {Qt::Key_Enter, kNone}},
      {u"return"_s, {Qt::Key_Return, kNone}},
      // Not valid: reading stops at the unknown word, keeping what was read before it.
      {u"control+foo"_s, {Qt::Key_unknown, kCtrl, false}},
      {u"a+foo"_s, {Qt::Key_A, kNone, false}},
      {u"foo+a"_s, {Qt::Key_unknown, kNone, false}},
      {u"control+foo+shift"_s, {Qt::Key_unknown, kCtrl, false}},
      {u" "_s, {Qt::Key_unknown, kNone, false}},
      {u"control+ a"_s, {Qt::Key_unknown, kCtrl, false}},
      {u"f25"_s, {Qt::Key_unknown, kNone, false}},
      // The empty text is no shortcut at all.
      {u""_s, {}},
  };
  // Compared field by field, because the equality operator ignores validity: "a+foo" would then
  // pass as a plain A.
  for (const Case &c : cases)
    expectSame(Shortcut::fromString(c.text), c.expected, "\"" + c.text.toStdString() + "\"");
}

TEST(ShortcutTextTest, ToStringAndBack) {
  struct Case {
    Shortcut shortcut;
    QString text;
    // False where the text loses something equality looks at: the group switch bit, or a key
    // without a name.
    bool readsBackEqual = true;
  };
  // Modifiers are written in the fixed order super, control, alt, shift, followed by the key in
  // upper case. The order in which the bits are combined here has no effect.
  const Case cases[] = {
      {{Qt::Key_P, kCtrl}, u"control+P"_s},
      {{Qt::Key_Down, kCtrl | kShift}, u"control+shift+ARROWDOWN"_s},
      {{Qt::Key_Comma, kCtrl}, u"control+,"_s},
      {{Qt::Key_Space, kMeta | kAlt}, u"super+alt+SPACE"_s},
      {{Qt::Key_X, kShift | kAlt | kCtrl | kMeta}, u"super+control+alt+shift+X"_s},
      {{Qt::Key_Shift, kCtrl}, u"control+SHIFT"_s},
      {{Qt::Key_Plus, kCtrl}, u"control++"_s},
      {{'!', kCtrl}, u"control+!"_s},
      {{0xC9, kCtrl}, u"control+É"_s},
      {{Qt::Key_Return, kCtrl | kShift}, u"control+shift+RETURN"_s},
      {{Qt::Key_Backspace, kNone}, u"BACKSPACE"_s},
      {{Qt::Key_Delete, kCtrl}, u"control+DELETEFORWARD"_s},
      {{Qt::Key_F12, kAlt}, u"alt+F12"_s},
      {{Qt::Key_1, kCtrl | kKeypad}, u"control+1"_s}, // the Keypad bit is not written
      {{Qt::Key_1, kCtrl | Qt::GroupSwitchModifier}, u"control+1"_s, false},
      {{Qt::Key_Insert, kNone}, u"?"_s, false},
      {{Qt::Key_Insert, kCtrl}, u"control+?"_s, false},
      {{Qt::Key_A, kNone, false}, u"A"_s}, // validity is not looked at
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.shortcut.toString(), c.text) << describe(c.shortcut);
    if (c.readsBackEqual) {
      const Shortcut back = Shortcut::fromString(c.text);
      // Uses the equality operator and not expectSame, since the Keypad bit and validity do not
      // survive the text. The invalid A is written "A" and comes back valid, yet equal.
      EXPECT_TRUE(back == c.shortcut) << c.text.toStdString() << " read back as " << describe(back);
      EXPECT_TRUE(back.valid) << c.text.toStdString();
    }
  }
  // A key without a name is written as "?", which reads back as the question mark key.
  expectSame(Shortcut::fromString(Shortcut(Qt::Key_Insert, kNone).toString()), Shortcut('?', kNone), "?");
}

// The text may change on the way, but the shortcut must not: aliases and modifier order settle
// after one reading and writing.
TEST(ShortcutTextTest, RoundTripNormalisesModifierOrder) {
  for (const QString &text : {u"shift+alt+control+super+k"_s, u"Alt+Shift+K"_s, u"OPT+cmd+k"_s}) {
    const Shortcut read = Shortcut::fromString(text);
    // The second reading has to match the first in all fields, so writing adds and drops nothing
    // for these texts.
    expectSame(Shortcut::fromString(read.toString()), read, text.toStdString());
  }
  // Written in the order shift, alt, control, super and returned in the fixed order.
  EXPECT_EQ(Shortcut::fromString(u"shift+alt+control+super+k").toString(), u"super+control+alt+shift+K");
  EXPECT_EQ(Shortcut::fromString(u"CONTROL+p").toString(), u"control+P");
  EXPECT_EQ(Shortcut::fromString(u"cmd+p").toString(), u"control+P");
}

// The Shift key with Shift is written shift+SHIFT, which reads as the Shift key alone.
TEST(ShortcutTextTest, ModifierKeyWithItsOwnBit) {
  // Both the bit and the key are written, as "shift" and "SHIFT". Case does not tell them apart
  // when read, so both are modifier words and the last one becomes the key.
  const Shortcut shiftWithShift(Qt::Key_Shift, kShift);
  EXPECT_EQ(shiftWithShift.toString(), u"shift+SHIFT");
  const Shortcut back = Shortcut::fromString(u"shift+SHIFT");
  expectSame(back, Shortcut(Qt::Key_Shift, kNone), "shift+SHIFT");
  // Equality sees the lost Shift bit, so this shortcut is not stable through its text form.
  EXPECT_FALSE(back == shiftWithShift);
  // The two differ in validity only, which equality does not look at.
  EXPECT_TRUE(back == Shortcut(Qt::Key_Shift, kNone, false));
}

// A cleared binding is the empty shortcut: written as the empty text, read back as no shortcut.
TEST(ShortcutTextTest, EmptyShortcutRoundTripsAsNoShortcut) {
  // The default state is the unknown key, no modifiers and not valid. Reading the empty text has
  // to give exactly this.
  const Shortcut empty;
  EXPECT_EQ(empty.key, Qt::Key_unknown);
  EXPECT_EQ(empty.modifiers, kNone);
  EXPECT_FALSE(empty.valid);
  EXPECT_EQ(empty.toString(), u"");
  expectSame(Shortcut::fromString(empty.toString()), empty, "empty");
  EXPECT_TRUE(empty.tokens().isEmpty());
  EXPECT_TRUE(empty.sequenceText().isEmpty());
}

TEST(ShortcutEqualityTest, KeypadBitAndValidityAreIgnored) {
  struct Case {
    Shortcut a;
    Shortcut b;
    bool equal;
  };
  // Keypad is the only modifier bit that is ignored; group switch and Shift still make a
  // difference. Return and Enter stay different keys here, and only key-press candidates bring
  // them together.
  const Case cases[] = {
      {{Qt::Key_1, kCtrl | kKeypad}, {Qt::Key_1, kCtrl}, true},
      {{Qt::Key_1, kKeypad}, {Qt::Key_1, kNone}, true},
      {{Qt::Key_Enter, kKeypad}, {Qt::Key_Enter, kNone}, true},
      {{Qt::Key_A, kCtrl, false}, {Qt::Key_A, kCtrl, true}, true},
      {{Qt::Key_1, kCtrl | Qt::GroupSwitchModifier}, {Qt::Key_1, kCtrl}, false},
      {{Qt::Key_1, kCtrl | kShift}, {Qt::Key_1, kCtrl}, false},
      {{Qt::Key_A, kCtrl}, {Qt::Key_B, kCtrl}, false},
      {{Qt::Key_Return, kNone}, {Qt::Key_Enter, kNone}, false},
      {{}, {}, true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << describe(c.a) << " vs " << describe(c.b);
    // Tried with the sides swapped too, so ignoring a bit on one side only would fail.
    EXPECT_EQ(c.b == c.a, c.equal) << describe(c.b) << " vs " << describe(c.a);
  }
  // Registered with the meta-type system, with this equality.
  EXPECT_TRUE(QMetaType::fromType<Shortcut>().isEqualityComparable());
  // QVariant compares through the meta-type, so these differing Keypad bits are equal only if
  // Shortcut's own operator is used.
  EXPECT_EQ(QVariant::fromValue(Shortcut(Qt::Key_1, kCtrl | kKeypad)), QVariant::fromValue(Shortcut(Qt::Key_1, kCtrl)));
}

TEST(ShortcutDisplayTest, DisplayTokens) {
  const QString down(QChar(0x2193));
  struct Case {
    Shortcut shortcut;
    QList<ShortcutToken> tokens;
  };
  // Tokens follow the order Meta, Ctrl, Alt, Shift, key. A modifier key merges into its modifier's
  // place instead of being added at the end: the Alt key with Shift shows Alt first, then the
  // Shift icon. Shortcuts that are not valid show nothing, except a modifier key alone. A key
  // without a name shows "?" alone and is left out beside modifiers.
  const Case cases[] = {
      {{Qt::Key_Down, kCtrl | kShift}, {text(u"Ctrl"_s), icon(kKeyboardShift), text(down)}},
      {{Qt::Key_Space, kMeta}, {icon(kWindows11), icon(kSpaceKey)}},
      {{Qt::Key_B, kMeta | kCtrl | kAlt | kShift},
       {icon(kWindows11), text(u"Ctrl"_s), text(u"Alt"_s), icon(kKeyboardShift), text(u"B"_s)}},
      {{Qt::Key_Insert, kNone}, {text(u"?"_s)}},
      {{Qt::Key_Insert, kCtrl}, {text(u"Ctrl"_s)}},
      {{}, {}},
      {{Qt::Key_A, kCtrl, false}, {}},
      {{Qt::Key_Shift, kNone, false}, {icon(kKeyboardShift)}},
      {{Qt::Key_Shift, kCtrl}, {text(u"Ctrl"_s), icon(kKeyboardShift)}},
      {{Qt::Key_Meta, kNone}, {icon(kWindows11)}},
      {{Qt::Key_Alt, kShift}, {text(u"Alt"_s), icon(kKeyboardShift)}},
      {{Qt::Key_1, kCtrl | kKeypad}, {text(u"Ctrl"_s), text(u"1"_s)}},
      {{Qt::Key_Escape, kAlt}, {text(u"Alt"_s), text(u"Esc"_s)}},
      {{Qt::Key_Tab, kNone}, {text(u"Tab"_s)}},
      {{Qt::Key_Backspace, kNone}, {text(QString(QChar(0x232B)))}},
      {{Qt::Key_Delete, kNone}, {text(QString(QChar(0x2326)))}},
      {{Qt::Key_Return, kCtrl}, {text(u"Ctrl"_s), icon(kEnterKey)}},
      {{Qt::Key_Enter, kNone}, {icon(kEnterKey)}},
      {{Qt::Key_Home, kNone}, {text(u"Home"_s)}},
      {{Qt::Key_End, kNone}, {text(u"End"_s)}},
      {{Qt::Key_Left, kNone}, {text(QString(QChar(0x2190)))}},
      {{Qt::Key_Up, kNone}, {text(QString(QChar(0x2191)))}},
      {{Qt::Key_Right, kNone}, {text(QString(QChar(0x2192)))}},
      {{Qt::Key_PageUp, kNone}, {text(u"PgUp"_s)}},
      {{Qt::Key_PageDown, kNone}, {text(u"PgDn"_s)}},
      {{Qt::Key_F7, kNone}, {text(u"F7"_s)}},
      {{Qt::Key_Comma, kCtrl}, {text(u"Ctrl"_s), text(u","_s)}},
      {{Qt::Key_5, kNone}, {text(u"5"_s)}},
      {{0xC9, kNone}, {text(u"É"_s)}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.shortcut.displayTokens(), c.tokens)
        << describe(c.shortcut) << ": got " << describe(c.shortcut.displayTokens());
}

TEST(ShortcutDisplayTest, QmlTokensCarryIconOnlyWhenThereIsOne) {
  // The same tokens as displayTokens, turned into maps that QML can read by property name.
  const QVariantList tokens = Shortcut(Qt::Key_Down, kCtrl | kShift).tokens();
  ASSERT_EQ(tokens.size(), 3);
  const QVariantMap ctrl = tokens[0].toMap();
  EXPECT_EQ(ctrl.value(u"text"_s).toString(), u"Ctrl");
  // The entry is left out rather than set to 0, so it reads as undefined in QML.
  EXPECT_FALSE(ctrl.contains(u"icon"_s));
  const QVariantMap shift = tokens[1].toMap();
  // Needed beside the next check, because value() on an absent key also converts to an empty
  // string.
  EXPECT_TRUE(shift.contains(u"text"_s));
  EXPECT_EQ(shift.value(u"text"_s).toString(), u"");
  EXPECT_EQ(shift.value(u"icon"_s).toInt(), kKeyboardShift);
  EXPECT_EQ(tokens[2].toMap().value(u"text"_s).toString(), QString(QChar(0x2193)));

  EXPECT_TRUE(Shortcut::fromString(u"control+foo").tokens().isEmpty());
  // The exception for modifier keys holds here too: one token although the shortcut is not valid.
  EXPECT_EQ(Shortcut(Qt::Key_Shift, kNone, false).tokens().size(), 1);
}

TEST(ShortcutDisplayTest, SequenceText) {
  struct Case {
    Shortcut shortcut;
    QString text;
  };
  // The modifier-key cases take their expected text from QKeySequence itself, so they follow Qt's
  // own wording. For the Shift key with Control, the key's own bit is added first: Control and
  // Shift together with Key_Shift.
  const Case cases[] = {
      {{Qt::Key_B, kCtrl}, u"Ctrl+B"_s},
      {{Qt::Key_Down, kCtrl | kShift}, u"Ctrl+Shift+Down"_s},
      {{Qt::Key_Space, kMeta | kAlt}, u"Meta+Alt+Space"_s},
      {{Qt::Key_Comma, kCtrl}, u"Ctrl+,"_s},
      {{Qt::Key_F5, kNone}, u"F5"_s},
      {{Qt::Key_B, kCtrl, false}, u""_s},
      {{}, u""_s},
      // A modifier key alone is its modifier's text; with other modifiers, the key with them all.
      {{Qt::Key_Shift, kNone, false}, QKeySequence(Qt::SHIFT).toString(QKeySequence::PortableText)},
      {{Qt::Key_Control, kCtrl}, QKeySequence(Qt::CTRL).toString(QKeySequence::PortableText)},
      {{Qt::Key_Shift, kCtrl},
       QKeySequence(QKeyCombination(kCtrl | kShift, Qt::Key_Shift)).toString(QKeySequence::PortableText)},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.shortcut.sequenceText(), c.text) << describe(c.shortcut);
  // The comparisons above would also hold if both sides were empty, so this makes sure there is
  // text.
  EXPECT_FALSE(Shortcut(Qt::Key_Shift, kNone).sequenceText().isEmpty());
}

TEST_F(LayoutTest, CandidatesWithoutResolverAreTheKeyAsReported) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    Shortcut first;
  };
  // Enter is turned into Return even without a resolver, and its Keypad bit stays. The other keys
  // pass unchanged.
  const Case cases[] = {
      {Qt::Key_Enter, kKeypad, {Qt::Key_Return, kKeypad}},
      {Qt::Key_Return, kCtrl, {Qt::Key_Return, kCtrl}},
      {Qt::Key_Greater, kCtrl | kShift, {Qt::Key_Greater, kCtrl | kShift}},
      {Qt::Key_A, kCtrl, {Qt::Key_A, kCtrl}},
  };
  for (const Case &c : cases) {
    // The period's scan code goes with each of these keys; without a resolver it must not
    // influence the result.
    const Keyboard::ShortcutCandidates candidates = Shortcut::fromKey(c.key, c.modifiers, kScanPeriod);
    // Stops here on a wrong count, before the first candidate is read.
    ASSERT_EQ(candidates.count, 1) << std::hex << c.key;
    expectSame(candidates.shortcuts[0], c.first, "first candidate");
  }
  EXPECT_EQ(Keyboard::resolveKey(Qt::Key_Greater, kScanPeriod), Qt::Key_Greater);
}

TEST_F(LayoutTest, PrintableKeysAreLookedUpInTheLayout) {
  Keyboard::setLayoutResolver(std::make_unique<UsLayoutResolver>());

  // Qt may report either character of the key; both bindings match.
  for (int reported : {int(Qt::Key_Period), int(Qt::Key_Greater)}) {
    // Scan code 0x34 gives "." and ">", so there are two candidates with the unshifted one first,
    // whichever character was reported.
    const auto candidates = Shortcut::fromKey(reported, kCtrl | kShift, kScanPeriod);
    ASSERT_EQ(candidates.count, 2);
    expectSame(candidates.shortcuts[0], Shortcut(Qt::Key_Period, kCtrl | kShift), "unshifted");
    expectSame(candidates.shortcuts[1], Shortcut(Qt::Key_Greater, kCtrl | kShift), "shifted");
    EXPECT_TRUE(Keyboard::containsShortcut(candidates, Shortcut::fromString(u"control+shift+.")));
    EXPECT_TRUE(Keyboard::containsShortcut(candidates, Shortcut::fromString(u"control+shift+>")));
    // Both candidates keep the pressed modifiers, so a binding without Shift does not match.
    EXPECT_FALSE(Keyboard::containsShortcut(candidates, Shortcut::fromString(u"control+.")));
  }

  // A letter is the same key with and without Shift: one candidate.
  const auto letter = Shortcut::fromKey(Qt::Key_A, kCtrl, kScanA);
  EXPECT_EQ(letter.count, 1);
  expectSame(letter.shortcuts[0], Shortcut(Qt::Key_A, kCtrl), "letter");

  // Control+1 on the numeric keypad (no layout entry for its scan code) matches control+1.
  const auto keypad = Shortcut::fromKey(Qt::Key_1, kCtrl | kKeypad, 0x4F);
  EXPECT_EQ(keypad.count, 1);
  EXPECT_TRUE(Keyboard::containsShortcut(keypad, Shortcut::fromString(u"control+1")));

  // White space, named keys and Enter are never looked up.
  const auto space = Shortcut::fromKey(Qt::Key_Space, kCtrl, kScanSpace);
  EXPECT_EQ(space.count, 1);
  expectSame(space.shortcuts[0], Shortcut(Qt::Key_Space, kCtrl), "space");
  // Uses a scan code the layout does know: a lookup would give the period, so getting Return shows
  // that there was none.
  const auto enter = Shortcut::fromKey(Qt::Key_Enter, kNone, kScanPeriod);
  EXPECT_EQ(enter.count, 1);
  expectSame(enter.shortcuts[0], Shortcut(Qt::Key_Return, kNone), "enter");
  // The press has become Return while the text "enter" reads as Key_Enter, so such a binding is
  // not reached by a key press.
  EXPECT_FALSE(Keyboard::containsShortcut(enter, Shortcut::fromString(u"enter")));
  EXPECT_TRUE(Keyboard::containsShortcut(enter, Shortcut::fromString(u"return")));

  // resolveKey gives only the unshifted character of the key, not both candidates.
  EXPECT_EQ(Keyboard::resolveKey(Qt::Key_Greater, kScanPeriod), Qt::Key_Period);
  EXPECT_EQ(Keyboard::resolveKey(Qt::Key_Exclam, kScanDigit1), Qt::Key_1);
  // F5 is a named key and stays itself even with the scan code of the period.
  EXPECT_EQ(Keyboard::resolveKey(Qt::Key_F5, kScanPeriod), Qt::Key_F5);
  EXPECT_EQ(Keyboard::resolveKey(Qt::Key_Greater, 0), Qt::Key_Greater); // no entry: unchanged
}

TEST_F(LayoutTest, KeyEventsGoThroughTheSameCandidates) {
  Keyboard::setLayoutResolver(std::make_unique<UsLayoutResolver>());
  // The argument after the modifiers is the native scan code, the part the layout lookup needs.
  // Virtual key and native modifiers are left at 0.
  const QKeyEvent event(QEvent::KeyPress, Qt::Key_Greater, kCtrl | kShift, kScanPeriod, 0, 0, u">"_s);
  const auto candidates = Shortcut::fromKeyEvent(event);
  ASSERT_EQ(candidates.count, 2);
  EXPECT_EQ(candidates.shortcuts[0].key, Qt::Key_Period);
  EXPECT_EQ(candidates.shortcuts[1].key, Qt::Key_Greater);
}

// On a layout whose digit row gives symbols unshifted, Control+1 is typed with Shift and Qt
// reports "1" or "&": the binding control+shift+1 matches through the shifted candidate.
TEST_F(LayoutTest, AnotherLayoutMatchesByItsOwnCharacters) {
  Keyboard::setLayoutResolver(std::make_unique<AzertyDigitResolver>());
  // The layout gives "&" and "1" for this key, so "&" comes first although Qt reported "1".
  const auto candidates = Shortcut::fromKey(Qt::Key_1, kCtrl | kShift, kScanDigit1);
  ASSERT_EQ(candidates.count, 2);
  EXPECT_EQ(candidates.shortcuts[0].key, Qt::Key_Ampersand);
  EXPECT_TRUE(Keyboard::containsShortcut(candidates, Shortcut::fromString(u"control+shift+1")));
  EXPECT_TRUE(Keyboard::containsShortcut(candidates, Shortcut::fromString(u"control+shift+&")));
}

TEST_F(LayoutTest, InstallingAResolverDestroysThePreviousOne) {
  // Reports its own destruction through a reference, so the flag has to outlive the resolver. The
  // flag is therefore declared before the installation.
  struct Tracked : UsLayoutResolver {
    explicit Tracked(bool &destroyed) : destroyed(destroyed) {}
    ~Tracked() override { destroyed = true; }
    bool &destroyed;
  };
  bool firstDestroyed = false;
  Keyboard::setLayoutResolver(std::make_unique<Tracked>(firstDestroyed));
  EXPECT_FALSE(firstDestroyed);
  // The previous resolver is gone by the time this call returns, not only at the end of the test.
  Keyboard::setLayoutResolver(std::make_unique<AzertyDigitResolver>());
  EXPECT_TRUE(firstDestroyed);
  EXPECT_EQ(Keyboard::resolveKey(Qt::Key_1, kScanDigit1), Qt::Key_Ampersand);
  Keyboard::setLayoutResolver(nullptr);
  // With the resolver removed, the key is passed through again as reported.
  EXPECT_EQ(Keyboard::resolveKey(Qt::Key_1, kScanDigit1), Qt::Key_1);
}

TEST(NavigationSchemeTest, Directions) {
  struct Case {
    QString scheme;
    int key;
    Qt::KeyboardModifiers modifiers;
    int direction;
  };
  // Direction 0 means no match. A scheme name other than exactly "emacs" acts as the default one,
  // so "Emacs" with Control+P gives 0: the default scheme uses K, J, H and L. Keypad and group
  // switch bits are ignored, but an additional Shift prevents the match. In the emacs scheme, B
  // and F need Alt besides Control.
  const Case cases[] = {
      {u"default"_s, Qt::Key_K, kCtrl, 1},
      {u"default"_s, Qt::Key_J, kCtrl, 2},
      {u"default"_s, Qt::Key_H, kCtrl, 3},
      {u"default"_s, Qt::Key_L, kCtrl, 4},
      {u"default"_s, Qt::Key_K, kCtrl | kKeypad | Qt::GroupSwitchModifier, 1},
      {u"default"_s, Qt::Key_K, kCtrl | kShift, 0},
      {u"default"_s, Qt::Key_K, kNone, 0},
      {u"default"_s, Qt::Key_P, kCtrl, 0},
      {u"anything"_s, Qt::Key_J, kCtrl, 2},
      {u"emacs"_s, Qt::Key_P, kCtrl, 1},
      {u"emacs"_s, Qt::Key_N, kCtrl, 2},
      {u"emacs"_s, Qt::Key_B, kCtrl | kAlt, 3},
      {u"emacs"_s, Qt::Key_F, kCtrl | kAlt, 4},
      {u"emacs"_s, Qt::Key_B, kCtrl, 0},
      {u"emacs"_s, Qt::Key_K, kCtrl, 0},
      {u"Emacs"_s, Qt::Key_P, kCtrl, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Keyboard::matchNavigationScheme(c.key, c.modifiers, c.scheme), c.direction)
        << c.scheme.toStdString() << " " << std::hex << c.key << " " << c.modifiers.toInt();
}

namespace {

// Evaluates one JavaScript expression in a QML document that imports the module.
QVariant evaluate(QQmlEngine &engine, const QString &expression) {
  QQmlComponent component(&engine);
  component.setData(("import QtQml\nimport Orvanta\nQtObject { property var result: " + expression + " }").toUtf8(),
                    QUrl(u"qrc:/keyboard_test.qml"_s));
  // create() hands the object to the caller; it is destroyed on return, after the property has
  // been read into the result.
  std::unique_ptr<QObject> object(component.create());
  if (!object) {
    // Records a failure without ending the test. The empty variant returned next converts to 0 or
    // an empty string, so expectations of those values would otherwise pass for a document that
    // does not load.
    ADD_FAILURE() << expression.toStdString() << ": " << component.errorString().toStdString();
    return {};
  }
  return object->property("result");
}

} // namespace

TEST(KeyboardQmlTest, SingletonAnswers) {
  // The types have to be registered before a document imports the module. Each QML test does this
  // itself, so it can also run alone.
  registerKeyboardQmlTypes();
  QQmlEngine engine;

  // The answer is a message for the user, and empty text means accepted. A plain letter needs a
  // modifier; function keys up to F24 do not.
  EXPECT_EQ(evaluate(engine, u"Keyboard.validate(0x41, 0)"_s).toString(), u"Modifier required");
  EXPECT_EQ(evaluate(engine, u"Keyboard.validate(0x01000034, 0)"_s).toString(), u""); // F5
  EXPECT_EQ(evaluate(engine, u"Keyboard.validate(0x01000047, 0)"_s).toString(), u""); // F24
  EXPECT_EQ(evaluate(engine, u"Keyboard.validate(0x01000048, 0)"_s).toString(), u"Modifier required"); // F25
  EXPECT_EQ(evaluate(engine, u"Keyboard.validate(0x41, 0x04000000)"_s).toString(), u"");
  // With only the Keypad bit set, the digit 1 already passes as having a modifier.
  EXPECT_EQ(evaluate(engine, u"Keyboard.validate(0x31, 0x20000000)"_s).toString(), u""); // Keypad counts

  // 0x06000000 is Control, 0x04000000, together with Shift, 0x02000000.
  EXPECT_EQ(evaluate(engine, u"Keyboard.serialize(0x01000015, 0x06000000)"_s).toString(), u"control+shift+ARROWDOWN");
  EXPECT_EQ(evaluate(engine, u"Keyboard.physicalCtrlModifier"_s).toInt(), 0x04000000);
  // Meta and the space bar: one token each, with the Meta icon first.
  EXPECT_EQ(evaluate(engine, u"Keyboard.tokens(0x20, 0x10000000).length"_s).toInt(), 2);
  EXPECT_EQ(evaluate(engine, u"Keyboard.tokens(0x20, 0x10000000)[0].icon"_s).toInt(), kWindows11);
  EXPECT_EQ(evaluate(engine, u"Keyboard.tokensForString('control+B')[0].text"_s).toString(), u"Ctrl");
  EXPECT_EQ(evaluate(engine, u"Keyboard.tokensForString('control+B').length"_s).toInt(), 2);
  EXPECT_EQ(evaluate(engine, u"Keyboard.tokensForString('').length"_s).toInt(), 0);
  // An unreadable text gives no tokens at all, not even for the Control part read before the
  // unknown word.
  EXPECT_EQ(evaluate(engine, u"Keyboard.tokensForString('control+foo').length"_s).toInt(), 0);
  EXPECT_EQ(evaluate(engine, u"Keyboard.resolveKey(0x3E, 0x34)"_s).toInt(), 0x3E); // no resolver installed
  // This engine has no configuration, so the default scheme applies, where Control+J is 2.
  EXPECT_EQ(evaluate(engine, u"Keyboard.matchNavigation(0x4A, 0x04000000)"_s).toInt(), 2);
}

TEST(KeyboardQmlTest, EveryEngineHasItsOwnKeyboard) {
  registerKeyboardQmlTypes();
  // Declared outside the block so that it outlives the engine; a QPointer becomes null when its
  // object is destroyed.
  QPointer<QObject> first;
  {
    QQmlEngine engine;
    first = engine.singletonInstance<QObject *>("Orvanta", "Keyboard");
    ASSERT_NE(first, nullptr);
    QQmlEngine second;
    QObject *other = second.singletonInstance<QObject *>("Orvanta", "Keyboard");
    ASSERT_NE(other, nullptr);
    // Both engines are alive at this point, so differing addresses mean two separate objects.
    EXPECT_NE(other, first.data());
  }
  EXPECT_TRUE(first.isNull()) << "went with its engine";
}

// Each engine's navigation scheme is its window's configuration's, also after a change; an engine
// without a configuration, or whose configuration went, has the default one.
TEST(KeyboardQmlTest, NavigationFollowsTheSchemeOfItsEnginesConfiguration) {
  registerKeyboardQmlTypes();
  testsupport::TempProfile profile;
  const std::filesystem::path userFile = std::filesystem::path(profile.root().toStdString()) / "settings.json";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // manager reads it.
  std::ofstream(userFile) << R"({"keybinding": "emacs"})";
  auto manager = std::make_unique<config::Manager>(userFile);

  QQmlEngine engine;
  // Gets no configuration, to show that the scheme of one engine does not reach another.
  QQmlEngine plain;
  ConfigBridge bridge(*manager, false);
  // The configuration is tied to its engine before the first expression is evaluated there.
  qmlSingletonInstances().insert(&engine, &bridge);
  EXPECT_EQ(evaluate(engine, u"Keyboard.matchNavigation(0x50, 0x04000000)"_s).toInt(), 1); // Control+P
  // 0x0C000000 is Control with Alt, which the emacs scheme requires for F.
  EXPECT_EQ(evaluate(engine, u"Keyboard.matchNavigation(0x46, 0x0C000000)"_s).toInt(), 4); // Control+Alt+F
  EXPECT_EQ(evaluate(engine, u"Keyboard.matchNavigation(0x4A, 0x04000000)"_s).toInt(), 0); // Control+J
  EXPECT_EQ(evaluate(plain, u"Keyboard.matchNavigation(0x4A, 0x04000000)"_s).toInt(), 2);

  std::ofstream(userFile, std::ios::trunc) << R"({"keybinding": "default"})";
  // The new scheme has to apply right after the reload, in an engine whose Keyboard is already in
  // use: Control+J goes from 0 to 2.
  manager->reload();
  EXPECT_EQ(evaluate(engine, u"Keyboard.matchNavigation(0x4A, 0x04000000)"_s).toInt(), 2);
  // Back to emacs before the configuration goes. Under the default scheme the answer would be 2
  // before and after, and the last check would show nothing.
  std::ofstream(userFile, std::ios::trunc) << R"({"keybinding": "emacs"})";
  manager->reload();
  ASSERT_EQ(evaluate(engine, u"Keyboard.matchNavigation(0x4A, 0x04000000)"_s).toInt(), 0);
  // Destroys the configuration while the bridge and the engine are still alive, so the lookup has
  // to notice this and fall back to the default scheme.
  manager.reset();
  EXPECT_EQ(evaluate(engine, u"Keyboard.matchNavigation(0x4A, 0x04000000)"_s).toInt(), 2);
}
