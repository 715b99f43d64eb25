/*
 * Keeps the installed notices in one function-local static shared pointer, which the setter
 * replaces and the getter copies out.
 */
#include "server/root/root_notices.h"

#include <utility>

namespace {

std::shared_ptr<AbstractRootNotices> &installedNotices() {
  static std::shared_ptr<AbstractRootNotices> notices;
  return notices;
}

} // namespace

void setRootNotices(std::shared_ptr<AbstractRootNotices> notices) { installedNotices() = std::move(notices); }

core::HookGuard scopedRootNotices(std::shared_ptr<AbstractRootNotices> notices) {
  setRootNotices(std::move(notices));
  // The guard leaves null behind, whatever was installed before it or since.
  return core::HookGuard([] { setRootNotices(nullptr); });
}

std::shared_ptr<AbstractRootNotices> rootNotices() { return installedNotices(); }
