// The settings controller's window: one SettingsWindow with its engine, made when the controller
// first needs a window and deleted with this object when the controller lets the window go, so
// that every opening starts afresh. A component that yields no window asks to be closed, and
// the controller tries again at the next opening.
//
// GUI thread only.
#pragma once

#include "server/views/settings_controller.h"

#include <QUrl>

class ApplicationContext;
class SettingsWindow;

class SettingsWindowAdapter : public AbstractSettingsWindow {
  Q_OBJECT

public:
  explicit SettingsWindowAdapter(ApplicationContext *context, QObject *parent = nullptr);
  SettingsWindowAdapter(ApplicationContext *context, const QUrl &component, QObject *parent = nullptr);
  ~SettingsWindowAdapter() override;

  // The controller's factory: a window over the module's settings component.
  static SettingsController::WindowFactory factory();

  void show() override;
  void hide() override;
  void openPage(const QString &page) override;
  void openSubpage(const QString &page, const QString &subpage) override;
  void selectExtension(const QString &entrypointId) override;
  void selectTool(const QString &providerId, const QString &toolKey) override;

  SettingsWindow *settings() const { return m_settings; }

private:
  SettingsWindow *m_settings;
};
