// The layout resolver over the stand-in's US English and French layouts.
#include "server/platform/windows/windows_layout_resolver.h"

#include "win32/keyboard_layout.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Keys as Qt names them natively on Linux: the X server's keycode, the PC scan code plus 8.
constexpr quint32 kXkb = 8;
constexpr quint32 kDigitOne = 0x02 + kXkb;
constexpr quint32 kLetterQ = 0x10 + kXkb; // Q on US English, A on French keyboards
constexpr quint32 kRightOfP = 0x1A + kXkb;

struct ResolverCase {
  const char *name;
  win32sim::KeyboardLayout layout;
  quint32 scanCode;
  std::optional<int> unshifted;
  std::optional<int> shifted;
};

class LayoutResolverTest : public testing::TestWithParam<ResolverCase> {
protected:
  ~LayoutResolverTest() override { win32sim::setKeyboardLayout(win32sim::KeyboardLayout::UsEnglish); }
};

TEST_P(LayoutResolverTest, Resolves) {
  const ResolverCase &row = GetParam();
  win32sim::setKeyboardLayout(row.layout);
  // The Qt key plays no part: only the physical key counts.
  const Keyboard::LayoutKeys keys = Keyboard::WindowsLayoutResolver().resolve(Qt::Key_unknown, row.scanCode);
  EXPECT_EQ(keys.unshifted, row.unshifted);
  EXPECT_EQ(keys.shifted, row.shifted);
}

using win32sim::KeyboardLayout;

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutResolverTest,
    testing::Values(ResolverCase{"FrenchDigitOneIsAmpersandAndOneShifted", KeyboardLayout::French, kDigitOne, 0x26,
                                 0x31},
                    ResolverCase{"UsDigitOneIsOneAndExclamationShifted", KeyboardLayout::UsEnglish, kDigitOne, 0x31,
                                 0x21},
                    ResolverCase{"LettersComeUpperCasedEitherWay", KeyboardLayout::French, kLetterQ, 'A', 'A'},
                    ResolverCase{"ADeadKeyHasNoCharacter", KeyboardLayout::French, kRightOfP, std::nullopt, std::nullopt},
                    ResolverCase{"AKeyTheLayoutLacksHasNone", KeyboardLayout::UsEnglish, kRightOfP, std::nullopt,
                                 std::nullopt},
                    ResolverCase{"ScanCodeZeroHasNeither", KeyboardLayout::French, 0, std::nullopt, std::nullopt},
                    // The home row's K and J are 45 and 44 to the X server, which are the PC scan
                    // codes of X and Z: read without the offset, Ctrl+K would match Ctrl+X.
                    ResolverCase{"KIsKNotX", KeyboardLayout::UsEnglish, 0x25 + kXkb, 'K', 'K'},
                    ResolverCase{"JIsJNotZ", KeyboardLayout::UsEnglish, 0x24 + kXkb, 'J', 'J'},
                    ResolverCase{"XIsX", KeyboardLayout::UsEnglish, 0x2D + kXkb, 'X', 'X'},
                    ResolverCase{"CodesBelowTheOffsetHaveNeither", KeyboardLayout::UsEnglish, 0x05, std::nullopt,
                                 std::nullopt},
                    ResolverCase{"CodesPastTheMainBlockHaveNeither", KeyboardLayout::UsEnglish, 0x10 + 0x80 + kXkb,
                                 std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<ResolverCase> &info) { return std::string(info.param.name); });

// Installed as the process's resolver, Ctrl+1 typed on a French keyboard matches both the
// ampersand it types and the digit it types with Shift.
TEST(WindowsLayoutResolver, ShortcutsTypedOnAFrenchKeyboardOfferBothCharacters) {
  win32sim::setKeyboardLayout(win32sim::KeyboardLayout::French);
  Keyboard::setLayoutResolver(std::make_unique<Keyboard::WindowsLayoutResolver>());
  const Keyboard::ShortcutCandidates candidates =
      Keyboard::Shortcut::fromKey(Qt::Key_Ampersand, Qt::ControlModifier, kDigitOne);
  Keyboard::setLayoutResolver(nullptr);
  win32sim::setKeyboardLayout(win32sim::KeyboardLayout::UsEnglish);
  ASSERT_EQ(candidates.count, 2);
  EXPECT_EQ(candidates.shortcuts[0], Keyboard::Shortcut(Qt::Key_Ampersand, Qt::ControlModifier));
  EXPECT_EQ(candidates.shortcuts[1], Keyboard::Shortcut(Qt::Key_1, Qt::ControlModifier));
}

} // namespace
