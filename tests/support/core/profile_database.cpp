/*
 * Creates the data folder first, because the database file lives in it, then sets up the keys that
 * opening the database needs.
 */
#include "tests/support/core/profile_database.h"

#include "server/core/directories.h"

namespace testsupport {

ProfileMainDatabase openProfileMainDatabase(bool encrypt) {
  ProfileMainDatabase opened;
  std::filesystem::create_directories(core::dataDir());
  opened.path = core::dataDir() / "orvanta.db";
  opened.keys = core::setupDatabaseKeys(encrypt, {opened.path});
  opened.database = core::openMainDatabase(opened.path, opened.keys);
  return opened;
}

} // namespace testsupport
