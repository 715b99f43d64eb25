// The HUD's notice timer on a clock the test advances by hand.
#pragma once

#include "server/launcher/hud/hud_bridge.h"

#include <optional>
#include <vector>

namespace testsupport {

class ManualHudTimer : public AbstractHudTimer {
public:
  void start(int intervalMs) override {
    deadline = now + intervalMs;
    starts.push_back(intervalMs);
  }
  void stop() override { deadline.reset(); }

  // Fires the timeout when the deadline is reached.
  void advance(int ms) {
    now += ms;
    if (deadline && *deadline <= now) {
      deadline.reset();
      timeout();
    }
  }

  int now = 0;
  std::optional<int> deadline;
  std::vector<int> starts; // the interval of every start
};

} // namespace testsupport
