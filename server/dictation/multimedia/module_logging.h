// The audio module's log category. The module takes nothing from the program that loads it, the
// recorder's category neither: the same name, a category of its own.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAudioModule)
