// Registration of the deep-link URL schemes for the current user, so that the shell opens links
// such as "orvanta://open" with orvanta-url-handler, which forwards them to this server.
//
// Runs at every start right after the single-instance check, so that the keys always name the
// executables of the installation that is running. "orvanta" is always written; "raycast" and
// "com.raycast" are taken over only when no program claims them yet or the claimant is an
// orvanta-url-handler (a moved installation): another program's handler is left alone.
// Write failures are not detected; start-up goes on either way. Nothing is ever removed.
#pragma once

#include <QStringView>

#include <string_view>

namespace urlschemes {

inline constexpr std::string_view kHandlerName = "orvanta-url-handler";

// Writes the three schemes' keys below HKEY_CURRENT_USER\Software\Classes, or only logs
// "url-scheme: orvanta-url-handler binary not found, skipping registration".
void registerUrlSchemes();

// Whether a shell open command ("<program>" args, or program args) starts an orvanta-url-handler.
bool commandNamesUrlHandler(QStringView command);

} // namespace urlschemes
