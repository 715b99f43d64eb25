// The log category of snippets, "orvanta.snippets".
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSnippets)
