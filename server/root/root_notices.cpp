#include "server/root/root_notices.h"

#include <utility>

namespace {

std::shared_ptr<AbstractRootNotices> &installedNotices() {
  static std::shared_ptr<AbstractRootNotices> notices;
  return notices;
}

} // namespace

void setRootNotices(std::shared_ptr<AbstractRootNotices> notices) { installedNotices() = std::move(notices); }

std::shared_ptr<AbstractRootNotices> rootNotices() { return installedNotices(); }
