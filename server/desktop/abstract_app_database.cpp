#include "server/desktop/abstract_app_database.h"

AbstractAppDatabase::~AbstractAppDatabase() = default;
