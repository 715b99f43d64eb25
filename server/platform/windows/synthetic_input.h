// The mark on keyboard input that the program injects itself (the Win mask key, the selection
// copy, snippet expansion), in the extra-information field of each record. The program's own
// keyboard hooks pass marked events on without acting on them, so they never react to what the
// program typed. The paste keystroke and the empty input before a foreground change carry none.
#pragma once

#include <cstdint>

namespace win {

// "ORVN"; ordinary input carries 0, and drivers' own values never look like this.
inline constexpr std::uintptr_t kSyntheticInputMarker = 0x4F52564E;

} // namespace win
