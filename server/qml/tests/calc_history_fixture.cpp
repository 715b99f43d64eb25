/*
 * Runs the calculation history command for QML tests over a database that the fixture fills
 * itself. setHistory() comes first: it writes the rows with SQL, starts a calculator service on
 * them and makes the extension whose commands open() searches. open() launches "history" on the
 * navigation controller and returns its view host; run() and toast() then work on the view and
 * toast that are current at that moment. The fixture owns the database while the registry owns the
 * service reading it, so the service has to be removed first.
 */
#include "server/qml/tests/calc_history_fixture.h"

#include "server/calculator/calculator_service.h"
#include "server/calculator/views/calc_history_view_host.h"
#include "server/calculator/views/calculator_extension.h"
#include "server/commands/abstract_cmd.h"
#include "server/core/database.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/qml/tests/launcher_fixture.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/launcher/headless_launcher.h"

#include <QDateTime>
#include <QJSEngine>
#include <QUuid>

CalcHistoryFixture::CalcHistoryFixture(LauncherFixture &launcher, QObject *parent) : QObject(parent), m_launcher(launcher) {}

// The service goes before the database it reads.
CalcHistoryFixture::~CalcHistoryFixture() {
  // Without a database setHistory() never ran, and the registry's calculator is not this fixture's
  // to remove.
  if (m_database)
    m_launcher.launcher().services().setCalculator(std::unique_ptr<CalculatorService>());
}

void CalcHistoryFixture::setHistory(const QVariantList &rows) {
  ServiceRegistry &registry = m_launcher.launcher().services();
  // The old service goes before its table is rewritten, so it can't act on rows that are being
  // replaced.
  registry.setCalculator(std::unique_ptr<CalculatorService>());
  // Opened on the first call and reused later, when only the table is emptied.
  if (!m_database)
    m_database = std::make_unique<testsupport::ProfileMainDatabase>(testsupport::openProfileMainDatabase(false));
  sqlite3 *connection = m_database->database.connection();
  if (!connection)
    return;
  static_cast<void>(db::exec(connection, "DELETE FROM calculator_history"));
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  for (const QVariant &each : rows) {
    const QVariantMap row = each.toMap();
    const db::Statement insert = db::prepare(
        connection, "INSERT INTO calculator_history (id, type_hint, question, answer, created_at, pinned_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!insert)
      return;
    const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
    const QByteArray question = row.value("question").toString().toUtf8();
    const QByteArray answer = row.value("answer").toString().toUtf8();
    // Fractions of a day work: 0.5 puts the row 43200 seconds back. A missing "daysAgo" counts as
    // 0, which is now.
    const qint64 created = now - qint64(row.value("daysAgo").toDouble() * 86400);
    sqlite3_bind_text(insert.get(), 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(insert.get(), 2, row.value("type").toInt());
    sqlite3_bind_text(insert.get(), 3, question.constData(), int(question.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.get(), 4, answer.constData(), int(answer.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert.get(), 5, created);
    // A parameter that is never bound is NULL in SQLite, so an unpinned row gets no pinning time.
    if (row.value("pinned").toBool())
      sqlite3_bind_int64(insert.get(), 6, now);
    sqlite3_step(insert.get());
  }
  // No rates are fetched here.
  qputenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH", "1");
  // Built only once the rows are in place. The variable is set just around the construction and
  // the choice of backend, so it doesn't leak into later tests.
  registry.setCalculator(std::make_unique<CalculatorService>(&m_database->database));
  registry.calculator()->setBackend(QStringLiteral("tallix"));
  qunsetenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH");
  // The extension is given the service's pointer, so each new service needs a new extension.
  m_extension = std::make_shared<CalculatorExtension>(registry.calculator());
}

QObject *CalcHistoryFixture::open() {
  if (!m_extension)
    return nullptr;
  std::shared_ptr<AbstractCmd> history;
  for (const auto &command : m_extension->commands())
    if (command->commandId() == QStringLiteral("history"))
      history = command;
  if (!history)
    return nullptr;
  m_launcher.ensureRoot();
  NavigationController &nav = m_launcher.launcher().nav();
  nav.launchCommand(history, {});
  auto *host = qobject_cast<ViewHostBase *>(nav.currentView());
  if (!host)
    return nullptr;
  // The navigation controller owns it; handed to QML it would become the collector's.
  QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
  host->pushed();
  return host;
}

bool CalcHistoryFixture::run(const QString &row, const QString &action) {
  NavigationController &nav = m_launcher.launcher().nav();
  auto *host = qobject_cast<CalcHistoryViewHost *>(nav.currentView());
  if (!host)
    return false;
  // Rows are flat, and itemAtRow() turns each into a section and an item, returning false for a
  // row without an item. The first row with the title decides: if its panel lacks the action,
  // later rows of the same title are not tried.
  SectionListModel *model = host->listModel();
  for (int index = 0; index < model->rowCount(); ++index) {
    int section = -1;
    int item = -1;
    if (!model->itemAtRow(index, section, item) || model->sources()[std::size_t(section)]->itemTitle(item) != row)
      continue;
    const std::unique_ptr<ActionPanelState> panel = model->sources()[std::size_t(section)]->actionPanel(item);
    if (!panel)
      return false;
    for (const auto &each : panel->sections())
      for (const auto &candidate : each->actions())
        if (candidate->title() == action) {
          // `candidate` belongs to `panel`, which therefore has to stay alive until the action has
          // run.
          nav.executeAction(candidate.get());
          return true;
        }
    return false;
  }
  return false;
}

QString CalcHistoryFixture::toast() const {
  const Toast *shown = m_launcher.launcher().services().toastService()->current();
  return shown ? shown->title() : QString();
}
