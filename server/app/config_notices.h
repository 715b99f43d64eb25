// What the person is told about their settings files: an alert over the launcher that names the
// file, the line and column and the fault in words, whole, with a button that opens the file. The
// start's own load runs before anyone listens, so a file that does not read then is announced
// once the launcher is up (the window shows for it). A file that stops reading while the server
// runs, and a change that could not be saved, are announced at once when the launcher shows, or
// else the next time it opens, however soon after the change (the show looks at the file itself,
// before its watch may have told): the person is not interrupted while editing the file elsewhere,
// and a file that reads again by then is not announced at all; an alert about a file that does
// not read closes once it reads again.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class AlertWidget;
class AppService;
class NavigationController;
class ToastService;

namespace config {
class Manager;
struct LoadFailure;
} // namespace config

// The alert's and toasts' texts, for tests and the QML-free callers.
struct ConfigNoticeTexts {
  static QString loadFailedTitle();
  // The alert's message: where and what, then what it means until the file is fixed.
  static QString startMessage(const config::LoadFailure &failure);
  // The same for a file that stopped reading while the server ran: its settings stay in force.
  static QString reloadMessage(const config::LoadFailure &failure);
  static QString changeRefusedTitle();
};

class ConfigNotices : public QObject {
  Q_OBJECT

public:
  // A toast about a settings change stays long enough to be read after the window is opened.
  static constexpr int kToastDurationMs = 10000;

  // Any of the three may be null; what needs it is then left out.
  ConfigNotices(config::Manager &config, ToastService *toasts, NavigationController *navigation,
                AppService *apps, QObject *parent = nullptr);

  // The start's failure, when its load failed: an alert. Called once the launcher window exists.
  void announceStartFailure();

private:
  enum class Pending { None, LoadFailure, Refusal };

  // Shows the alert now when the launcher shows, else when it next opens.
  void announce(Pending kind);
  AlertWidget *showAlert(const QString &title, const QString &message);

  config::Manager &m_config;
  ToastService *m_toasts;
  NavigationController *m_navigation;
  AppService *m_apps;
  Pending m_pending = Pending::None;
  QString m_refusal; // the reason of the last refused change
  QPointer<AlertWidget> m_loadAlert; // the alert about a file that does not read, while it shows
};
