// The launcher window's controller, offered to the QML of its own engine as the singleton
// "Launcher". It owns that engine and the launcher window loaded into it, the two action panel
// controllers and the alert model the window shows, and turns the navigation controller's state,
// the toast, the overlay, the file chooser and the argument completer into flat QML properties and
// signals. Unless ORVANTA_DISABLE_HUD is set it also holds the HUD's bridge, the engine's
// singleton "Hud", and loads the HUD window into that engine at the first HUD request. It shows,
// hides, activates and titles the platform window as the navigation controller asks, and reports
// back when the window is shown, hidden or (de)activated by other means. Its second action panel
// holds the launcher's own menu behind the product icon of the footer, built once with the window.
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
#include "server/launcher/launcher_placement.h"
#include "server/views/view_components.h"

#include <QObject>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>

class AbstractAskAIAvailability;
class AbstractFooterMenuLinks;
class AbstractLauncherNotices;
class ActionPanelController;
class AlertModel;
class ApplicationContext;
class ConfigBridge;
class HudBridge;
class KeyRouter;
class TypeAhead;
class NavigationController;
class QQmlApplicationEngine;
class QKeyEvent;
class QQuickWindow;
class QScreen;
class Toast;
class KeyboardFocus;
class StaysOnTop;
struct CompleterState;

