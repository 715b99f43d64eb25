// The deep link that opens one root item: "orvanta://launch/<provider>/<item>". Both ids are
// percent-encoded as path segments, so ids holding spaces, "/", "%", "#", "?" or backslashes (paths
// of applications, for example) still give one well-formed link that routes back to the same id;
// ids made only of letters, digits and "-._~:@!$&'()*,;=" come out unchanged.
#pragma once

#include "server/core/entrypoint_id.h"

#include <QString>

QString rootItemDeeplink(const EntrypointId &id);
