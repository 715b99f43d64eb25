// "calcHistory" in the QML tests: the calculation history view over a real calculator service (the
// engine backend current, its history in the main database of the test profile), opened through
// the "calculator" extension's command on the launcher of "launcherFixture".
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>

class CalculatorExtension;
class LauncherFixture;
namespace testsupport {
struct ProfileMainDatabase;
}

class CalcHistoryFixture : public QObject {
  Q_OBJECT

public:
  CalcHistoryFixture(LauncherFixture &launcher, QObject *parent);
  ~CalcHistoryFixture() override;

  // Replaces the history by these rows, each a map with "question", "answer", "type" (0 or 1),
  // "daysAgo" and "pinned" (true), and starts the service anew over them.
  Q_INVOKABLE void setHistory(const QVariantList &rows);
  // The "history" command's view, pushed and announced; null when the command is missing.
  Q_INVOKABLE QObject *open();
  // Runs the action titled `action` of the current view's row titled `row`, as its panel would.
  Q_INVOKABLE bool run(const QString &row, const QString &action);
  // The title of the toast shown, empty for none.
  Q_INVOKABLE QString toast() const;

private:
  LauncherFixture &m_launcher;
  std::unique_ptr<testsupport::ProfileMainDatabase> m_database;
  std::shared_ptr<CalculatorExtension> m_extension;
};
