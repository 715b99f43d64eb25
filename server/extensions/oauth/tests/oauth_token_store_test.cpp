// The token store over a real main database in a private profile, once encrypted with its key in
// the test's keyring session and once plain (encryption turned off): each row of the table is a
// sequence of calls, then the table's rows as they are stored and the signals in order. Failures:
// a read-only connection and a database without the table.
#include "server/extensions/oauth/oauth_token_store.h"

#include "server/core/database.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using OAuth::TokenSet;
using OAuth::TokenStore;
using testsupport::LogCapture;

namespace {

// Runs the token store against a real SQLite database and compares what it returns, stores and
// announces. The fixture's bool parameter turns encryption on or off, so every TEST_P runs once
// each way. The fixture gathers both signals in one list and ties the store's clock to `now`,
// which makes updated_at predictable. The table of cases shares one store and clears rows, signals
// and clock before each case. The failure tests build another store, on a read-only connection or
// a database without the table, and check that it emits nothing and logs no token. Each case
// begins at kStart.
constexpr std::int64_t kStart = 1'700'000'000;

class TokenStoreTest : public testing::TestWithParam<bool> {
public:
  TokenStoreTest() : m_opened(testsupport::openProfileMainDatabase(GetParam())) {}

  void SetUp() override {
    // Checked here and not in the constructor, because the ASSERT macros return from the function
    // and a constructor does not allow that.
    ASSERT_TRUE(m_opened.database) << m_opened.database.error();
    // Makes sure the two runs really differ: a key when the parameter is true, none when it is
    // false.
    ASSERT_EQ(m_opened.keys.dbKey.has_value(), GetParam());
    // The lambda reads `now` at every call, so a test moves the store's time by changing the
    // member.
    store = std::make_unique<TokenStore>(connection(), [this] { return now; });
    // Both signals go to the same list, which keeps the order between updates and removals and not
    // just their numbers.
    QObject::connect(store.get(), &TokenStore::setUpdated,
                     [this](const QString &id) { announced.push_back("updated " + id.toStdString()); });
    QObject::connect(store.get(), &TokenStore::setRemoved,
                     [this](const QString &id) { announced.push_back("removed " + id.toStdString()); });
  }

  sqlite3 *connection() const { return m_opened.database.connection(); }
  const testsupport::ProfileMainDatabase &opened() const { return m_opened; }

  // Every stored row as "extension|provider|access|refresh|id|scope|expires|updated", NULL as "-",
  // in key order.
  std::vector<std::string> rows() const {
    // Reads the table with its own SQL and not through the store, so a mistake the store made both
    // in writing and in reading would still show.
    const db::Statement statement =
        db::prepare(connection(), "SELECT extension_id, provider_id, access_token, refresh_token, id_token, scope, "
                                  "expires_in, updated_at FROM oauth_token_set ORDER BY extension_id, provider_id");
    EXPECT_TRUE(statement);
    std::vector<std::string> result;
    // A failed EXPECT does not end the function, so the loop tests the statement itself before
    // stepping it.
    while (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
      std::string row;
      for (int column = 0; column < 8; ++column) {
        if (column > 0)
          row += '|';
        // SQLite converts the integer columns to text, so 3600 reads as "3600", and returns a null
        // pointer for NULL. The text is valid until the next step, hence the copy into the row at
        // once.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), column));
        // Keeps NULL apart from an empty text: a set without a provider gives
        // "ext||t1|-|-|-|-|1700000000", where the provider is empty and the other missing values
        // are NULL.
        row += text ? text : "-";
      }
      result.push_back(row);
    }
    return result;
  }

  void clear() {
    // Deletes with SQL because removeTokenSet() would emit signals. The list of signals and the
    // clock are reset as well, since a case may have changed both.
    ASSERT_TRUE(db::exec(connection(), "DELETE FROM oauth_token_set;").has_value());
    announced.clear();
    now = kStart;
  }

