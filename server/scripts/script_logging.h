// The log category of the script commands, "orvanta.scripts".
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcScripts)
