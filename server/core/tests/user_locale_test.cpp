#include "server/core/user_locale.h"

#include "win32/simulated_desktop.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class UserLocaleTest : public testing::Test {
protected:
  void TearDown() override { win32sim::SimulatedDesktop::instance().reset(); }
};

TEST_F(UserLocaleTest, FollowsTheSessionsRegionalFormat) {
  auto &desktop = win32sim::SimulatedDesktop::instance();
  EXPECT_EQ(core::userDefaultLocaleName(), "en-US");
  desktop.setUserLocaleName("de-DE");
  EXPECT_EQ(core::userDefaultLocaleName(), "de-DE");
  // The longest name the buffer takes, and a failing call, which gives no name.
  desktop.setUserLocaleName(std::string(LOCALE_NAME_MAX_LENGTH - 1, 'x'));
  EXPECT_EQ(core::userDefaultLocaleName(), std::string(LOCALE_NAME_MAX_LENGTH - 1, 'x'));
  desktop.setUserLocaleName("");
  EXPECT_EQ(core::userDefaultLocaleName(), "");
  desktop.reset();
  EXPECT_EQ(core::userDefaultLocaleName(), "en-US");
}

TEST_F(UserLocaleTest, TooSmallABufferFails) {
  win32sim::SimulatedDesktop::instance().setUserLocaleName("fr-FR");
  WCHAR buffer[5] = {};
  EXPECT_EQ(GetUserDefaultLocaleName(buffer, 5), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  WCHAR fits[6] = {};
  EXPECT_EQ(GetUserDefaultLocaleName(fits, 6), 6);
  EXPECT_EQ(std::u16string(fits), u"fr-FR");
}

} // namespace
