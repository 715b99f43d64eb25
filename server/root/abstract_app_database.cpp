#include "server/root/abstract_app_database.h"

AbstractAppDatabase::~AbstractAppDatabase() = default;
