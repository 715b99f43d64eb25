// The dictation views' types as QML sees them: made in C++, read by their components.
#pragma once

void registerDictationViewsQmlTypes();
