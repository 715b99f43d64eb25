// The user's regional-format locale name, as Windows reports it ("de-DE"). The calculator engine
// takes this name as an input; asking Windows is the server's job.
#pragma once

#include <string>

namespace core {

// Asked anew on every call, so a change of the regional setting shows at once. Empty when the
// system gives no name. Locale names are ASCII; each UTF-16 unit keeps its low byte.
std::string userDefaultLocaleName();

} // namespace core
