#include "server/app/terminate_handler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

// Throws from a thread's body, so the exception escapes and the runtime terminates.
template <typename Exception> void throwUncaught(Exception e) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  installTerminateHandler();
  std::thread([e] { throw e; }).join();
}

TEST(TerminateHandlerDeathTest, NamesAStandardException) {
  EXPECT_DEATH(throwUncaught(std::runtime_error("disk on fire")), "FATAL uncaught exception: disk on fire\n");
}

TEST(TerminateHandlerDeathTest, ReportsOtherThrownValues) {
  EXPECT_DEATH(throwUncaught(42), "FATAL uncaught non-std exception\n");
}

} // namespace
