// What the person is told about their settings files. The start's own load runs before anyone
// listens, so a file that does not read then becomes an alert once the launcher is up (the
// window shows for it), naming the file, the line and column and the fault, with a button that
// opens the file. A file that stops reading while the server runs, and a change that could not
// be saved, become failure toasts with the same reason.
#pragma once

#include <QObject>
#include <QString>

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
};

class ConfigNotices : public QObject {
  Q_OBJECT

public:
  // A toast about a settings file stays long enough to be read after the window is opened.
  static constexpr int kToastDurationMs = 10000;

  // Any of the three may be null; what needs it is then left out.
  ConfigNotices(config::Manager &config, ToastService *toasts, NavigationController *navigation,
                AppService *apps, QObject *parent = nullptr);

  // The start's failure, when its load failed: an alert. Called once the launcher window exists.
  void announceStartFailure();

private:
  config::Manager &m_config;
  ToastService *m_toasts;
  NavigationController *m_navigation;
  AppService *m_apps;
};
