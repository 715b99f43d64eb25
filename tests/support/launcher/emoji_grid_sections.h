// The emoji catalogue as grid sections, one per group, laid out as the emoji picker lays it out
// (8 square columns, the emoji in the middle 70 % of its cell, its name as the tool tip), for the
// grid view's tests and benchmarks. The catalogue is constant, so the sections never change.
#pragma once

#include "server/views/grid_source.h"

#include <memory>
#include <vector>

namespace testsupport {

// Sections for the first `groups` groups of the catalogue, in catalogue order; -1 for all.
std::vector<std::unique_ptr<GridSource>> emojiGridSections(int groups = -1);

} // namespace testsupport
