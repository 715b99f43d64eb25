// The settings window's native side, the QML singleton "Settings" of its own engine. It owns the
// engine, the window the engine loads, the models of the pages, and where the window is: a page
// key ("general", "appearance", "keybindings", "advanced", "about", or a root provider's id for
// that provider's page) with a subpage path inside it, a back and a forward history, and two
// pending targets (a command, an AI tool) that the extension page consumes after a jump.
//
// The settings controller makes the object on first use and drops it when the window closes, so
// every opening starts on "general" with empty histories. Nothing is made before the first
// show(), openPage(), openSubpage(), selectExtension() or selectTool(): then the page models are
// created, this object and an opaque Config are entered for the engine, and the window component
// is loaded, once. A component that yields no window is logged once and hasWindow() says so, so
// the controller can drop this object and try again at the next opening.
//
// GUI thread only.
#pragma once

#include "server/core/settings_page_keys.h"
#include "server/settings/ai_settings_model.h"
#include "server/settings/extension_settings_model.h"
#include "server/settings/general_settings_model.h"
#include "server/settings/keybind_settings_model.h"
#include "server/settings/settings_sidebar_model.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class ApplicationContext;
class ConfigBridge;
class ServiceRegistry;

struct SettingsLocation {
  QString page;
  QString subpage;
  bool operator==(const SettingsLocation &) const = default;
};

class SettingsWindow : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged)
  Q_PROPERTY(QString currentSubpage READ currentSubpage WRITE setCurrentSubpage NOTIFY currentSubpageChanged)
  Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY historyChanged)
  Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY historyChanged)
  Q_PROPERTY(QString pendingCommandId READ pendingCommandId WRITE setPendingCommandId NOTIFY pendingCommandIdChanged)
  Q_PROPERTY(QString pendingToolKey READ pendingToolKey WRITE setPendingToolKey NOTIFY pendingToolKeyChanged)
  Q_PROPERTY(SettingsSidebarModel *sidebarModel READ sidebarModel CONSTANT)
  // The built-in pages by key, each {title, component}: the component's URL in the QML module.
  Q_PROPERTY(QVariantMap corePages READ corePages CONSTANT)
  Q_PROPERTY(QString version READ version CONSTANT)
  Q_PROPERTY(QString commitHash READ commitHash CONSTANT)
  Q_PROPERTY(QString buildInfo READ buildInfo CONSTANT)
  Q_PROPERTY(QString headline READ headline CONSTANT)
  // What the About page's links open, settings of the build.
  Q_PROPERTY(QString repositoryUrl READ repositoryUrl CONSTANT)
  Q_PROPERTY(QString documentationUrl READ documentationUrl CONSTANT)
  Q_PROPERTY(GeneralSettingsModel *generalModel READ generalModel CONSTANT)
  Q_PROPERTY(KeybindSettingsModel *keybindModel READ keybindModel CONSTANT)
  Q_PROPERTY(ExtensionSettingsModel *extensionModel READ extensionModel CONSTANT)
  Q_PROPERTY(AISettingsModel *aiModel READ aiModel CONSTANT)

public:
  // The module's "SettingsWindowWindows".
  static QUrl defaultComponentUrl();

  // Makes the empty engine; nothing is loaded yet. The controller passes no parent.
  explicit SettingsWindow(ApplicationContext *context, QObject *parent = nullptr);
  // With another window component, for tests.
  SettingsWindow(ApplicationContext *context, QUrl component, QObject *parent = nullptr);
  ~SettingsWindow() override;

  void show();
  void hide();
  // After the aliases "keybinds" and "shortcuts" (keybindings) and "extensions" (general).
  void openPage(const QString &key);
  void openSubpage(const QString &page, const QString &subpage);

  Q_INVOKABLE void goBack();
  Q_INVOKABLE void goForward();
  Q_INVOKABLE void openUrl(const QString &url);
  Q_INVOKABLE void reportBug();
  Q_INVOKABLE void close();
  Q_INVOKABLE void requestDefaultFocus();
  // The provider's page, with the whole entrypoint id as the pending command.
  Q_INVOKABLE void selectExtension(const QString &entrypointId);
  Q_INVOKABLE void selectTool(const QString &providerId, const QString &toolKey);

  QString currentPage() const { return m_current.page; }
  void setCurrentPage(const QString &page);
  QString currentSubpage() const { return m_current.subpage; }
  void setCurrentSubpage(const QString &subpage);
  bool canGoBack() const { return !m_backHistory.isEmpty(); }
  bool canGoForward() const { return !m_forwardHistory.isEmpty(); }
  QString pendingCommandId() const { return m_pendingCommandId; }
  void setPendingCommandId(const QString &id);
  QString pendingToolKey() const { return m_pendingToolKey; }
  void setPendingToolKey(const QString &key);

  static QVariantMap corePages();
  static QString version();
  static QString commitHash();
  static QString buildInfo();
  static QString headline();
  static QString repositoryUrl();
  static QString documentationUrl();

  // Null before the first load.
  SettingsSidebarModel *sidebarModel() const { return m_sidebarModel; }
  GeneralSettingsModel *generalModel() const { return m_generalModel; }
  KeybindSettingsModel *keybindModel() const { return m_keybindModel; }
  ExtensionSettingsModel *extensionModel() const { return m_extensionModel; }
  AISettingsModel *aiModel() const { return m_aiModel; }

  // False before the first load, and for good when the component made no window.
  bool hasWindow() const { return !m_window.isNull(); }
  QQuickWindow *window() const { return m_window; }
  QQmlApplicationEngine &engine() { return m_engine; }

signals:
  void currentPageChanged();
  void currentSubpageChanged();
  void pendingCommandIdChanged();
  void pendingToolKeyChanged();
  void defaultFocusRequested();
  void historyChanged();
  // The window is closing (its close button, close(), its own shortcut): the settings controller
  // hides it and lets this object go.
  void windowClosing();

private:
  ServiceRegistry *registry() const;
  void ensureLoaded();
  void navigateTo(const SettingsLocation &target);

  ApplicationContext *m_context;
  QUrl m_component;
  QQmlApplicationEngine m_engine;
  ConfigBridge *m_configBridge = nullptr;
  GeneralSettingsModel *m_generalModel = nullptr;
  KeybindSettingsModel *m_keybindModel = nullptr;
  ExtensionSettingsModel *m_extensionModel = nullptr;
  SettingsSidebarModel *m_sidebarModel = nullptr;
  AISettingsModel *m_aiModel = nullptr;
  QPointer<QQuickWindow> m_window;
  SettingsLocation m_current{SettingsPageKey::kGeneral, QString()};
  QString m_pendingCommandId;
  QString m_pendingToolKey;
  // The last element of each is the next one used; neither has a limit.
  QList<SettingsLocation> m_backHistory;
  QList<SettingsLocation> m_forwardHistory;
  bool m_navigating = false;
  bool m_loaded = false;
};