  testsupport::TempProfile profile;
  std::unique_ptr<TokenStore> store;
  std::vector<std::string> announced;
  std::int64_t now = kStart;

private:
  // Declared after profile, so the temporary profile is in place before the database is opened.
  testsupport::ProfileMainDatabase m_opened;
};

// The zero in updatedAt never equals the store's clock here, so a store that kept the caller's
// time would be noticed.
TokenSet set(const char *extension, const char *access, std::optional<QString> provider = {}) {
  return TokenSet{.extensionId = QString::fromUtf8(extension),
                  .accessToken = QString::fromUtf8(access),
                  .providerId = std::move(provider),
                  .refreshToken = std::nullopt,
                  .idToken = std::nullopt,
                  .scope = std::nullopt,
                  .expiresIn = std::nullopt,
                  .updatedAt = 0};
}

// Fills every optional field, so that a later write by set() has something to clear.
TokenSet fullSet(const char *extension, const char *access, std::optional<QString> provider = {}) {
  TokenSet full = set(extension, access, std::move(provider));
  full.refreshToken = u"refresh"_s;
  full.idToken = u"identity"_s;
  full.scope = u"read write"_s;
  full.expiresIn = 3600;
  return full;
}

TEST_P(TokenStoreTest, CallsGiveTheseRowsAndSignals) {
  const std::string at = std::to_string(kStart);
  const std::string later = std::to_string(kStart + 60);
  struct Case {
    const char *name;
    // Takes the fixture as an argument, so the lambdas capture nothing and still reach the store
    // and its clock.
    std::function<void(TokenStoreTest &)> calls; // may check what the calls return
    std::vector<std::string> rows;
    std::vector<std::string> announced;
  };
  const Case cases[] = {
      {"a set without a provider reads back without one",
       [](TokenStoreTest &t) {
         EXPECT_TRUE(t.store->setTokenSet(set("ext", "t1")));
         const std::optional<TokenSet> read = t.store->getTokenSet(u"ext"_s);
         ASSERT_TRUE(read);
         // The provider reads back as nullopt although the table holds an empty text, as the
         // expected row of this case shows: the store translates in both directions.
         EXPECT_EQ(*read, (TokenSet{.extensionId = u"ext"_s, .accessToken = u"t1"_s, .providerId = std::nullopt,
                                    .refreshToken = std::nullopt, .idToken = std::nullopt, .scope = std::nullopt,
                                    .expiresIn = std::nullopt, .updatedAt = kStart}));
         EXPECT_TRUE(t.store->getTokenSet(u"ext"_s, u""_s)) << "the empty provider id is the same set";
         // Asking for a provider does not fall back to the set without one; the next case checks
         // the opposite direction.
         EXPECT_FALSE(t.store->getTokenSet(u"ext"_s, u"a"_s));
         const std::vector<TokenSet> listed = t.store->listTokenSets();
         ASSERT_EQ(listed.size(), 1u);
         EXPECT_EQ(listed[0].providerId, std::nullopt);
       },
       {"ext||t1|-|-|-|-|" + at},
       {"updated ext"}},
      {"providers a and b are kept apart; removing one leaves the other",
       [](TokenStoreTest &t) {
         EXPECT_TRUE(t.store->setTokenSet(set("ext", "ta", u"a"_s)));
         EXPECT_TRUE(t.store->setTokenSet(fullSet("ext", "tb", u"b"_s)));
         EXPECT_EQ(t.store->getTokenSet(u"ext"_s, u"a"_s)->accessToken, u"ta"_s);
         EXPECT_EQ(t.store->getTokenSet(u"ext"_s, u"b"_s)->accessToken, u"tb"_s);
         EXPECT_FALSE(t.store->getTokenSet(u"ext"_s)) << "no set without a provider";
         // Extension and provider together form the key, so b's row survives. The signal carries
         // the extension alone, hence "removed ext" with no word of which provider.
         EXPECT_TRUE(t.store->removeTokenSet(u"ext"_s, u"a"_s));
         EXPECT_FALSE(t.store->getTokenSet(u"ext"_s, u"a"_s));
       },
       {"ext|b|tb|refresh|identity|read write|3600|" + at},
       {"updated ext", "updated ext", "removed ext"}},
      {"a later set without a refresh token clears the stored one",
       [](TokenStoreTest &t) {
         EXPECT_TRUE(t.store->setTokenSet(fullSet("ext", "t1")));
         // The second write replaces the whole row. If it merged into the old one, "refresh" and
         // 3600 would still be there.
         EXPECT_TRUE(t.store->setTokenSet(set("ext", "t2")));
         const std::optional<TokenSet> read = t.store->getTokenSet(u"ext"_s);
         ASSERT_TRUE(read);
         EXPECT_EQ(read->refreshToken, std::nullopt);
         EXPECT_EQ(read->expiresIn, std::nullopt);
       },
       {"ext||t2|-|-|-|-|" + at},
       {"updated ext", "updated ext"}},
      {"updated_at is the store's time, not the caller's",
       [](TokenStoreTest &t) {
         TokenSet stale = set("ext", "t1");
         stale.updatedAt = 5;
         EXPECT_TRUE(t.store->setTokenSet(stale));
         t.now += 60;
         // The caller's two times lie on either side of the clock, 5 far before it and kStart +
         // 9999 after it, so taking the older or the newer one would fail too. The result kStart +
         // 60 also shows that an update stamps the row again.
         stale.updatedAt = kStart + 9999;
         EXPECT_TRUE(t.store->setTokenSet(stale));
         EXPECT_EQ(t.store->getTokenSet(u"ext"_s)->updatedAt, kStart + 60);
       },
       {"ext||t1|-|-|-|-|" + later},
       {"updated ext", "updated ext"}},
      {"removing a set that does not exist succeeds and says so",
       [](TokenStoreTest &t) {
         EXPECT_TRUE(t.store->setTokenSet(set("kept", "t1")));
         EXPECT_TRUE(t.store->removeTokenSet(u"ghost"_s));
         // The extension exists but this provider does not: the row stays, and yet true is
         // returned and "removed kept" is announced. Listeners can't take the signal as proof that
         // a row is gone.
         EXPECT_TRUE(t.store->removeTokenSet(u"kept"_s, u"other"_s));
       },
       {"kept||t1|-|-|-|-|" + at},
       {"updated kept", "removed ghost", "removed kept"}},
      {"an unknown extension has no set; an empty table lists none",
       [](TokenStoreTest &t) {
         EXPECT_FALSE(t.store->getTokenSet(u"nobody"_s));
         EXPECT_TRUE(t.store->listTokenSets().empty());
       },
       {},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    // An ASSERT that fails inside the lambda leaves the lambda alone, so the rows and signals are
    // still compared and the next case still runs.
    c.calls(*this);
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(announced, c.announced);
  }
}

// The sets are in the clear exactly when the user turned the database encryption off.
TEST_P(TokenStoreTest, TokensAreProtectedByTheDatabaseEncryptionAlone) {
  ASSERT_TRUE(store->setTokenSet(set("ext", "plain-access-token-8f3a")));
  std::string bytes = testsupport::readFile(opened().path);
  // In write-ahead mode a fresh row may be in the -wal file alone until a checkpoint, so the main
  // file by itself could miss it.
  if (const std::filesystem::path wal = opened().path.string() + "-wal"; std::filesystem::exists(wal))
    bytes += testsupport::readFile(wal);
  // With the parameter true the token must not be found, with false it must be. The plain run
  // thereby proves that the search would find a token lying in the clear.
  EXPECT_EQ(bytes.find("plain-access-token-8f3a") != std::string::npos, !GetParam());
}

// A connection that cannot write: the calls report it, the stored row stays, nothing is emitted,
// and the log names the extension and the database's error but no token.
TEST_P(TokenStoreTest, AFailedWriteLeavesTheRowAndSaysNothingElse) {
  ASSERT_TRUE(store->setTokenSet(fullSet("ext", "secret-one")));
  const std::vector<std::string> before = rows();

  sqlite3 *raw = nullptr;
  // A second connection to the same file, so the fixture's own connection can still show
  // afterwards what is stored.
  ASSERT_EQ(sqlite3_open_v2(opened().path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr),
            SQLITE_OK);
  // Wrapped straight after the successful open, so a check that fails further down still closes
  // the connection.
  const db::Connection readOnly(raw);
  // An encrypted file can't be read until its key is applied, so this comes before the store makes
  // its first call.
  if (opened().keys.dbKey)
    ASSERT_TRUE(db::applyKey(readOnly.get(), *opened().keys.dbKey).has_value());
  TokenStore blocked(readOnly.get());
  std::vector<std::string> blockedSignals;
  QObject::connect(&blocked, &TokenStore::setUpdated, [&](const QString &) { blockedSignals.push_back("updated"); });
  QObject::connect(&blocked, &TokenStore::setRemoved, [&](const QString &) { blockedSignals.push_back("removed"); });

  LogCapture log;
  EXPECT_EQ(blocked.getTokenSet(u"ext"_s)->accessToken, u"secret-one"_s) << "reading still works";
  EXPECT_FALSE(blocked.setTokenSet(set("ext", "secret-two")));
  EXPECT_FALSE(blocked.removeTokenSet(u"ext"_s));
  EXPECT_TRUE(blockedSignals.empty());
  EXPECT_EQ(rows(), before);

  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_TRUE(warnings[0].starts_with("Failed to setTokenSet for extension ext ")) << warnings[0];
  // The word comes from SQLite's own error text, which shows that the cause of the failure is
  // passed on.
  EXPECT_NE(warnings[0].find("readonly"), std::string::npos) << warnings[0];
  EXPECT_EQ(warnings[1], "Failed to delete token set with id ext");
  // Goes through lines of every level, not just warnings. Both tokens contain "secret", so one
  // search catches the stored one and the rejected one.
  for (const testsupport::LogLine &line : log.lines)
    EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
}

// The names replace the default indexes, so a failure shows which of the two databases it
// concerns.
INSTANTIATE_TEST_SUITE_P(MainDatabase, TokenStoreTest, testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Keyed" : "Unkeyed"; });

// A connection without the table: nothing is read or written, and the statements are logged by
// their text, which names parameters, never values.
TEST(TokenStoreWithoutTable, ReadsNothingAndWritesNothing) {
  auto opened = db::open(":memory:");
  ASSERT_TRUE(opened.has_value()) << opened.error();
  TokenStore store(opened->get());
  int emitted = 0;
  QObject::connect(&store, &TokenStore::setUpdated, [&] { ++emitted; });
  QObject::connect(&store, &TokenStore::setRemoved, [&] { ++emitted; });

  LogCapture log;
  EXPECT_FALSE(store.getTokenSet(u"ext"_s));
  EXPECT_TRUE(store.listTokenSets().empty());
  EXPECT_FALSE(store.setTokenSet(set("ext", "secret-three")));
  EXPECT_FALSE(store.removeTokenSet(u"ext"_s));
  EXPECT_EQ(emitted, 0);
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  // Four calls, each failing at its one statement: reading, listing, writing and removing.
  EXPECT_EQ(std::ranges::count_if(warnings, [](const std::string &w) { return w.starts_with("db::prepare failed"); }),
            4);
  EXPECT_TRUE(std::ranges::any_of(warnings, [](const std::string &w) {
    return w.find(":access_token") != std::string::npos;
  })) << "the statement shows its parameter names";
  for (const testsupport::LogLine &line : log.lines)
    EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
}

} // namespace
