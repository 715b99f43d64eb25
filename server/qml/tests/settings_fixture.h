// "settingsFixture" in the QML tests: real settings objects over the launcher fixture's profile.
// prepare() fills the root search with a few providers (built-in groups, one with a command and
// an AI tool, an extension imported from the Raycast store) and enters one settings object as
// the test engine's "Settings" singleton; open() makes and shows a settings window of its own,
// in its own engine, as the settings controller does, and lets it go when it closes.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <memory>

class LauncherFixture;
class QQmlEngine;
class QQuickWindow;
class QTemporaryDir;
class SettingsWindow;
namespace testsupport {
class FakeAppDatabase;
}

class SettingsFixture : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject *opened READ opened NOTIFY openedChanged)
  Q_PROPERTY(int closes READ closes NOTIFY openedChanged)

public:
  SettingsFixture(LauncherFixture &launcher, QQmlEngine *engine);
  ~SettingsFixture() override;

  // Before prepare(): adds "field-notes", a provider with every section of its settings page
  // (description, preferences, commands with and without preferences, two AI tools), and
  // "bare-shelf", one with nothing to configure.
  Q_INVOKABLE void addPageProviders() { m_pageProviders = true; }
  // Before prepare(): the prepared object's own hidden window shows no pages, so it takes no
  // jumps and the pages a test makes are the only ones. Not for tests that open() a window.
  Q_INVOKABLE void withoutOwnPages() { m_withoutOwnPages = true; }
  // Once per test file, before anything reads "Settings".
  Q_INVOKABLE QObject *prepare();
  // The window of the opened settings object: the open one brought to the front, else a new one.
  Q_INVOKABLE QObject *open();
  QObject *opened() const;
  int closes() const { return m_closes; }

  // The value at a dotted key of the user's settings.json; undefined when absent.
  Q_INVOKABLE QVariant storedValue(const QString &dottedKey) const;
  // The addresses the settings asked the system to open, in order.
  Q_INVOKABLE QStringList openedTargets() const;
  Q_INVOKABLE QString bugReportUrl() const;

signals:
  void openedChanged();

private:
  void prepareWorld();

  LauncherFixture &m_launcher;
  QPointer<QQmlEngine> m_engine;
  std::unique_ptr<SettingsWindow> m_settings;
  QPointer<SettingsWindow> m_opened;
  testsupport::FakeAppDatabase *m_apps = nullptr;
  int m_closes = 0;
  bool m_pageProviders = false;
  bool m_withoutOwnPages = false;
  std::unique_ptr<QTemporaryDir> m_bareWindowDir;
};
