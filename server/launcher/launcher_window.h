// The launcher window's controller, offered to the QML of its own engine as the singleton
// "Launcher". It owns that engine and the launcher window loaded into it, the action panel
// controller and the alert model the window shows, and turns the navigation controller's state
// into QML properties and signals. What stands apart is a part of its own, a constant property
// for QML: the search bar ("search"), Ask AI ("askAI"), the compact form ("compact"), the
// argument fields ("arguments"), leaving a view ("leaving"), a paste into the search ("paste"),
// the footer menu ("footerMenu"), the toast ("toast"), the overlay ("overlay"), the window's size
// ("size") and where it stands ("placement"); its title, its file dialog, the HUD (unless
// ORVANTA_DISABLE_HUD is set) and what a hidden window lets go are parts QML does not see. It
// shows, hides and activates the platform window as the navigation controller asks, and reports
// back when the window is shown, hidden or (de)activated by other means.
//
// The parts hear of each other and of the window's moments through named signals only, connected
// in one place (connectParts), which thereby keeps the order in which they hear a moment.
//
// The navigation controller emits viewPoped before currentViewChanged, and viewReplaced before the
// activation that emits currentViewChanged; the pending pop and replace flags rely on that order.
//
// Without a launcher window (the QML produced none) the properties still work; the window
// operations do nothing and no event filter is installed.
//
// GUI thread only.
#pragma once

#include "server/images/image_url_qml.h"
#include "server/views/view_components.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

class ActionPanelController;
class AlertModel;
class ApplicationContext;
class ArgumentFields;
class AskAIOffer;
class CompactForm;
class ConfigBridge;
class FooterMenu;
class HiddenWindowCleanup;
class HudBridge;
class KeyRouter;
class KeyboardFocus;
class LauncherFileDialog;
class LauncherOverlay;
class LauncherPlacement;
class LauncherSearch;
class LauncherToast;
class NavigationController;
class QQmlApplicationEngine;
class QQuickWindow;
class QWindow;
class SearchPaste;
class StaysOnTop;
class TypeAhead;
class ViewHostBase;
class ViewLeaving;
class WindowSizing;
class WindowTitle;

class LauncherWindow : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "Launcher")
  Q_CLASSINFO("QML.Singleton", "true")
  Q_MOC_INCLUDE("server/launcher/argument_fields.h")
  Q_MOC_INCLUDE("server/launcher/ask_ai_offer.h")
  Q_MOC_INCLUDE("server/launcher/compact_form.h")
  Q_MOC_INCLUDE("server/launcher/footer_menu.h")
  Q_MOC_INCLUDE("server/launcher/launcher_overlay.h")
  Q_MOC_INCLUDE("server/launcher/launcher_search.h")
  Q_MOC_INCLUDE("server/launcher/launcher_placement.h")
  Q_MOC_INCLUDE("server/launcher/launcher_toast.h")
  Q_MOC_INCLUDE("server/launcher/search_paste.h")
  Q_MOC_INCLUDE("server/launcher/view_leaving.h")
  Q_MOC_INCLUDE("server/launcher/window_sizing.h")
  Q_MOC_INCLUDE("server/views/action_panel_controller.h")
  Q_MOC_INCLUDE("server/views/alert_model.h")
  Q_MOC_INCLUDE("server/views/base_view.h")
  Q_MOC_INCLUDE("server/views/navigation_controller.h")
  Q_MOC_INCLUDE(<QQuickWindow>)

  Q_PROPERTY(LauncherSearch *search READ search CONSTANT)
  Q_PROPERTY(AskAIOffer *askAI READ askAI CONSTANT)
  Q_PROPERTY(CompactForm *compact READ compact CONSTANT)
  Q_PROPERTY(ArgumentFields *arguments READ arguments CONSTANT)
  Q_PROPERTY(ViewLeaving *leaving READ leaving CONSTANT)
  Q_PROPERTY(SearchPaste *paste READ paste CONSTANT)
  Q_PROPERTY(FooterMenu *footerMenu READ footerMenu CONSTANT)
  Q_PROPERTY(LauncherToast *toast READ toast CONSTANT)
  Q_PROPERTY(LauncherOverlay *overlay READ overlay CONSTANT)
  Q_PROPERTY(WindowSizing *size READ sizing CONSTANT)
  Q_PROPERTY(LauncherPlacement *placement READ placement CONSTANT)

  Q_PROPERTY(bool atRoot READ atRoot NOTIFY atRootChanged)
  Q_PROPERTY(bool showBackButton READ showBackButton NOTIFY showBackButtonChanged)
  Q_PROPERTY(QObject *commandViewHost READ commandViewHost NOTIFY commandViewHostChanged)
  Q_PROPERTY(QString navigationTitle READ navigationTitle NOTIFY navigationStatusChanged)
  Q_PROPERTY(ImageUrl navigationIcon READ navigationIcon NOTIFY navigationStatusChanged)
  Q_PROPERTY(AlertModel *alertModel READ alertModel CONSTANT)
  Q_PROPERTY(NavigationController *nav READ nav CONSTANT)
  Q_PROPERTY(ActionPanelController *actionPanel READ actionPanel CONSTANT)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  Q_PROPERTY(bool statusBarVisible READ statusBarVisible NOTIFY statusBarVisibleChanged)
  Q_PROPERTY(bool commandHeld READ commandHeld NOTIFY commandHeldChanged)
  Q_PROPERTY(int quickAccessClaims READ quickAccessClaims NOTIFY quickAccessClaimsChanged)

