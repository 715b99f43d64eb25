// The QML type of the script output view's host, which only commands make.
#pragma once

void registerScriptViewQmlTypes();
