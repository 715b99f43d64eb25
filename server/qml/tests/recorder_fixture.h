// "recorderFixture" in the QML tests: the world of the shortcut recorders and the onboarding
// window. It can install a global shortcut service over a scripted backend (which feeds key
// events as the Windows hook does, refuses shortcuts and switches support) together with the
// configured bindings, and take it away again; keybinds and the theme follow the configuration as
// the server's start-up wires them; and it shows a real onboarding controller with its own engine.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class ConfigGlobalShortcuts;
class LauncherFixture;
class OnboardingWindow;
class QQmlEngine;
class ShortcutRecorderPanelView;
namespace testsupport {
class TestGlobalShortcutBackend;
}

class RecorderFixture : public QObject {
  Q_OBJECT

public:
  RecorderFixture(LauncherFixture &launcher, QQmlEngine *engine);
  ~RecorderFixture() override;

  // A service over a started, available backend, with the configured bindings applied.
  Q_INVOKABLE void installService();
  Q_INVOKABLE void removeService();
  Q_INVOKABLE bool hasService() const;
  Q_INVOKABLE void setAvailable(bool available);
  Q_INVOKABLE void refuse(const QString &shortcutText, const QString &error);
  // A key event as the hook reports it in capture mode.
  Q_INVOKABLE void captureKey(int key, int modifiers, bool down);
  // The backend's calls since the last clearCalls(), and the ids it holds now.
  Q_INVOKABLE QStringList calls() const;
  Q_INVOKABLE void clearCalls();
  Q_INVOKABLE QStringList registeredIds() const;
  Q_INVOKABLE bool capturing() const;

  // The panel object behind "Set Global Shortcut", owned by the fixture; what it handed to its
  // owner ("" for a removal) and how often it asked to close the action panel.
  Q_INVOKABLE QObject *createPanelView(const QString &shortcutId, const QString &currentShortcut);
  Q_INVOKABLE QStringList panelChanges() const { return m_panelChanges; }
  Q_INVOKABLE int panelCloseRequests() const { return m_panelCloses; }

  // The onboarding controller, made and shown on first use; its window.
  Q_INVOKABLE QObject *showOnboarding();
  Q_INVOKABLE QObject *onboardingController() const;
  Q_INVOKABLE void dropOnboarding();
  // Emits `activated` of the onboarding window's dropdown `objectName` with the item {id,
  // displayName}, as a choice in its list does; the item is made in the window's own engine.
  Q_INVOKABLE bool activateOnboardingItem(const QString &objectName, const QString &id);
  // A key press and release delivered to the onboarding window.
  Q_INVOKABLE void onboardingKey(int key);
  // The state file's text; empty when there is none. removeOnboardingState() deletes it.
  Q_INVOKABLE QString onboardingState() const;
  Q_INVOKABLE void removeOnboardingState();
  Q_INVOKABLE bool saveOnboardingScreenshot(const QString &path) const;
  // The active system colour scheme of the test, "light" or "dark".
  Q_INVOKABLE QString colorScheme() const;

private:
  LauncherFixture &m_launcher;
  testsupport::TestGlobalShortcutBackend *m_backend = nullptr;
  std::unique_ptr<ConfigGlobalShortcuts> m_configShortcuts;
  std::unique_ptr<OnboardingWindow> m_onboarding;
  std::unique_ptr<ShortcutRecorderPanelView> m_panel;
  QStringList m_panelChanges;
  int m_panelCloses = 0;
};
