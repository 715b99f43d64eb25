#include "server/desktop/abstract_app_runtime.h"

AbstractAppRuntime::~AbstractAppRuntime() = default;
