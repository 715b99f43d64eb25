// The root search's types that QML meets: the alias form, the application selector that forms
// hand out as a property, and the "LinkOpener" singleton.
#pragma once

void registerRootQmlTypes();