public:
  // Where the windows are loaded from. Tests load windows of their own.
  struct WindowSources {
    QUrl launcherWindow = orvantaComponentUrl(QStringLiteral("LauncherWindowWindows"));
    QUrl hudWindow = orvantaComponentUrl(QStringLiteral("HudWindowWindows"));
  };

  LauncherWindow(ApplicationContext &context, QObject *parent = nullptr);
  LauncherWindow(ApplicationContext &context, QObject *parent, WindowSources sources);
  ~LauncherWindow() override;

  bool atRoot() const { return m_atRoot; }
  bool showBackButton() const { return m_showBackButton; }
  QObject *commandViewHost() const { return m_commandViewHost.data(); }
  QString navigationTitle() const { return m_navigationTitle; }
  ImageUrl navigationIcon() const { return m_navigationIcon; }
  AlertModel *alertModel() const { return m_alertModel; }
  NavigationController *nav() const;
  ActionPanelController *actionPanel() const { return m_actionPanel; }
  bool isLoading() const { return m_isLoading; }
  bool statusBarVisible() const { return m_statusBarVisible; }
  // The configuration's current pop_on_backspace, read by the key routing's Backspace.
  bool popOnBackspace() const;
  bool commandHeld() const;
  // The quick-access slots whose Ctrl+digit an action of the current view claims, as bits (slot 0
  // is Ctrl+1, slot 9 Ctrl+0): the key runs the action and the lists show no hint for the slot.
  int quickAccessClaims() const;

  LauncherSearch *search() const { return m_search; }
  AskAIOffer *askAI() const { return m_askAI; }
  CompactForm *compact() const { return m_compact; }
  ArgumentFields *arguments() const { return m_arguments; }
  ViewLeaving *leaving() const { return m_leaving; }
  SearchPaste *paste() const { return m_paste; }
  FooterMenu *footerMenu() const { return m_footerMenu; }
  LauncherToast *toast() const { return m_toast; }
  LauncherOverlay *overlay() const { return m_overlay; }
  LauncherFileDialog *fileDialog() const { return m_fileDialog; }
  WindowSizing *sizing() const { return m_sizing; }
  LauncherPlacement *placement() const { return m_placement; }
  const WindowTitle &title() const { return *m_title; }

  QQmlApplicationEngine *engine() const { return m_engine.get(); }
  // Null when the QML produced no window.
  QQuickWindow *window() const;
  ConfigBridge *configBridge() const { return m_configBridge; }
  // Null when ORVANTA_DISABLE_HUD was set at construction.
  HudBridge *hud() const { return m_hud; }
  // Runs while Control alone is held, until the hold shows.
  const QTimer &commandHoldTimer() const;
  const TypeAhead *typeAhead() const;
  KeyRouter *keys() const { return m_keys; }
  HiddenWindowCleanup &hiddenCleanup() const { return *m_hiddenCleanup; }

  // True during the second after the selection service moved the foreground to read another
  // window's selection.
  bool foregroundLent() const;
  // Whether a loss of activation leaves the window up: behind the launcher's own file dialog,
  // while the foreground is lent, and for the late report of the previous hide's focus loss.
  Q_INVOKABLE bool keepsThroughFocusLoss() const;
  // Hidden now, whether the window stays a moment for another window of ours that showed for the
  // same request (the chat, Settings), until that one has the keyboard: the QML asks before it
  // hides the window itself.
  Q_INVOKABLE bool staysForHandOver() const { return handOverTarget() != nullptr; }
  // The keys of `window` go through the launcher's key routing too (a window of the launcher's
  // QML made by another engine, as the QML tests make theirs).
  Q_INVOKABLE void routeKeysOf(QQuickWindow *window);

