// Test tool: opens the databases of a profile the way the server's start-up does (keys,
// conversion, main database with its migrations), with a few extra steps for tests.
//   orvanta_open_databases encrypt|plain [--store-key-size N] [--insert TEXT] [--count]
#include "server/core/crypto.h"
#include "server/core/database_keys.h"
#include "server/core/directories.h"
#include "server/core/logging.h"
#include "server/core/main_database.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <qt6keychain/keychain.h>

#include <cstdio>

namespace {

// Puts size bytes of 'k' under the master key's name, so a test can have the key setup in main
// meet an entry of a chosen length. It blocks until the keychain job ends, and a failed job ends
// the program through qFatal.
void storeEntryOfSize(int size) {
  QKeychain::WritePasswordJob job(QString::fromLatin1(core::kKeychainService));
  // The job lives on the stack, while QKeychain jobs delete themselves after finishing by default;
  // that would delete memory the heap never gave out.
  job.setAutoDelete(false);
  job.setKey(QString::fromLatin1(core::kMasterKeyName));
  job.setBinaryData(QByteArray(size, 'k'));
  // The job reports back through the event loop, so main creates the QCoreApplication before any
  // option is handled. Connecting before start() means the finish cannot be missed.
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
  if (job.error())
    qFatal("cannot store test key: %s", qPrintable(job.errorString()));
}

} // namespace

int main(int argc, char **argv) {
  core::installLogHandler();
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty() || (args[0] != "encrypt" && args[0] != "plain")) {
    std::fputs("usage: orvanta_open_databases encrypt|plain [--store-key-size N] [--insert TEXT] [--count]\n", stderr);
    return 2;
  }
  const bool encrypt = args.takeFirst() == "encrypt";
  QString insert;
  bool count = false;
  // --store-key-size acts at once, so its entry is in place before the keys are set up. --insert
  // and --count are just noted here; they need the open database, and the insert runs first so
  // that the count includes its row.
  while (!args.isEmpty()) {
    const QString option = args.takeFirst();
    if (option == "--store-key-size")
      storeEntryOfSize(args.takeFirst().toInt());
    else if (option == "--insert")
      insert = args.takeFirst();
    else if (option == "--count")
      count = true;
  }

  core::createUserDirectories();
  const auto keys = core::setupDatabaseKeys(encrypt, {core::dataDir() / "orvanta.db", core::dataDir() / "clipboard.db"});
  const core::MainDatabase database = core::openMainDatabase(core::dataDir() / "orvanta.db", keys);
  if (!database)
    return 3;
  if (!insert.isEmpty()) {
    auto statement = db::prepare(database.connection(),
                                 "INSERT INTO calculator_history (id, type_hint, question, answer, created_at) "
                                 "VALUES (hex(randomblob(8)), 0, ?1, '?', unixepoch())");
    // The bind passes a null destructor, which tells SQLite not to copy the text, so these bytes
    // must stay alive and unchanged until the step has run.
    const QByteArray question = insert.toUtf8();
    if (!statement || sqlite3_bind_text(statement.get(), 1, question.constData(), int(question.size()), nullptr) ||
        sqlite3_step(statement.get()) != SQLITE_DONE)
      qFatal("insert: %s", db::errorMessage(database.connection()).c_str());
  }
  if (count) {
    auto statement = db::prepare(database.connection(), "SELECT count(*) FROM calculator_history");
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
      return 4;
    std::printf("%d\n", sqlite3_column_int(statement.get(), 0));
  }
  return 0;
}
