// Where Orvanta's programs and files are, computed the same way by the server and by
// every client program. Nothing here keeps state.
#pragma once

namespace core {

// Switches the C runtime to UTF-8, so narrow strings convert to paths as UTF-8.
// Called first thing by each program's entry; the result is informational only.
const char *setUtf8Locale();

} // namespace core
