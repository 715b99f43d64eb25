// The launcher's navigation core. It keeps the stack of views the launcher window shows, a parallel
// stack of running commands (command frames), and for every view the state the window shows while
// that view is on top: title and icon, search text and placeholder, visibility flags, loading and
// the argument completer. Everything that changes that state goes through here; the change leaves
// as a Qt signal, and only when it concerns the current view. It also decides whether the window is
// shown and what the next show does with the stack. It never touches the platform window or QML.
//
// Invariants: the current view is the top of the view stack; a view is identified by its address;
// the frame stack is not empty while views of a launched command are on the stack; a frame's count
// is the number of its views still on the stack and never wraps.
//
// Removed views and command contexts are never deleted inside the call that removes them: a view
// goes by a zero-delay timer on itself and then deleteLater, a context by deleteLater after its
// unload. Replacing the top view and running an action that the open panel holds are deferred to a
// later turn of the event loop as well.
//
// The misspelled signal names (windowVisiblityChanged, viewPoped and the other "Visiblity" ones,
// completerFocusedRequested) are what the window controller and the QML connect to.
//
// GUI thread only.
#pragma once

#include "server/commands/abstract_cmd.h"
#include "server/commands/command_controller.h"
#include "server/commands/launch_props.h"
#include "server/core/entrypoint_id.h"
#include "server/images/image_url.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AbstractAction;
class AbstractEntrypointDirectory;
class AbstractLaunchGuard;
class ActionPanelState;
class ApplicationContext;
class BaseView;
class CommandContext;
class DialogContentWidget;
class DictationSession;
class QQuickItem;

Q_DECLARE_OPAQUE_POINTER(DictationSession *)

// What the next show does with the stack after a close.
enum class PopToRootType : std::uint8_t {
  Default = 0, // as the pop_to_root_on_close setting says
  Immediate = 1, // pop to the root and clear the search text
  Suspended = 2, // keep the stack as it is
};

struct CloseWindowOptions {
  Q_GADGET
  Q_PROPERTY(int popToRootType READ popToRootTypeValue WRITE setPopToRootTypeValue)
  Q_PROPERTY(bool clearRootSearch MEMBER clearRootSearch)

public:
  PopToRootType popToRootType = PopToRootType::Default;
  bool clearRootSearch = false; // the next show clears the root search text

  int popToRootTypeValue() const { return int(popToRootType); }
  void setPopToRootTypeValue(int value) {
    popToRootType = value >= 0 && value <= 2 ? PopToRootType(value) : PopToRootType::Default;
  }
  bool operator==(const CloseWindowOptions &) const = default;
};

// The argument fields of a view: at most three declared arguments, their values by position and
// the icon shown with them.
struct CompleterState {
  std::vector<CommandArgument> args;
  ArgumentValues values;
  ImageURL icon;
};

// How an entrypoint is opened (activateEntrypoint).
struct ActivationOptions {
  // Handed to the command. Its fallback text, argument values and launch type are read here too:
  // any launch type but Launcher lets a command without view run without touching the stack.
  LaunchProps props;
  // A visible window showing this very view command on top closes instead of opening it again.
  bool toggle = false;
  // Becomes the focus anchor; ignored by the launch of a command without view from outside.
  QQuickItem *focusAnchor = nullptr;
};

// One running command.
class CommandFrame {
public:
  CommandFrame(std::shared_ptr<AbstractCmd> command, std::unique_ptr<CommandController> controller,
               std::unique_ptr<CommandContext> context);
  // Unloads the context, lets go of the command and the controller, deletes the context later.
  ~CommandFrame();
  CommandFrame(const CommandFrame &) = delete;
  CommandFrame &operator=(const CommandFrame &) = delete;

  CommandContext *context() const { return m_context; }
  CommandController *controller() const { return m_controller.get(); }
  const std::shared_ptr<AbstractCmd> &command() const { return m_command; }

  // Views pushed while this frame was on top and not yet popped.
  std::uint64_t viewCount = 0;

private:
  CommandContext *m_context; // owned; deleted later
  std::unique_ptr<CommandController> m_controller;
  std::shared_ptr<AbstractCmd> m_command;
};

class NavigationController : public QObject {
  Q_OBJECT

public:
  // One entry of the view stack. It owns its view: destroying the state schedules the view's
  // deletion on a later turn, so code still running inside the view finishes safely.
  struct ViewState {
    explicit ViewState(BaseView *view) : view(view) {}
    ~ViewState();
    ViewState(const ViewState &) = delete;
    ViewState &operator=(const ViewState &) = delete;

