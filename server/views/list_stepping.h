// Stepping a keyboard selection through a flattened list of sections: row by row, section by
// section, and which row to scroll to. The QML list models all offer these three helpers with one
// rule; the models describe their rows, these functions walk them. Stepping past either end wraps
// only while the configuration's wrap_navigation is on, read at every step (navigationWraps()) from
// the configuration the start-up hands over.
//
// Rows are described by a callable `rowAt(i)` giving a StepRow for 0 <= i < count. A section's
// rows are contiguous. GUI thread only (navigationWraps() reads the configuration).
#pragma once

#include "server/core/hook_guard.h"

#include <algorithm>

namespace config {
class Manager;
}

struct StepRow {
  bool selectable = false; // an item the selection may rest on
  bool header = false;     // a section title row
  int section = -1;        // -1: belongs to no section (a divider)
};

// The configuration's wrap_navigation; false while none is handed over, or once it is gone.
bool navigationWraps();
// Steps follow `config` until the guard goes, then the configuration handed over before.
core::HookGuard scopedNavigationConfig(const config::Manager &config);

namespace stepping {

// The first selectable row reached by stepping `direction` from `from`, at most `count` steps;
// `from` when the walk stops at an end (without wrapping) or meets no selectable row.
template <typename RowAt> int nextSelectableIndex(int count, const RowAt &rowAt, int from, int direction, bool wrap) {
  if (count <= 0)
    return from;
  int position = from;
  for (int step = 0; step < count; ++step) {
    position += direction;
    if (position < 0) {
      if (!wrap)
        return from;
      position = count - 1;
    } else if (position >= count) {
      if (!wrap)
        return from;
      position = 0;
    }
    if (rowAt(position).selectable)
      return position;
  }
  return from;
}

// Forward: the first selectable row below `from` of another section. Backward: the first item of
// the current section when `from` lies below it, else the first item of the previous section.
template <typename RowAt> int nextSectionIndex(int count, const RowAt &rowAt, int from, int direction, bool wrap) {
  if (count <= 0)
    return from;
  const int current = from >= 0 && from < count ? rowAt(from).section : -1;
  const auto firstOfSection = [&](int section) {
    for (int i = 0; i < count; ++i)
      if (rowAt(i).selectable && rowAt(i).section == section)
        return i;
    return -1;
  };

  if (direction > 0) {
    for (int i = std::max(from + 1, 0); i < count; ++i)
      if (rowAt(i).selectable && rowAt(i).section != current)
        return i;
    return wrap ? nextSelectableIndex(count, rowAt, -1, 1, true) : from;
  }

  // Up through the current section's items; headers and dividers are passed over, an item of
  // another section ends the walk and names the previous section.
  int first = -1;
  int previous = -1;
  for (int i = std::min(from, count) - 1; i >= 0; --i) {
    const StepRow row = rowAt(i);
    if (!row.selectable)
      continue;
    if (row.section != current || current < 0) {
      previous = row.section;
      break;
    }
    first = i;
  }
  if (first >= 0)
    return first;
  if (previous >= 0)
    return firstOfSection(previous);
  if (!wrap)
    return from;
  for (int i = count - 1; i >= 0; --i)
    if (rowAt(i).selectable)
      return firstOfSection(rowAt(i).section);
  return from;
}

// The row above `index` when moving up onto an item right below a section header, so that the
// header scrolls into view with it; else `index`.
template <typename RowAt> int scrollTargetIndex(int count, const RowAt &rowAt, int index, int direction) {
  if (direction < 0 && index > 0 && index < count && rowAt(index - 1).header)
    return index - 1;
  return index;
}

} // namespace stepping
