// The first-run window's native side, the QML singleton "Onboarding" of its own engine. The
// start-up asks isRequired() (a glance at "onboarding.json" in the state folder) and, when the
// window is due, show(); only then are the engine's singletons registered, the general settings
// model and the permissions object made and the window component loaded. The window's last step
// calls finish(), which records completion once; closing the window any other way records
// nothing, so it comes back at the next start.
//
// "onboarding.json" is one compact object, {"version":1,"completedAt":"2026-01-31T09:15:00Z"},
// replaced whole when written; a file that cannot be read as such counts as not completed.
//
// GUI thread only.
#pragma once

#include "server/desktop/platform_permissions.h"
#include "server/settings/general_settings_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QString>
#include <QUrl>

#include <filesystem>

class ApplicationContext;
class ConfigBridge;

class OnboardingWindow : public QObject {
  Q_OBJECT
  Q_PROPERTY(GeneralSettingsModel *generalModel READ generalModel CONSTANT)
  Q_PROPERTY(bool loginItemEnabled READ loginItemEnabled WRITE setLoginItemEnabled NOTIFY loginItemEnabledChanged)
  Q_PROPERTY(bool loginItemSupported READ loginItemSupported CONSTANT)
  Q_PROPERTY(MacosPermissionService *permissions READ permissions CONSTANT)
  // The pages the window's buttons open.
  Q_PROPERTY(QString repositoryUrl READ repositoryUrl CONSTANT)
  Q_PROPERTY(QString sponsorUrl READ sponsorUrl CONSTANT)
  Q_PROPERTY(QString shortcutHelpUrl READ shortcutHelpUrl CONSTANT)

public:
  // The onboarding version this program completes.
  static constexpr int kCurrentVersion = 1;

  // The module's "OnboardingWindow".
  static QUrl defaultComponentUrl();

  // Makes the empty engine; nothing is loaded yet.
  explicit OnboardingWindow(ApplicationContext *context, QObject *parent = nullptr);
  // With another window component, for tests.
  OnboardingWindow(ApplicationContext *context, QUrl component, QObject *parent = nullptr);
  ~OnboardingWindow() override;

  // "onboarding.json" in the state folder.
  static std::filesystem::path stateFilePath();
  // The completed version the file records; 0 for a missing, unreadable or malformed file.
  static int readStoredVersion();
  static bool isRequired() { return readStoredVersion() < kCurrentVersion; }

  // Loads (once), then shows, raises and activates the window when the component made one.
  void show();

  Q_INVOKABLE void finish();
  Q_INVOKABLE void openUrl(const QString &url);

  GeneralSettingsModel *generalModel() const { return m_generalModel; }
  // Windows starts the launcher at login through its own installer: never switched here.
  bool loginItemEnabled() const { return false; }
  void setLoginItemEnabled(bool) {}
  bool loginItemSupported() const { return false; }
  MacosPermissionService *permissions() const { return m_permissions; }
  static QString repositoryUrl();
  static QString sponsorUrl();
  // The documentation's answer on binding a key that opens the launcher.
  static QString shortcutHelpUrl();

  // Null until loaded, and when the component made no window.
  QQuickWindow *window() const { return m_window; }
  QQmlApplicationEngine &engine() { return m_engine; }

signals:
  void loginItemEnabledChanged();

private:
  void ensureLoaded();
  void markCompleted();

  ApplicationContext *m_context;
  QUrl m_component;
  QQmlApplicationEngine m_engine;
  ConfigBridge *m_configBridge = nullptr;
  GeneralSettingsModel *m_generalModel = nullptr;
  MacosPermissionService *m_permissions = nullptr;
  QPointer<QQuickWindow> m_window;
  bool m_loaded = false;
  bool m_completed = false;
};
