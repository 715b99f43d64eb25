// The QML types of the script output and font demo views' hosts, which only commands make.
#pragma once

void registerScriptViewQmlTypes();
