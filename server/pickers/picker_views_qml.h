// The QML type of the font demo view's host, which only its command makes.
#pragma once

void registerPickerViewQmlTypes();