signals:
  void atRootChanged();
  void showBackButtonChanged();
  void commandViewHostChanged();
  void navigationStatusChanged();
  void isLoadingChanged();
  void statusBarVisibleChanged();
  void commandHeldChanged();
  void quickAccessClaimsChanged();

  void commandViewPushed(const QUrl &componentUrl, const QVariantMap &properties);
  void commandViewReplaced(const QUrl &componentUrl, const QVariantMap &properties);
  void commandViewPopped();

  // The window's own moments, which its parts follow (see connectParts): the platform window is
  // about to show, has shown and asked for the focus, has hidden; a view becomes current, before
  // its page is announced, and once the view heard it is pushed or back.
  void windowShowing();
  void windowShown();
  void windowHidden();
  void viewArriving(ViewHostBase *host);
  void viewArrived();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void loadWindows(const WindowSources &sources);
  void connectParts();
  void connectNavigation();
  void connectServices();

  void syncCurrentView();
  void createKeyRouter();
  void cancelCommandHold();

  void applyWindowVisibility(bool visible);
  // The window of ours that takes the keys typed at this one as it hides, or null.
  QWindow *handOverTarget() const;
  // The hide itself, once no window of ours waits for the keys typed at the launcher.
  void hideWindow();
  void applyWindowActivation();
  // Whether the window takes the keyboard for itself while it shows (see keyboard_focus.h).
  void updateKeyboardHold();

  ApplicationContext &m_context;
  ActionPanelController *m_actionPanel = nullptr;
  AlertModel *m_alertModel = nullptr;
  ConfigBridge *m_configBridge = nullptr;
  HudBridge *m_hud = nullptr;
  // Goes before the children: its windows and QML still point at them.
  std::unique_ptr<QQmlApplicationEngine> m_engine;
  QPointer<QQuickWindow> m_window;
  bool m_atRoot = true;
  bool m_showBackButton = true;
  bool m_isLoading = false;
  bool m_statusBarVisible = true;
  bool m_pendingPop = false;
  bool m_pendingReplace = false;
  // Shown again while the window system had not yet reported the last hide's focus loss (X11
  // reports it up to a moment later): that report must not close the new showing. Ends when the
  // window is activated or takes input.
  bool m_hideFocusLossPending = false;
  // Hidden by the navigation, the window stays until another window of ours that showed for the
  // same request has the keyboard, its keys kept for that one.
  bool m_hidesAfterHandOver = false;
  QPointer<QObject> m_commandViewHost;
  QString m_navigationTitle;
  ImageUrl m_navigationIcon;
  bool m_closeOnFocusLoss = false;
  class KeyWindow;
  KeyRouter *m_keys = nullptr;
  HiddenWindowCleanup *m_hiddenCleanup = nullptr;
  LauncherSearch *m_search = nullptr;
  AskAIOffer *m_askAI = nullptr;
  CompactForm *m_compact = nullptr;
  ArgumentFields *m_arguments = nullptr;
  ViewLeaving *m_leaving = nullptr;
  SearchPaste *m_paste = nullptr;
  FooterMenu *m_footerMenu = nullptr;
  LauncherToast *m_toast = nullptr;
  LauncherOverlay *m_overlay = nullptr;
  LauncherFileDialog *m_fileDialog = nullptr;
  WindowSizing *m_sizing = nullptr;
  WindowTitle *m_title = nullptr;
  LauncherPlacement *m_placement = nullptr;
  KeyboardFocus *m_keyboard = nullptr;
  // The footer's notice that another program holds the keyboard, while it shows.
  QPointer<QObject> m_keyboardNotice;
  StaysOnTop *m_stacking = nullptr;
};
