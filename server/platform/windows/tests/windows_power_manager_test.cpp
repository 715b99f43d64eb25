/*
 * Checks which power actions WindowsPowerManager offers and what it asks of Windows when they run,
 * then how platform roles become chassis names. Tests set capabilities, privileges or failures on
 * the shared SimulatedMachine, call the manager, and compare the calls the machine recorded. Those
 * records must start empty, so the desktop is reset around each fixture test.
 */
#include "server/platform/windows/windows_power_manager.h"

#include "win32/simulated_desktop.h"
#include "win32/system_services.h"

#include <gtest/gtest.h>

namespace {

using win32sim::ExitWindowsCall;
using win32sim::SimulatedMachine;
using win32sim::SuspendCall;

class WindowsPowerManagerTest : public ::testing::Test {
protected:
  WindowsPowerManagerTest() { win32sim::SimulatedDesktop::instance().reset(); }
  ~WindowsPowerManagerTest() override { win32sim::SimulatedDesktop::instance().reset(); }

  static SimulatedMachine &machine() { return SimulatedMachine::instance(); }

  WindowsPowerManager m_power;
};

TEST_F(WindowsPowerManagerTest, CapabilitiesFollowThePowerCapabilities) {
  struct Case {
    SYSTEM_POWER_CAPABILITIES capabilities;
    bool sleep;
    bool hibernate;
  };
  // Starts from an all-zero structure, so a case names just the flags it is about and everything
  // else counts as absent.
  auto with = [](auto fill) {
    SYSTEM_POWER_CAPABILITIES capabilities{};
    fill(capabilities);
    return capabilities;
  };
  // Sleep needs any one of S1, S2, S3 or AoAc. Hibernation needs S4 and the hibernation file
  // together, so either alone gives false. The last case has S3 and both hibernation flags and
  // therefore offers both.
  const std::vector<Case> cases = {
      {with([](auto &) {}), false, false},
      // Hibernation turned off: S4 without the hibernation file.
      {with([](auto &c) { c.SystemS4 = 1; }), false, false},
      {with([](auto &c) { c.SystemS4 = c.HiberFilePresent = 1; }), false, true},
      {with([](auto &c) { c.HiberFilePresent = 1; }), false, false},
      // Modern standby alone.
      {with([](auto &c) { c.AoAc = 1; }), true, false},
      {with([](auto &c) { c.SystemS1 = 1; }), true, false},
      {with([](auto &c) { c.SystemS2 = 1; }), true, false},
      {with([](auto &c) { c.SystemS3 = c.SystemS4 = c.HiberFilePresent = 1; }), true, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Changed under the same manager object, so the answers must come from the current
    // capabilities and not from ones read at construction.
    machine().powerCapabilities = cases[i].capabilities;
    EXPECT_EQ(m_power.canSleep(), cases[i].sleep) << "case " << i;
    EXPECT_EQ(m_power.canHibernate(), cases[i].hibernate) << "case " << i;
  }
  EXPECT_TRUE(m_power.canPowerOff());
  EXPECT_TRUE(m_power.canReboot());
  EXPECT_TRUE(m_power.canLock());
  EXPECT_TRUE(m_power.canLogOut());
}

TEST_F(WindowsPowerManagerTest, PowerOffAndRebootEnableTheShutdownPrivilegeFirst) {
  EXPECT_TRUE(m_power.powerOff());
  // Looked at between the two calls, so it must be powerOff() that enabled the privilege.
  EXPECT_TRUE(machine().shutdownPrivilegeEnabled);
  EXPECT_TRUE(m_power.reboot());
  EXPECT_EQ(machine().exitWindowsCalls,
            (std::vector<ExitWindowsCall>{{EWX_POWEROFF | EWX_FORCEIFHUNG, SHTDN_REASON_FLAG_PLANNED},
                                          {EWX_REBOOT | EWX_FORCEIFHUNG, SHTDN_REASON_FLAG_PLANNED}}));
}

TEST_F(WindowsPowerManagerTest, WithoutTheShutdownPrivilegeOnlyLogOutRuns) {
  // The account does not hold the privilege at all, so it cannot be enabled. Power off and reboot
  // must then give up before the exit call, while logging out needs no privilege and still goes
  // through.
  machine().shutdownPrivilegeAssigned = false;

  EXPECT_FALSE(m_power.powerOff());
  EXPECT_FALSE(m_power.reboot());
  EXPECT_TRUE(machine().exitWindowsCalls.empty());

  EXPECT_TRUE(m_power.logOut());
  EXPECT_EQ(machine().exitWindowsCalls,
            (std::vector<ExitWindowsCall>{{EWX_LOGOFF | EWX_FORCEIFHUNG, SHTDN_REASON_FLAG_PLANNED}}));
}

TEST_F(WindowsPowerManagerTest, SleepHibernateAndLockCallThePlatform) {
  EXPECT_TRUE(m_power.sleep());
  EXPECT_TRUE(m_power.hibernate());
  EXPECT_TRUE(m_power.lock());
  // The first flag asks for hibernation, as in SetSuspendState, and is all that tells the two
  // calls apart.
  EXPECT_EQ(machine().suspendCalls, (std::vector<SuspendCall>{{false, false, false}, {true, false, false}}));
  EXPECT_EQ(machine().lockCount, 1u);

  // A refusal by the platform has to reach the caller as false.
  machine().suspendSucceeds = false;
  EXPECT_FALSE(m_power.sleep());
  EXPECT_FALSE(m_power.hibernate());
}

TEST_F(WindowsPowerManagerTest, TheSessionRestartIsRefusedAndSuspendSleeps) {
  // canSuspend() goes by the sleep states: false with no flag set, true once S3 is there.
  machine().powerCapabilities = SYSTEM_POWER_CAPABILITIES{};
  EXPECT_FALSE(m_power.canSuspend());
  machine().powerCapabilities.SystemS3 = 1;
  EXPECT_TRUE(m_power.canSuspend());
  EXPECT_FALSE(m_power.canSoftReboot());

  // Checked before suspend() runs, since that adds a record of its own and the lists could no
  // longer be expected empty.
  EXPECT_FALSE(m_power.softReboot());
  EXPECT_TRUE(machine().exitWindowsCalls.empty());
  EXPECT_TRUE(machine().suspendCalls.empty());

  EXPECT_TRUE(m_power.suspend());
  // The same record that sleep() leaves, so suspending is plain sleep and not hibernation.
  EXPECT_EQ(machine().suspendCalls, (std::vector<SuspendCall>{{false, false, false}}));
  EXPECT_EQ(m_power.backendId(), QStringLiteral("windows"));
}

TEST(WindowsChassisTypeTest, PlatformRolesNameTheChassis) {
  // Several roles share a name: workstations count as desktops and slates as laptops. A role that
  // is unspecified gives "unknown", whereas known roles without a name of their own give "other".
  const std::vector<std::pair<POWER_PLATFORM_ROLE, QString>> cases = {
      {PlatformRoleUnspecified, QStringLiteral("unknown")}, {PlatformRoleDesktop, QStringLiteral("desktop")},
      {PlatformRoleWorkstation, QStringLiteral("desktop")}, {PlatformRoleMobile, QStringLiteral("laptop")},
      {PlatformRoleSlate, QStringLiteral("laptop")},        {PlatformRoleEnterpriseServer, QStringLiteral("other")},
      {PlatformRoleAppliancePC, QStringLiteral("other")},
  };
  for (const auto &[role, text] : cases) {
    // Set anew for each row, which works only as long as chassisType() asks for the role at each
    // call and does not keep the first answer.
    SimulatedMachine::instance().platformRole = role;
    EXPECT_EQ(chassisType(), text) << int(role);
  }
  // There is no fixture here to do it, and the last role would otherwise stay set for later tests.
  win32sim::SimulatedDesktop::instance().reset();
}

} // namespace