class LauncherWindow : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "Launcher")
  Q_CLASSINFO("QML.Singleton", "true")
  Q_MOC_INCLUDE("server/views/action_panel_controller.h")
  Q_MOC_INCLUDE("server/views/alert_model.h")
  Q_MOC_INCLUDE("server/views/navigation_controller.h")
  Q_MOC_INCLUDE(<QQuickWindow>)

  Q_PROPERTY(bool atRoot READ atRoot NOTIFY atRootChanged)
  Q_PROPERTY(bool canAskAI READ canAskAI NOTIFY canAskAIChanged)
  Q_PROPERTY(QVariantList askAITokens READ askAITokens CONSTANT)
  Q_PROPERTY(bool showBackButton READ showBackButton NOTIFY showBackButtonChanged)
  Q_PROPERTY(QString searchPlaceholder READ searchPlaceholder NOTIFY searchPlaceholderChanged)
  Q_PROPERTY(QUrl searchAccessoryUrl READ searchAccessoryUrl NOTIFY searchAccessoryChanged)
  Q_PROPERTY(QObject *commandViewHost READ commandViewHost NOTIFY commandViewHostChanged)
  Q_PROPERTY(QString navigationTitle READ navigationTitle NOTIFY navigationStatusChanged)
  Q_PROPERTY(ImageUrl navigationIcon READ navigationIcon NOTIFY navigationStatusChanged)
  Q_PROPERTY(bool toastActive READ toastActive NOTIFY toastActiveChanged)
  Q_PROPERTY(QString toastTitle READ toastTitle NOTIFY toastChanged)
  Q_PROPERTY(QString toastMessage READ toastMessage NOTIFY toastChanged)
  Q_PROPERTY(int toastStyle READ toastStyle NOTIFY toastChanged)
  Q_PROPERTY(AlertModel *alertModel READ alertModel CONSTANT)
  Q_PROPERTY(NavigationController *nav READ nav CONSTANT)
  Q_PROPERTY(ActionPanelController *actionPanel READ actionPanel CONSTANT)
  Q_PROPERTY(ActionPanelController *footerPanel READ footerPanel CONSTANT)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  Q_PROPERTY(bool searchVisible READ searchVisible NOTIFY searchVisibleChanged)
  Q_PROPERTY(bool searchInteractive READ searchInteractive NOTIFY searchInteractiveChanged)
  Q_PROPERTY(bool searchRedacted READ searchRedacted NOTIFY searchRedactedChanged)
  Q_PROPERTY(bool statusBarVisible READ statusBarVisible NOTIFY statusBarVisibleChanged)
  Q_PROPERTY(bool compacted READ compacted NOTIFY compactedChanged)
  Q_PROPERTY(bool hasCompleter READ hasCompleter NOTIFY completerChanged)
  Q_PROPERTY(bool popOnBackspace READ popOnBackspace)
  Q_PROPERTY(QVariantList completerArgs READ completerArgs NOTIFY completerChanged)
  Q_PROPERTY(QString completerIcon READ completerIcon NOTIFY completerChanged)
  Q_PROPERTY(QVariantList completerValues READ completerValues NOTIFY completerValuesChanged)
  Q_PROPERTY(int overrideWidth READ overrideWidth NOTIFY windowSizeOverrideChanged)
  Q_PROPERTY(int overrideHeight READ overrideHeight NOTIFY windowSizeOverrideChanged)
  Q_PROPERTY(int requestedRows READ requestedRows NOTIFY windowSizeOverrideChanged)
  Q_PROPERTY(int requestedHeaderRows READ requestedHeaderRows NOTIFY windowSizeOverrideChanged)
  Q_PROPERTY(int windowWidth READ windowWidth NOTIFY windowSizeChanged)
  Q_PROPERTY(int windowHeight READ windowHeight NOTIFY windowSizeChanged)
  Q_PROPERTY(bool hasOverlay READ hasOverlay NOTIFY overlayChanged)
  Q_PROPERTY(QUrl overlayUrl READ overlayUrl NOTIFY overlayChanged)
  Q_PROPERTY(QObject *overlayHost READ overlayHost NOTIFY overlayChanged)
  Q_PROPERTY(int lsLayer READ lsLayer NOTIFY lsChanged)
  Q_PROPERTY(int lsKeyboardInteractivity READ lsKeyboardInteractivity NOTIFY lsChanged)
  Q_PROPERTY(bool canPositionWindow READ canPositionWindow CONSTANT)
  Q_PROPERTY(bool commandHeld READ commandHeld NOTIFY commandHeldChanged)
  Q_PROPERTY(int quickAccessClaims READ quickAccessClaims NOTIFY quickAccessClaimsChanged)
  Q_PROPERTY(bool filePicking READ filePicking NOTIFY filePickingChanged)
  Q_PROPERTY(bool dragOverlayVisible READ dragOverlayVisible NOTIFY dragOverlayChanged)
  Q_PROPERTY(QRect dragOverlayGeometry READ dragOverlayGeometry NOTIFY dragOverlayChanged)
  Q_PROPERTY(QVariantList dragAnchors READ dragAnchors NOTIFY dragOverlayChanged)
  Q_PROPERTY(QVariantList dragGuideXs READ dragGuideXs NOTIFY dragOverlayChanged)
  Q_PROPERTY(QVariantList dragGuideYs READ dragGuideYs NOTIFY dragOverlayChanged)
  Q_PROPERTY(int dragActiveAnchor READ dragActiveAnchor NOTIFY dragActiveAnchorChanged)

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
  bool canAskAI() const { return m_canAskAI; }
  QVariantList askAITokens() const;
  bool showBackButton() const { return m_showBackButton; }
  QString searchPlaceholder() const { return m_searchPlaceholder; }
  QUrl searchAccessoryUrl() const { return m_searchAccessoryUrl; }
  QObject *commandViewHost() const { return m_commandViewHost.data(); }
  QString navigationTitle() const { return m_navigationTitle; }
  ImageUrl navigationIcon() const { return m_navigationIcon; }
  bool toastActive() const { return m_toastActive; }
  QString toastTitle() const { return m_toastTitle; }
  QString toastMessage() const { return m_toastMessage; }
  int toastStyle() const { return m_toastStyle; }
  AlertModel *alertModel() const { return m_alertModel; }
  NavigationController *nav() const;
  ActionPanelController *actionPanel() const { return m_actionPanel; }
  ActionPanelController *footerPanel() const { return m_footerPanel; }
  bool isLoading() const { return m_isLoading; }
  bool searchVisible() const { return m_searchVisible; }
  bool searchInteractive() const { return m_searchInteractive; }
  bool searchRedacted() const { return m_searchRedacted; }
  bool statusBarVisible() const { return m_statusBarVisible; }
  bool compacted() const { return m_compacted; }
  bool hasCompleter() const { return m_hasCompleter; }
  // The configuration's current pop_on_backspace.
  bool popOnBackspace() const;
  QVariantList completerArgs() const { return m_completerArgs; }
  QString completerIcon() const { return m_completerIcon; }
  QVariantList completerValues() const { return m_completerValues; }
  int overrideWidth() const { return m_overrideWidth; }
  int overrideHeight() const { return m_overrideHeight; }
  // List rows, and section headers above them, the current view asked room for; 0 for none.
  int requestedRows() const { return m_requestedRows; }
  int requestedHeaderRows() const { return m_requestedHeaderRows; }
  // The size the window is drawn at: the request's where one is in force, else the configured
  // one, always through clampWindowSize against the window's screen.
  QSize windowSize() const;
  int windowWidth() const { return windowSize().width(); }
  int windowHeight() const { return windowSize().height(); }
  bool hasOverlay() const { return m_hasOverlay; }
  QUrl overlayUrl() const { return m_overlayUrl; }
  QObject *overlayHost() const { return m_overlayHost.data(); }
  int lsLayer() const { return 2; }
  int lsKeyboardInteractivity() const { return 2; }
  // False only on Wayland, where a client cannot place its windows.
  bool canPositionWindow() const;
  bool commandHeld() const;
  // The quick-access slots whose Ctrl+digit an action of the current view claims, as bits (slot 0
  // is Ctrl+1, slot 9 Ctrl+0): the key runs the action and the lists show no hint for the slot.
  int quickAccessClaims() const;
  bool filePicking() const { return m_filePicking; }
  bool dragOverlayVisible() const { return m_placement->dragging(); }
  QRect dragOverlayGeometry() const { return m_placement->overlayGeometry(); }
  QVariantList dragAnchors() const { return m_placement->anchors(); }
  QVariantList dragGuideXs() const { return m_placement->guideXs(); }
  QVariantList dragGuideYs() const { return m_placement->guideYs(); }
  int dragActiveAnchor() const { return m_placement->activeAnchor(); }
  // The nine window positions (top-left corners, global) a drop snaps to; top left first, row
  // by row.
  const QList<QPoint> &snapAnchors() const { return m_placement->snapAnchors(); }

  QQmlApplicationEngine *engine() const { return m_engine.get(); }
  // Null when the QML produced no window.
  QQuickWindow *window() const;
  QString baseTitle() const { return m_baseTitle; }
  ConfigBridge *configBridge() const { return m_configBridge; }
  // Null when ORVANTA_DISABLE_HUD was set at construction.
  HudBridge *hud() const { return m_hud; }
  // Runs while Control alone is held, until the hold shows.
  const QTimer &commandHoldTimer() const;
  const TypeAhead *typeAhead() const;
  KeyRouter *keys() const { return m_keys; }
  // How long the window stays hidden before the scene graph's caches are released; a show after
  // that makes what it needs of them again (the graphics context stays, for a quick show).
  static constexpr int kHiddenReleaseMs = 10000;
  const QTimer &hiddenReleaseTimer() const { return m_hiddenReleaseTimer; }
  // Releases them now, when the window is hidden (the timer's work; for tests and benchmarks).
  void releaseHiddenGraphics();

  Q_INVOKABLE void expand();
  // True during the second after the selection service moved the foreground to read another
  // window's selection.
  bool foregroundLent() const;
  // Whether a loss of activation leaves the window up: behind the launcher's own file dialog,
  // while the foreground is lent, and for the late report of the previous hide's focus loss.
  Q_INVOKABLE bool keepsThroughFocusLoss() const;
  // The search bar's path for typed text: stored, never echoed back as searchTextUpdated.
  Q_INVOKABLE void forwardSearchText(const QString &text);
  // The search text holds at most this much of a paste: no query is longer, and the input lays out
  // and the root search matches what it holds at every key.
  static constexpr int kMaxPastedSearchLength = 16384;
  // What a paste of the clipboard's text into the search input puts there, with `kept` of its
  // units staying around it: the text with line breaks as blanks, cut where the search text would
  // pass kMaxPastedSearchLength, and the cut said in a toast. Empty when there is nothing to paste.
  Q_INVOKABLE QString pastedSearchText(int kept) const;
  // Changes nothing for an index outside the current values.
  Q_INVOKABLE void setCompleterValue(int index, const QString &value);
  // The window height that gives the requested rows their room, as the window measured it; the
  // height drawn while rows are requested and no height is. Ignored while no rows are.
  Q_INVOKABLE void fitRows(int height);

  // The keys of `window` go through the launcher's key routing too (a window of the launcher's
  // QML made by another engine, as the QML tests make theirs).
  Q_INVOKABLE void routeKeysOf(QQuickWindow *window);
  // Full geometry of the screen under the pointer, else of the primary screen; null without any.
  Q_INVOKABLE QRect cursorScreenGeometry() const { return m_placement->cursorScreenGeometry(); }
  // Centres the window on the pointer's screen, a third of the way down its work area.
  Q_INVOKABLE void positionOnCursorScreen() { m_placement->positionOnCursorScreen(); }
  // Moves the window to the saved position; false when there is none that fits a screen now.
  Q_INVOKABLE bool restoreWindowPosition() { return m_placement->restoreWindowPosition(); }
  // The drag of the window by the pointer, with snapping to nine positions on release.
  Q_INVOKABLE void beginWindowDrag() { m_placement->beginDrag(); }
  Q_INVOKABLE void updateWindowDrag() { m_placement->updateDrag(); }
  Q_INVOKABLE void endWindowDrag() { m_placement->endDrag(); }
  Q_INVOKABLE void registerDragOverlay(QQuickWindow *window);

  // Installed by the start-up; without one Ask AI is never offered.
  void setAskAIAvailability(std::shared_ptr<const AbstractAskAIAvailability> availability);
  // Re-reads the answer; the start-up runs it when models, configuration or root items change.
  void updateAskAIAvailability();
  // What keeps the window expanded besides its own state; none: nothing does.
  void setNotices(std::shared_ptr<const AbstractLauncherNotices> notices);
  // What the footer menu's store and web entries reach; installed by the start-up.
  void setFooterMenuLinks(std::shared_ptr<AbstractFooterMenuLinks> links) { m_footerLinks = std::move(links); }
  // The footer button's click: the menu opens, or closes when open; a click just after the menu
  // closed by losing the focus (to that very click) leaves it closed.
  Q_INVOKABLE void openFooterMenu();
  // Decides again whether the window takes its compact form.
  void updateCompacted();

  // Tab at the root with a query opens Quick AI with it; nothing while Ask AI is not offered
  // (no model, another view, or a selection whose arguments Tab goes to).
  void handleTab();
  // Closes the window or goes back one view, as escape_key_behavior says.
  void handleEscape();
  Q_INVOKABLE void goBack();
  // Back to the root, clearing its search text.
  Q_INVOKABLE void popToRoot();

