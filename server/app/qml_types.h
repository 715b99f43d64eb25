// Every type and singleton the launcher's QML reaches, registered once before the first window
// loads.
#pragma once

void registerQmlSingletons();
