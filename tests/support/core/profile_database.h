// The main database "orvanta.db" of the current profile (a testsupport::TempProfile), made the
// way the server's start-up makes it: its key derived from the master key in the credential
// store of the test's keyring session (tests/support/with-keyring), encrypted, migrated; or
// plain, as with "encrypt_sensitive_data" off.
#pragma once

#include "server/core/database_keys.h"
#include "server/core/main_database.h"

#include <filesystem>

namespace testsupport {

struct ProfileMainDatabase {
  std::filesystem::path path;
  core::DatabaseKeys keys;
  core::MainDatabase database;
};

// Creates the data folder when missing. The holder is empty when the file could not be opened.
ProfileMainDatabase openProfileMainDatabase(bool encrypt = true);

} // namespace testsupport
