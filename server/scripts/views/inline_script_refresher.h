// Keeps the rows of inline script commands fresh while the launcher shows them. An inline script
// runs in the background the first time its row is drawn in the root list while the window shows
// the root view, and, when its header gives a refresh time, again each time that much has passed
// while its row is still shown; its first output line becomes the row's subtitle.
//
// Whether a row is still shown is the list's to say: when a refresh is due (and whenever the
// window opens or the root view comes back) the refresher marks the due scripts' rows stale
// (RootItemManager::rowsStale), and the rows the list still draws read their texts again, which
// reports them through rowShown. A row scrolled away or filtered out reports nothing, and its
// script waits until it is drawn again.
//
// A script never runs twice at once, never more often than kMinRefresh, and not at all when it
// needs an argument. A failed run leaves the stored output (and the subtitle) as it was; it is
// logged every time and shown as a toast only when the run before it did not fail as well.
//
// GUI thread only.
#pragma once

#include "server/scripts/script_command_file.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <unordered_map>

class ApplicationContext;

class InlineScriptRefresher : public QObject {
  Q_OBJECT

public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // A shorter refresh time counts as this, so that a script is not run over and over.
  static constexpr std::chrono::seconds kMinRefresh{10};

  explicit InlineScriptRefresher(QObject *parent = nullptr);

  // For tests: the time the refresher goes by (the steady clock by default).
  void setClock(Clock clock) { m_clock = std::move(clock); }
  // The timer of the next refresh check, for tests that fire it rather than wait for it.
  QTimer *refreshTimer() { return &m_timer; }

  // The root list drew the script's row, whose id (EntrypointId text) is `rowId`. Runs the script
  // soon (never from inside the list's own call) when it is an inline script that is due and the
  // launcher shows the root view.
  void rowShown(const ScriptCommandFilePtr &file, const QString &rowId, ApplicationContext *context);

  // Whether a run of the script is going on now.
  bool isRunning(const QString &scriptId) const;

private:
  struct Script {
    ScriptCommandFilePtr file;
    QString rowId;
    std::optional<std::chrono::steady_clock::time_point> lastRun; // started; none before the first
    bool running = false;
    bool queued = false;
    bool lastFailed = false;
  };

  std::chrono::steady_clock::time_point now() const { return m_clock(); }
  // Follows the window and the view stack of `context`, once.
  void watch(ApplicationContext *context);
  bool showsRoot() const;
  bool isDue(const Script &script) const;
  static std::optional<std::chrono::seconds> refreshOf(const ScriptCommandFile &file);
  void runQueued();
  void run(Script &script);
  void finished(const QString &id, bool success, const QString &line);
  // Marks the rows of the due scripts stale, so that those still drawn report themselves.
  void askRowsOfDueScripts();
  // Sets the timer to the next refresh time of a script that has one.
  void scheduleNext();

  Clock m_clock;
  ApplicationContext *m_context = nullptr;
  std::unordered_map<QString, Script> m_scripts; // by script id
  QTimer m_timer;
  bool m_runScheduled = false;
};
