// The launcher's footer menu, the launcher window's part "Launcher.footerMenu": the action panel
// behind the product icon of the footer, built once with the window, with the settings, the store
// and the web pages.
//
// GUI thread only.
#pragma once

#include <QObject>

#include <memory>
#include <utility>

class AbstractFooterMenuLinks;
class ActionPanelController;
class ApplicationContext;

class FooterMenu : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "anonymous")
  Q_MOC_INCLUDE("server/views/action_panel_controller.h")
  Q_PROPERTY(ActionPanelController *panel READ panel CONSTANT)

public:
  explicit FooterMenu(ApplicationContext &context, QObject *parent = nullptr);

  ActionPanelController *panel() const { return m_panel; }
  // What the store and web entries reach; installed by the start-up.
  void setLinks(std::shared_ptr<AbstractFooterMenuLinks> links) { m_links = std::move(links); }
  // The footer button's click: the menu opens, or closes when open; a click just after the menu
  // closed by losing the focus (to that very click) leaves it closed.
  Q_INVOKABLE void toggle();

private:
  void build();
  // The launcher hides and the HUD says so when the page's opening started; else the launcher
  // stays and a toast says it failed.
  void reportPageOpened(bool started);

  ApplicationContext &m_context;
  ActionPanelController *m_panel = nullptr;
  std::shared_ptr<AbstractFooterMenuLinks> m_links;
};