signals:
  void atRootChanged();
  void canAskAIChanged();
  void showBackButtonChanged();
  void searchPlaceholderChanged();
  void searchAccessoryChanged();
  void commandViewHostChanged();
  void navigationStatusChanged();
  void toastActiveChanged();
  void toastChanged();
  void isLoadingChanged();
  void searchVisibleChanged();
  void searchInteractiveChanged();
  void searchRedactedChanged();
  void statusBarVisibleChanged();
  void compactedChanged();
  void completerChanged();
  void completerValuesChanged();
  void windowSizeOverrideChanged();
  void windowSizeChanged();
  void overlayChanged();
  void lsChanged();
  void commandHeldChanged();
  void quickAccessClaimsChanged();
  void filePickingChanged();
  void dragOverlayChanged();
  void dragActiveAnchorChanged();

  void searchTextUpdated(const QString &text);
  void viewNavigatedBack();
  void commandViewPushed(const QUrl &componentUrl, const QVariantMap &properties);
  void commandViewReplaced(const QUrl &componentUrl, const QVariantMap &properties);
  void commandViewPopped();
  void completerValidationFailed();
  void completerFocusRequested();
  // The search field takes the keyboard with its text and cursor as they are, so that the key
  // pressed elsewhere in the window reaches it.
  void searchFocusRequested();
  // The search bar's accessory opens its choices.
  void searchAccessoryRequested();
  // The overlay's item takes the keyboard: a key reached the page under it.
  void overlayFocusRequested();
  // Declared for QML; nothing emits it.
  void rootSearchChanged();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void connectAskAIInputs();
  void buildFooterMenu();
  // The launcher hides and the HUD says so when the page's opening started; else the launcher
  // stays and a toast says it failed.
  void reportPageOpened(bool started);
  void loadWindows(const WindowSources &sources);
  void createHud(const QUrl &source);
  void loadHudWindow();
  void connectNavigation();
  void connectServices();

  void syncCurrentView();
  bool canAskAIFor(const QString &searchText) const;
  void updateCanAskAI();
  void setCompacted(bool compacted);
  void setCanAskAI(bool value);
  void createKeyRouter();
  void cancelCommandHold();
  void leaveView(std::function<void()> leave);
  void readSearchAccessory();

  // The selection's argument fields: their shape, values and focus requests.
  void connectArgumentFields();
  void onCompletionCreated(const CompleterState &state);
  void onToastActivated(const Toast *toast);
  void onOverlayChanged();
  // Escape in the overlay: it is given up, and the command that showed it goes.
  void leaveOverlay();
  void onDialogOpened();
  // The file dialog just shown: over the launcher, inside its screen, with the keyboard.
  void presentDialog();
  void onDialogClosed(bool resumeCaller);
  void cancelFileDialogOnPop();

  void applyWindowVisibility(bool visible);
  void applyWindowActivation();
  // Whether the window takes the keyboard for itself while it shows (see keyboard_focus.h).
  void updateKeyboardHold();
  void updateWindowTitle();
  void applyPendingTitle(int framesLeft);

  ApplicationContext &m_context;
  ActionPanelController *m_actionPanel = nullptr;
  ActionPanelController *m_footerPanel = nullptr;
  AlertModel *m_alertModel = nullptr;
  ConfigBridge *m_configBridge = nullptr;
  HudBridge *m_hud = nullptr;
  QUrl m_hudSource; // until the HUD window is loaded, at its first request
  std::shared_ptr<const AbstractAskAIAvailability> m_askAIAvailability;
  std::shared_ptr<const AbstractLauncherNotices> m_notices;
  std::shared_ptr<AbstractFooterMenuLinks> m_footerLinks;
  // Goes before the children: its windows and QML still point at them.
  std::unique_ptr<QQmlApplicationEngine> m_engine;
  QPointer<QQuickWindow> m_window;
  QString m_baseTitle;
  QString m_pendingTitle;
  bool m_compacted = false;
  bool m_atRoot = true;
  bool m_askAIAvailable = false;
  bool m_canAskAI = false;
  bool m_showBackButton = true;
  bool m_isLoading = false;
  bool m_searchVisible = true;
  bool m_searchInteractive = true;
  bool m_searchRedacted = false;
  bool m_statusBarVisible = true;
  bool m_pendingPop = false;
  bool m_pendingReplace = false;
  bool m_filePicking = false;
  // Shown again while the window system had not yet reported the last hide's focus loss (X11
  // reports it up to a moment later): that report must not close the new showing. Ends when the
  // window is activated or takes input.
  bool m_hideFocusLossPending = false;
  QString m_searchPlaceholder;
  QUrl m_searchAccessoryUrl;
  QMetaObject::Connection m_accessoryConnection;
  QPointer<QObject> m_commandViewHost;
  QString m_navigationTitle;
  ImageUrl m_navigationIcon;
  bool m_toastActive = false;
  QString m_toastTitle;
  QString m_toastMessage;
  int m_toastStyle = 0;
  int m_overrideWidth = 0;
  int m_overrideHeight = 0;
  int m_requestedRows = 0;
  int m_requestedHeaderRows = 0;
  int m_rowsHeight = 0;
  bool m_hasOverlay = false;
  QUrl m_overlayUrl;
  QPointer<QObject> m_overlayHost;
  bool m_closeOnFocusLoss = false;
  bool m_hasCompleter = false;
  class KeyWindow;
  KeyRouter *m_keys = nullptr;
  // Once the window has been hidden for a moment: what its views left behind is let go; once it
  // has stayed hidden a while, its graphics resources go too.
  QTimer m_hiddenCleanupTimer;
  QTimer m_hiddenReleaseTimer;
  QVariantList m_completerArgs;
  QString m_completerIcon;
  QVariantList m_completerValues;
  LauncherPlacement *m_placement = nullptr;
  KeyboardFocus *m_keyboard = nullptr;
  StaysOnTop *m_stacking = nullptr;
  QPointer<QQuickWindow> m_guideWindow; // stored for the guide window's owner; nothing reads it
};
