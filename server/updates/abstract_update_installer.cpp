#include "server/updates/abstract_update_installer.h"
