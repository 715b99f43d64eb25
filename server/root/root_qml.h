// The root search's types that QML meets: the alias form, and the application selector that forms
// hand out as a property.
#pragma once

void registerRootQmlTypes();