    BaseView *view; // null once the controller's own teardown has asked for its deletion
    QString navigationTitle;
    ImageURL navigationIcon;
    QString searchPlaceholderText;
    QString searchText;
    std::optional<CompleterState> completer;
    bool loading = false;
    bool searchVisible = true;
    bool searchInteractive = true;
    bool searchRedacted = false; // the search text is shown masked
    bool headerVisible = true;
    bool statusBarVisible = true;
    bool backButtonVisible = true;
  };

  explicit NavigationController(ApplicationContext *context, QObject *parent = nullptr);
  ~NavigationController() override;

  ApplicationContext *context() const { return m_context; }

  // --- the view stack ---
  void pushView(BaseView *view);
  // Takes effect on the next turn of the event loop; nothing happens at the call.
  void replaceView(BaseView *view);
  // Does nothing with one view (or none) on the stack.
  void popCurrentView();
  void popToRoot(bool clearSearch);
  // Escape or the back button.
  void goBack();
  const ViewState *currentViewState() const;
  BaseView *currentView() const;
  std::size_t viewCount() const { return m_views.size(); }
  bool isAtRoot() const { return m_views.size() == 1; }
  // The command of the top frame, or null.
  AbstractCmd *activeCommand() const;
  std::size_t frameCount() const { return m_frames.size(); }
  // The top frame, or null.
  const CommandFrame *topFrame() const { return m_frames.empty() ? nullptr : m_frames.back().get(); }

  // --- actions ---
  void executeAction(AbstractAction *action);
  void executePrimaryAction();
  // The state goes to the view's setActions; it is dropped when the view is not on the stack.
  void setActions(std::unique_ptr<ActionPanelState> state, const BaseView *view = nullptr);
  void clearViewActions(const BaseView *view = nullptr);
  void notifyActionPanelChanged(const BaseView *view = nullptr);
  bool isActionPanelVisible() const { return m_actionPanelVisible; }

