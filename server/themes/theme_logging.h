// The log category of the theme code, "orvanta.themes".
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcThemes)