  // --- keys typed while a view opens ---
  // From an action put off to the next turn, or the push of a view, until the view on top has the
  // keyboard, what is typed belongs to that view: the launcher keeps it and hands it over in order
  // once the view takes the keyboard (server/launcher/keys/type_ahead). True while that lasts.
  bool isOpening() const { return m_actionsOnTheirWay > 0 || m_answerOnItsWay || openingView(); }
  // An action is on its way to the next turn: what it opens is not known yet.
  bool actionOnItsWay() const { return m_actionsOnTheirWay > 0; }
  // An action run for another program (AbstractAction::answeredElsewhere) waits for its answer: a
  // view pushed or put in place, the view it ran on gone, the window hidden, answerCame(), or
  // kAnswerLimit. Until then what is typed may be for the view it pushes.
  bool answerOnItsWay() const { return m_answerOnItsWay; }
  // The program an action ran for answered without a view (it rendered, told something).
  void answerCame();
  static constexpr std::chrono::milliseconds kAnswerLimit{3'000};
  // The view pushed or put in place last, while it is on top and has not taken the keyboard.
  BaseView *openingView() const;
  // The opening view has the keyboard, or what was kept for it waits no longer.
  void endOpening();

  // --- per-view state; a view that is not on the stack is ignored ---
  QString searchText(const BaseView *view = nullptr) const;
  bool isLoading(const BaseView *view = nullptr) const;
  void setNavigationTitle(const QString &title, const BaseView *view = nullptr);
  // Always the top view.
  void setNavigationIcon(const ImageURL &icon);
  void setSearchPlaceholderText(const QString &text, const BaseView *view = nullptr);
  void setLoading(bool loading, const BaseView *view = nullptr);
  void setSearchInteractive(bool interactive, const BaseView *view = nullptr);
  void setSearchRedacted(bool redacted, const BaseView *view = nullptr);
  void setStatusBarVisible(bool visible, const BaseView *view = nullptr);
  void setBackButtonVisible(bool visible, const BaseView *view = nullptr);
  void updateNavigationSuffixIcon(const std::optional<ImageURL> &icon);

  // --- search text ---
  void setSearchText(const QString &text, const BaseView *view = nullptr);
  void clearSearchText();
  // Text typed in the search bar: stored and handed to the view, nothing emitted.
  void forwardSearchText(const QString &text, const BaseView *view = nullptr);

  // --- argument completer of the current view ---
  // At most three arguments are kept; the values always start empty.
  void createCompletion(const std::vector<CommandArgument> &args, const ImageURL &icon);
  void destroyCompletion();
  void setCompletionValues(const ArgumentValues &values);
  ArgumentValues completionValues() const;
  QStringList argumentValues() const;
  bool hasCompletion() const;
  void requestCompleterFocus();
  // The values an item launched from outside was given while it waits in the root view for a
  // required argument, once: the root search gives them to the item's fields as it selects the
  // item, whose name activateEntrypoint put in the search. None for any other item.
  std::optional<ArgumentValues> takeAwaitedArguments(const EntrypointId &id);
  // Marks the current completer's required arguments that have no value, as a refused run does.
  void showMissingArguments();

  // --- window visibility and close policy ---
  // A close asked for while a request of the person's runs (an action, a launch, a key of the
  // window) lands as the outermost request returns, after whatever window of this program it
  // opened has shown: the launcher then stays until that window has the keyboard and hands it
  // what was typed meanwhile. A show asked for meanwhile lands the close first, as it came.
  class Request {
  public:
    explicit Request(NavigationController *navigation);
    ~Request();
    Request(const Request &) = delete;
    Request &operator=(const Request &) = delete;

  private:
    QPointer<NavigationController> m_navigation;
  };
  Q_INVOKABLE void closeWindow(const CloseWindowOptions &options = {});
  Q_INVOKABLE void showWindow();
  Q_INVOKABLE void toggleWindow();
  Q_INVOKABLE void closeWindowOnFocusLoss();
  void closeWindowLater(const CloseWindowOptions &options, int delayMs);
  void setWindowActive(bool active);
  bool isWindowVisible() const { return m_windowVisible; }
  bool isWindowActive() const { return m_windowActive; }
  // The platform window of the launcher, once one is loaded; borrowed.
  void setLauncherWindow(QWindow *window) { m_launcherWindow = window; }
  QWindow *launcherWindow() const { return m_launcherWindow.data(); }
  void releaseSuspendedClose();
  void setDirectLaunch(bool directLaunch) { m_directLaunch = directLaunch; }
  bool isDirectLaunch() const { return m_directLaunch; }
  const std::optional<CloseWindowOptions> &pendingClose() const { return m_pendingClose; }
  void setPopToRootOnClose(bool value) { m_popToRootOnClose = value; }
  void setCloseOnFocusLoss(bool value) { m_closeOnFocusLoss = value; }
  // The item that opened the launcher: a click on it does not count as focus loss.
  void setFocusAnchor(QQuickItem *anchor);
  QQuickItem *focusAnchor() const;
  // Hides the window and, unless ORVANTA_DISABLE_HUD is set (even empty), asks for a HUD message.
  void showHud(const QString &title, const std::optional<ImageURL> &icon = std::nullopt);
  void requestWindowSize(QSize size) { emit windowSizeRequested(size); }
  // Room for this many list rows below this many section headers, for as long as the current
  // view is; the window measures what that takes. A requested height wins.
  void requestWindowRows(int rows, int headers) { emit windowRowsRequested(rows, headers); }
  void requestDictationHud(DictationSession *session) { emit dictationHudRequested(session); }
  // A confirmation alert with these texts whose confirmation runs `onConfirm`.
  void confirmAlert(const QString &title, const QString &message, std::function<void()> onConfirm);
  // The same, its confirm button saying `confirmText` in the danger colour: what a destructive
  // action asks before it runs. `onConfirm` outlives the action, so it holds copies, not the action.
  void confirmAlert(const QString &title, const QString &message, const QString &confirmText,
                    std::function<void()> onConfirm);
  // Shows a hidden window with its stack as it was, then hands the content (and its ownership)
  // to whoever shows alerts.
  void showAlert(DialogContentWidget *widget);

  // --- command launching ---
  void launchCommand(const std::shared_ptr<AbstractCmd> &command, const LaunchProps &props);
  // Launches with the current completer's values as the only launch properties.
  void launchCommandWithCurrentArguments(const std::shared_ptr<AbstractCmd> &command);

  // --- entrypoint activation ---
  // Where activation finds the items it opens; until one is set every id is unknown.
  void setEntrypointDirectory(std::shared_ptr<AbstractEntrypointDirectory> directory);
  // Asked before every launch of a command; none admits every command.
  void setLaunchGuard(std::shared_ptr<AbstractLaunchGuard> guard) { m_launchGuard = std::move(guard); }
  // Opens a root item by its id, whoever asks: the root search, a global shortcut, a deep link,
  // the endpoint. False when the id is unknown or a non-command item has no primary action.
  bool activateEntrypoint(const EntrypointId &id, const ActivationOptions &options = {});
  // Unloads the active command and launches it again with the argument values of the view below
  // it. False when no command is loaded.
  bool reloadActiveCommand();
  // Pops the active command's views, which unloads it.
  void unloadActiveCommand();
  // The keys of a global shortcut bound to the entrypoint were released: a command item's
  // command hears of it, any other item nothing.
  void triggerCommandHook(const EntrypointId &id);

signals:
  void currentViewChanged(const NavigationController::ViewState &state);
  void viewPushed(const BaseView *view);
  void viewPoped(const BaseView *view);
  void viewReplaced();
  void actionPanelVisibilityChanged(bool visible);
  void activeActionPanelChanged();
  void windowVisiblityChanged(bool visible);
  void windowSizeRequested(QSize size);
  void windowRowsRequested(int rows, int headers);
  void searchTextSelected();
  void searchTextTampered(const QString &text);
  void searchPlaceholderTextChanged(const QString &text);
  void navigationStatusChanged(const QString &title, const ImageURL &icon);
  void navigationSuffixIconChanged(const std::optional<ImageURL> &icon);
  void loadingChanged(bool loading);
  void showHudRequested(const QString &title, const std::optional<ImageURL> &icon);
  void dictationHudRequested(DictationSession *session);
  void confirmAlertRequested(DialogContentWidget *widget);
  void completionValuesChanged(const ArgumentValues &values);
  void invalidCompletionFired();
  void completionCreated(const CompleterState &state);
  void completionDestroyed();
  void completerFocusedRequested();
  void headerVisiblityChanged(bool visible);
  void searchVisibilityChanged(bool visible);
  void searchInteractiveChanged(bool interactive);
  void searchRedactedChanged(bool redacted);
  void statusBarVisiblityChanged(bool visible);
  void backButtonVisibilityChanged(bool visible);
  void windowActivationChanged(bool active);
  // isOpening(), openingView() or where the opening view's keys go changed.
  void openingChanged();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  ViewState *stateOf(const BaseView *view);
  const ViewState *stateOf(const BaseView *view) const;
  // Whether the stack is the root and `command`'s one view, launched with the same arguments and
  // working directory and no launch context: a view command of ours that a launch would rebuild
  // as it is.
  bool isLaunchedOnTop(const AbstractCmd &command, const LaunchProps &props) const;
  bool isCurrent(const ViewState *state) const { return state && !m_views.empty() && state == m_views.back().get(); }
  std::unique_ptr<ViewState> buildState(BaseView *view);
  // False when the view left the stack while it was being shown.
  bool activate(ViewState &state);
  void runAction(AbstractAction *action);
  bool completerBlocks(const AbstractAction &action) const;
  // The current view's completer has a required argument without a value.
  bool requiredArgumentMissing() const;
  void hide(const CloseWindowOptions &options);
  void endTopFrame();
  void dropEmptyTopFrame();
  void deferredFocusLossClose();
  void setOpening(BaseView *view);
  void awaitAnswer();
  void endAnswer();

  ApplicationContext *m_context;
  std::shared_ptr<AbstractEntrypointDirectory> m_entrypoints;
  std::shared_ptr<AbstractLaunchGuard> m_launchGuard;
  QPointer<QQuickItem> m_focusAnchor;
  QPointer<QWindow> m_launcherWindow;
  std::vector<std::unique_ptr<CommandFrame>> m_frames; // oldest first
  bool m_windowVisible = false;
  bool m_windowActive = false;
  bool m_actionPanelVisible = false;
  bool m_popToRootOnClose = false;
  bool m_directLaunch = false;
  bool m_closeOnFocusLoss = false;
  std::vector<std::unique_ptr<ViewState>> m_views; // root first; states keep their address
  std::uint64_t m_stackRemovals = 0;                // views popped or replaced so far
  std::optional<CloseWindowOptions> m_pendingClose;
  int m_requests = 0;                             // Request scopes open now
  std::optional<CloseWindowOptions> m_closeAsked; // by one of them, landing as the last ends
  int m_actionsOnTheirWay = 0;
  bool m_answerOnItsWay = false;
  QTimer m_answerLimit;
  QPointer<BaseView> m_opening;
  QMetaObject::Connection m_openingHome;
  struct AwaitedArguments {
    EntrypointId id;
    ArgumentValues values;
  };
  std::optional<AwaitedArguments> m_awaitedArguments; // until the root search takes them
};

Q_DECLARE_METATYPE(CloseWindowOptions)
Q_DECLARE_METATYPE(CompleterState)
