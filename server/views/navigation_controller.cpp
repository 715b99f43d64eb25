#include "server/views/navigation_controller.h"

#include "server/commands/command_context.h"
#include "server/core/application_context.h"
#include "server/core/text_preview.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/alert_widget.h"
#include "server/views/base_view.h"
#include "server/views/entrypoint_directory.h"
#include "server/views/launch_guard.h"

#include <QCursor>
#include <QGuiApplication>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QQuickItem>
#include <QTimer>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcNavigation, "orvanta.navigation")

namespace {

constexpr std::size_t kMaxCompleterArguments = 3;

} // namespace

// --- frames and states ---

CommandFrame::CommandFrame(std::shared_ptr<AbstractCmd> command, std::unique_ptr<CommandController> controller,
                           std::unique_ptr<CommandContext> context)
    : m_context(context.release()), m_controller(std::move(controller)), m_command(std::move(command)) {}

CommandFrame::~CommandFrame() {
  m_context->unload();
  m_command.reset();
  m_controller.reset();
  m_context->deleteLater();
}

NavigationController::ViewState::~ViewState() {
  // The view may still be running the code that removed it (the action that popped it, a QML
  // handler): it goes on a later turn, and not at all before its own timer fires.
  BaseView *doomed = view;
  if (doomed)
    QTimer::singleShot(0, doomed, [doomed] { doomed->deleteLater(); });
}

// --- construction ---

NavigationController::NavigationController(ApplicationContext *context, QObject *parent)
    : QObject(parent), m_context(context) {
  if (QCoreApplication *application = QCoreApplication::instance())
    application->installEventFilter(this);
  m_answerLimit.setSingleShot(true);
  m_answerLimit.setInterval(kAnswerLimit);
  connect(&m_answerLimit, &QTimer::timeout, this, [this] {
    qCDebug(lcNavigation).nospace() << "NavigationController: no answer to the action within " << kAnswerLimit.count()
                                    << " ms";
    endAnswer();
  });
}

NavigationController::~NavigationController() {
  // No turn of the loop may follow (the server's teardown): the views ask for their deletion
  // themselves, which whoever ends the run delivers while the services they use still exist.
  while (!m_views.empty()) {
    if (BaseView *view = std::exchange(m_views.back()->view, nullptr))
      view->deleteLater();
    m_views.pop_back();
  }
  while (!m_frames.empty())
    endTopFrame();
  m_focusAnchor.clear();
  // Children destroyed after this body (a picker's IPC service among them) must not reach a
  // controller that is no longer one.
  if (m_context && m_context->navigation == this)
    m_context->navigation = nullptr;
}

// --- the view stack ---

NavigationController::ViewState *NavigationController::stateOf(const BaseView *view) {
  if (m_views.empty())
    return nullptr;
  if (!view)
    return m_views.back().get();
  const auto found = std::ranges::find_if(m_views, [view](const auto &state) { return state->view == view; });
  return found == m_views.end() ? nullptr : found->get();
}

const NavigationController::ViewState *NavigationController::stateOf(const BaseView *view) const {
  return const_cast<NavigationController *>(this)->stateOf(view);
}

const NavigationController::ViewState *NavigationController::currentViewState() const {
  return m_views.empty() ? nullptr : m_views.back().get();
}

BaseView *NavigationController::currentView() const { return m_views.empty() ? nullptr : m_views.back()->view; }

AbstractCmd *NavigationController::activeCommand() const {
  return m_frames.empty() ? nullptr : m_frames.back()->command().get();
}

std::unique_ptr<NavigationController::ViewState> NavigationController::buildState(BaseView *view) {
  // The stack owns the view: a script that was handed it (a QML page's "host", a call that
  // returned it) never collects it.
  QJSEngine::setObjectOwnership(view, QJSEngine::CppOwnership);
  // Registered first, so that the defaults below can reach the command.
  view->registerView(m_context, m_frames.empty() ? nullptr : m_frames.back()->controller());
  auto state = std::make_unique<ViewState>(view);
  state->searchVisible = view->searchVisible();
  state->searchInteractive = view->searchInteractive();
  state->headerVisible = view->headerVisible();
  state->statusBarVisible = view->statusBarVisible();
  state->backButtonVisible = view->backButtonVisible();
  state->searchPlaceholderText = view->initialSearchPlaceholderText();
  state->navigationTitle = view->initialNavigationTitle();
  state->navigationIcon = view->initialNavigationIcon();
  return state;
}

bool NavigationController::activate(ViewState &state) {
  // A view may leave the stack while it is being shown (one that finds its work done elsewhere
  // pops itself as it starts): its state is gone then, and the view now current was announced.
  const std::uint64_t removals = m_stackRemovals;
  const auto left = [&] { return m_stackRemovals != removals; };
  emit headerVisiblityChanged(state.headerVisible);
  emit searchVisibilityChanged(state.searchVisible);
  emit searchInteractiveChanged(state.searchInteractive);
  emit searchRedactedChanged(state.searchRedacted);
  emit statusBarVisiblityChanged(state.statusBarVisible);
  emit backButtonVisibilityChanged(state.backButtonVisible);
  emit loadingChanged(state.loading);
  emit activeActionPanelChanged();
  emit searchPlaceholderTextChanged(state.searchPlaceholderText);
  destroyCompletion();
  state.view->initialize();
  if (left())
    return false;
  emit currentViewChanged(state);
  if (left())
    return false;
  emit searchTextTampered(state.searchText);
  if (left())
    return false;
  emit navigationStatusChanged(state.navigationTitle, state.navigationIcon);
  return !left();
}

void NavigationController::pushView(BaseView *view) {
  if (!view)
    return;
  view->setParent(nullptr);
  if (!m_frames.empty())
    ++m_frames.back()->viewCount;
  m_views.push_back(buildState(view));
  // The root is there before anything is typed.
  if (m_views.size() > 1)
    setOpening(view);
  // Opening from here on: what is typed waits for this view now.
  endAnswer();
  if (activate(*m_views.back()))
    emit viewPushed(view);
}

BaseView *NavigationController::openingView() const {
  return m_opening && !m_views.empty() && m_views.back()->view == m_opening ? m_opening.data() : nullptr;
}

void NavigationController::endOpening() {
  setOpening(nullptr);
  endAnswer();
}

void NavigationController::awaitAnswer() {
  m_answerLimit.start();
  if (std::exchange(m_answerOnItsWay, true))
    return;
  if (m_actionsOnTheirWay == 0 && !openingView())
    emit openingChanged();
}

void NavigationController::answerCame() { endAnswer(); }

void NavigationController::endAnswer() {
  m_answerLimit.stop();
  if (!std::exchange(m_answerOnItsWay, false))
    return;
  emit openingChanged();
}

void NavigationController::setOpening(BaseView *view) {
  if (m_opening == view)
    return;
  disconnect(m_openingHome);
  m_opening = view;
  if (view)
    m_openingHome = connect(view, &BaseView::keyHomeChanged, this, [this, view] {
      if (openingView() == view)
        emit openingChanged();
    });
  emit openingChanged();
}

void NavigationController::replaceView(BaseView *view) {
  if (!view)
    return;
  view->setParent(nullptr);
  // Held by the timer; a controller destroyed first takes the view with it on a later turn.
  struct Pending {
    QPointer<BaseView> view;
    ~Pending() {
      if (view)
        view->deleteLater();
    }
  };
  auto pending = std::make_shared<Pending>(view);
  QTimer::singleShot(0, this, [this, pending] {
    BaseView *next = pending->view.data();
    pending->view.clear();
    if (!next)
      return;
    if (m_views.empty()) {
      qCWarning(lcNavigation) << "NavigationController: replaceView with no view on the stack";
      next->deleteLater();
      return;
    }
    ++m_stackRemovals;
    m_views.back() = buildState(next);
    if (m_views.size() > 1)
      setOpening(next);
    endAnswer();
    emit viewReplaced();
    activate(*m_views.back());
  });
}

void NavigationController::popCurrentView() {
  if (m_views.size() <= 1)
    return;
  BaseView *leaving = m_views.back()->view;
  leaving->deactivate();
  emit viewPoped(leaving);
  ++m_stackRemovals;
  m_views.pop_back();
  if (m_opening == leaving)
    setOpening(nullptr);
  // What the action ran on is gone: its answer, if it comes, is for no view of this stack.
  endAnswer();
  if (m_views.size() == 1)
    m_directLaunch = false;

  ViewState &state = *m_views.back();
  emit currentViewChanged(state);
  emit searchTextTampered(state.searchText);
  emit searchPlaceholderTextChanged(state.searchPlaceholderText);
  emit navigationStatusChanged(state.navigationTitle, state.navigationIcon);
  emit headerVisiblityChanged(state.headerVisible);
  emit searchVisibilityChanged(state.searchVisible);
  emit searchInteractiveChanged(state.searchInteractive);
  emit searchRedactedChanged(state.searchRedacted);
  emit statusBarVisiblityChanged(state.statusBarVisible);
  emit loadingChanged(state.loading);
  emit backButtonVisibilityChanged(state.backButtonVisible);

  if (state.completer) {
    const CompleterState restored = *state.completer;
    createCompletion(restored.args, restored.icon);
    setCompletionValues(restored.values);
  } else {
    destroyCompletion();
  }
  emit activeActionPanelChanged();
  emit searchTextSelected();

  // A command without view launched from the popped view still sits on top with no view: it ends
  // first, and the popped view is counted off the frame below, which it belongs to. Counting the
  // empty frame down would wrap and keep it loaded for good.
  dropEmptyTopFrame();
  if (!m_frames.empty() && --m_frames.back()->viewCount == 0)
    endTopFrame();
}

void NavigationController::endTopFrame() {
  // Out of the stack before its context unloads, so that an unload touching the stack finds it
  // consistent.
  std::unique_ptr<CommandFrame> ending = std::move(m_frames.back());
  m_frames.pop_back();
  ending.reset();
}

void NavigationController::dropEmptyTopFrame() {
  if (!m_frames.empty() && m_frames.back()->viewCount == 0)
    endTopFrame();
}

void NavigationController::popToRoot(bool clearSearch) {
  m_focusAnchor.clear();
  m_pendingClose.reset();
  dropEmptyTopFrame();
  while (m_views.size() > 1)
    popCurrentView();
  if (clearSearch)
    clearSearchText();
}

void NavigationController::goBack() {
  if (m_views.size() == 2 && m_directLaunch)
    closeWindow({});
  if (m_views.size() == 1) {
    if (m_views.back()->searchText.isEmpty() && m_windowVisible)
      hide({});
    clearSearchText();
  }
  popCurrentView();
}

// --- actions ---

void NavigationController::executeAction(AbstractAction *action) {
  if (m_views.empty() || !action)
    return;
  if (ActionPanelView *panel = m_views.back()->view->actionPanelView()) {
    if (std::shared_ptr<AbstractAction> owner = panel->ownerOf(action)) {
      // The panel may be rebuilt (and drop the action) before the next turn; the copy keeps it.
      // What is typed meanwhile belongs to whatever it opens.
      if (m_actionsOnTheirWay++ == 0)
        emit openingChanged();
      QMetaObject::invokeMethod(
          this,
          [this, owner] {
            runAction(owner.get());
            if (--m_actionsOnTheirWay == 0)
              emit openingChanged();
          },
          Qt::QueuedConnection);
      return;
    }
  }
  runAction(action);
}

bool NavigationController::completerBlocks(const AbstractAction &action) const {
  return action.primary && requiredArgumentMissing();
}

std::optional<ArgumentValues> NavigationController::takeAwaitedArguments(const EntrypointId &id) {
  if (!m_awaitedArguments || !(m_awaitedArguments->id == id))
    return std::nullopt;
  return std::exchange(m_awaitedArguments, std::nullopt)->values;
}

void NavigationController::showMissingArguments() {
  if (requiredArgumentMissing())
    emit invalidCompletionFired();
}

bool NavigationController::requiredArgumentMissing() const {
  if (m_views.empty() || !m_views.back()->completer)
    return false;
  // A required argument without a value at its position counts as empty.
  const CompleterState &completer = *m_views.back()->completer;
  for (std::size_t i = 0; i < completer.args.size(); ++i) {
    if (completer.args[i].required && (i >= completer.values.size() || completer.values[i].second.isEmpty()))
      return true;
  }
  return false;
}

void NavigationController::runAction(AbstractAction *action) {
  if (m_views.empty())
    return;
  m_views.back()->view->actionExecuting(action);
  if (action->isSubmenu()) {
    if (!m_actionPanelVisible) {
      m_actionPanelVisible = true;
      emit actionPanelVisibilityChanged(true);
    }
    return;
  }
  if (!m_views.empty() && completerBlocks(*action)) {
    emit invalidCompletionFired();
    return;
  }
  const Request request(this);
  // Counted before it runs: a program that answers at once pushes before execute() returns.
  if (action->answeredElsewhere)
    awaitAnswer();
  action->execute(m_context);
  if (action->closeWindowOnExecute && m_windowVisible)
    hide({.popToRootType = PopToRootType::Default, .clearRootSearch = true});
  if (m_actionPanelVisible) {
    m_actionPanelVisible = false;
    emit actionPanelVisibilityChanged(false);
  }
}

void NavigationController::executePrimaryAction() {
  if (m_views.empty())
    return;
  if (ActionPanelView *panel = m_views.back()->view->actionPanelView()) {
    if (AbstractAction *primary = panel->primaryAction())
      executeAction(primary);
  }
}

void NavigationController::setActions(std::unique_ptr<ActionPanelState> state, const BaseView *view) {
  if (ViewState *target = stateOf(view))
    target->view->setActions(std::move(state));
}

void NavigationController::clearViewActions(const BaseView *view) {
  if (ViewState *target = stateOf(view))
    target->view->clearActions();
}

void NavigationController::notifyActionPanelChanged(const BaseView *view) {
  if (isCurrent(stateOf(view)))
    emit activeActionPanelChanged();
}

// --- per-view state ---

QString NavigationController::searchText(const BaseView *view) const {
  const ViewState *state = stateOf(view);
  return state ? state->searchText : QString();
}

bool NavigationController::isLoading(const BaseView *view) const {
  const ViewState *state = stateOf(view);
  return state && state->loading;
}

void NavigationController::setNavigationTitle(const QString &title, const BaseView *view) {
  ViewState *state = stateOf(view);
  if (!state)
    return;
  state->navigationTitle = title;
  if (isCurrent(state))
    emit navigationStatusChanged(state->navigationTitle, state->navigationIcon);
}

void NavigationController::setNavigationIcon(const ImageURL &icon) {
  if (m_views.empty())
    return;
  ViewState &state = *m_views.back();
  state.navigationIcon = icon;
  emit navigationStatusChanged(state.navigationTitle, state.navigationIcon);
}

void NavigationController::setSearchPlaceholderText(const QString &text, const BaseView *view) {
  ViewState *state = stateOf(view);
  if (!state)
    return;
  state->searchPlaceholderText = text;
  if (isCurrent(state))
    emit searchPlaceholderTextChanged(text);
}

void NavigationController::setLoading(bool loading, const BaseView *view) {
  ViewState *state = stateOf(view);
  if (!state)
    return;
  state->loading = loading;
  if (isCurrent(state))
    emit loadingChanged(loading);
}

void NavigationController::setSearchInteractive(bool interactive, const BaseView *view) {
  ViewState *state = stateOf(view);
  if (!state)
    return;
  state->searchInteractive = interactive;
  if (isCurrent(state)) {
    emit searchInteractiveChanged(interactive);
    if (openingView() == state->view)
      emit openingChanged();
  }
}

void NavigationController::setSearchRedacted(bool redacted, const BaseView *view) {
  ViewState *state = stateOf(view);
  if (!state)
    return;
  state->searchRedacted = redacted;
  if (isCurrent(state))
    emit searchRedactedChanged(redacted);
}

void NavigationController::setStatusBarVisible(bool visible, const BaseView *view) {
  ViewState *state = stateOf(view);
  if (!state)
    return;
  state->statusBarVisible = visible;
  if (isCurrent(state))
    emit statusBarVisiblityChanged(visible);
}

void NavigationController::setBackButtonVisible(bool visible, const BaseView *view) {
  ViewState *state = stateOf(view);
  if (!state)
    return;
  state->backButtonVisible = visible;
  if (isCurrent(state))
    emit backButtonVisibilityChanged(visible);
}

void NavigationController::updateNavigationSuffixIcon(const std::optional<ImageURL> &icon) {
  if (!m_views.empty())
    emit navigationSuffixIconChanged(icon);
}

// --- search text ---

void NavigationController::setSearchText(const QString &text, const BaseView *view) {
  ViewState *state = stateOf(view);
  if (!view || isCurrent(state))
    emit searchTextTampered(text);
  if (!state)
    return;
  state->searchText = text;
  if (isCurrent(state))
    state->view->textChanged(text);
}

void NavigationController::clearSearchText() {
  emit searchTextTampered(QString());
  if (m_views.empty())
    return;
  m_views.back()->searchText.clear();
  m_views.back()->view->textChanged(QString());
}

void NavigationController::forwardSearchText(const QString &text, const BaseView *view) {
  ViewState *state = stateOf(view);
  if (!state)
    return;
  state->searchText = text;
  if (isCurrent(state))
    state->view->textChanged(text);
}

// --- argument completer ---

void NavigationController::createCompletion(const std::vector<CommandArgument> &args, const ImageURL &icon) {
  if (m_views.empty())
    return;
  CompleterState completer;
  completer.args.assign(args.begin(), args.begin() + std::ptrdiff_t(std::min(args.size(), kMaxCompleterArguments)));
  for (const CommandArgument &arg : completer.args)
    completer.values.emplace_back(arg.name, QString());
  completer.icon = icon;
  m_views.back()->completer = completer;
  emit completionCreated(completer);
}

void NavigationController::destroyCompletion() {
  if (m_views.empty())
    return;
  m_views.back()->completer.reset();
  emit completionDestroyed();
}

void NavigationController::setCompletionValues(const ArgumentValues &values) {
  if (m_views.empty() || !m_views.back()->completer)
    return;
  m_views.back()->completer->values = values;
  m_views.back()->view->argumentValuesChanged(values);
  emit completionValuesChanged(values);
}

ArgumentValues NavigationController::completionValues() const {
  if (m_views.empty() || !m_views.back()->completer)
    return {};
  return m_views.back()->completer->values;
}

QStringList NavigationController::argumentValues() const {
  QStringList texts;
  for (const auto &[name, value] : completionValues())
    texts.append(value);
  return texts;
}

bool NavigationController::hasCompletion() const { return !m_views.empty() && m_views.back()->completer.has_value(); }

void NavigationController::requestCompleterFocus() { emit completerFocusedRequested(); }

// --- window visibility ---

NavigationController::Request::Request(NavigationController *navigation) : m_navigation(navigation) {
  if (navigation)
    ++navigation->m_requests;
}

NavigationController::Request::~Request() {
  NavigationController *navigation = m_navigation.data();
  if (!navigation || --navigation->m_requests > 0 || !navigation->m_closeAsked)
    return;
  navigation->hide(*navigation->m_closeAsked);
}

void NavigationController::hide(const CloseWindowOptions &asked) {
  // A close that waits for its request is the first asked for: it lands now, with its options.
  const CloseWindowOptions options = m_closeAsked ? *std::exchange(m_closeAsked, std::nullopt) : asked;
  if (!m_windowVisible)
    return;
  m_focusAnchor.clear();
  // Values a link gave are for the launch it made, not for a later search of the person's.
  m_awaitedArguments.reset();
  CloseWindowOptions pending = options;
  if (m_directLaunch) {
    // A command opened from outside while the window was hidden: the next show is the root.
    m_directLaunch = false;
    pending.popToRootType = PopToRootType::Immediate;
  }
  m_pendingClose = pending;
  m_windowVisible = false;
  endAnswer();
  emit windowVisiblityChanged(false);
}

void NavigationController::closeWindow(const CloseWindowOptions &options) {
  if (m_requests > 0 && m_windowVisible) {
    if (!m_closeAsked)
      m_closeAsked = options;
    return;
  }
  hide(options);
}

void NavigationController::showWindow() {
  if (m_closeAsked)
    hide(*m_closeAsked);
  if (m_windowVisible)
    return;
  if (m_pendingClose) {
    const CloseWindowOptions pending = *m_pendingClose;
    PopToRootType type = pending.popToRootType;
    if (type == PopToRootType::Default)
      type = m_popToRootOnClose ? PopToRootType::Immediate : PopToRootType::Suspended;
    if (type == PopToRootType::Immediate) {
      m_focusAnchor.clear();
      m_pendingClose.reset();
      dropEmptyTopFrame();
      while (m_views.size() > 1)
        popCurrentView();
      clearSearchText();
    }
    if (m_views.size() == 1 && pending.clearRootSearch)
      clearSearchText();
    m_pendingClose.reset();
  }
  m_windowVisible = true;
  emit windowVisiblityChanged(true);
}

void NavigationController::toggleWindow() {
  if (!m_windowVisible) {
    showWindow();
    return;
  }
  const bool wasActive = m_windowActive;
  hide({});
  // Shown but behind another window: bring it back, applying the close just recorded.
  if (!wasActive)
    showWindow();
}

void NavigationController::closeWindowLater(const CloseWindowOptions &options, int delayMs) {
  // The controller is the timer's context: a timer outliving it never fires.
  QTimer::singleShot(delayMs, this, [this, options] { closeWindow(options); });
}

void NavigationController::setWindowActive(bool active) {
  if (m_windowActive == active)
    return;
  if (!active && m_closeOnFocusLoss)
    closeWindowOnFocusLoss();
  m_windowActive = active;
  emit windowActivationChanged(active);
}

void NavigationController::closeWindowOnFocusLoss() {
  if (QQuickItem *anchor = m_focusAnchor.data()) {
    if (anchor->isVisible() && anchor->isEnabled() && (QGuiApplication::mouseButtons() & Qt::LeftButton) &&
        anchor->contains(anchor->mapFromGlobal(QCursor::pos())))
      return; // the click on the anchor is its own handler's to decide
  }
  hide({});
}

void NavigationController::setFocusAnchor(QQuickItem *anchor) { m_focusAnchor = anchor; }

QQuickItem *NavigationController::focusAnchor() const { return m_focusAnchor.data(); }

bool NavigationController::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonRelease && m_focusAnchor)
    QMetaObject::invokeMethod(this, &NavigationController::deferredFocusLossClose, Qt::QueuedConnection);
  return QObject::eventFilter(watched, event);
}

void NavigationController::deferredFocusLossClose() {
  if (m_focusAnchor && !m_windowActive && m_windowVisible)
    hide({});
}

void NavigationController::releaseSuspendedClose() {
  if (m_pendingClose && m_pendingClose->popToRootType == PopToRootType::Suspended)
    m_pendingClose->popToRootType = PopToRootType::Default;
}

void NavigationController::showHud(const QString &title, const std::optional<ImageURL> &icon) {
  hide({});
  if (!qEnvironmentVariableIsSet("ORVANTA_DISABLE_HUD"))
    emit showHudRequested(core::shownLine(title), icon);
}

void NavigationController::confirmAlert(const QString &title, const QString &message,
                                        std::function<void()> onConfirm) {
  auto *alert = new CallbackAlertWidget;
  alert->setTitle(title);
  alert->setMessage(message);
  alert->setConfirmCallback(std::move(onConfirm));
  showAlert(alert);
}

void NavigationController::confirmAlert(const QString &title, const QString &message, const QString &confirmText,
                                        std::function<void()> onConfirm) {
  auto *alert = new CallbackAlertWidget;
  alert->setTitle(title);
  alert->setMessage(message);
  alert->setConfirmText(confirmText, ThemeColorRole::AccentRed);
  alert->setConfirmCallback(std::move(onConfirm));
  showAlert(alert);
}

void NavigationController::showAlert(DialogContentWidget *widget) {
  if (!m_windowVisible) {
    // The alert belongs to what the user left: a pop to the root asked by the close would hide it.
    m_pendingClose.reset();
    showWindow();
  }
  emit confirmAlertRequested(widget);
}

// --- command launching ---

void NavigationController::launchCommand(const std::shared_ptr<AbstractCmd> &command, const LaunchProps &props) {
  if (!command)
    return;
  // A command without view that is still loaded ends before the next one starts.
  dropEmptyTopFrame();
  // Extension commands need their runtime and their required preferences; a refused launch
  // creates nothing.
  if (m_launchGuard && !m_launchGuard->admit(command, *m_context))
    return;
  std::unique_ptr<CommandContext> context = command->createContext(command);
  if (!context) {
    qCWarning(lcNavigation).noquote() << "launchCommand: the command makes no context:"
                                      << QString::fromStdString(command->uniqueId().toString());
    return;
  }
  const Request request(this);
  auto controller = std::make_unique<CommandController>(m_context, command.get(), props);
  context->setContext(m_context);
  CommandContext *loading = context.get();
  m_frames.push_back(std::make_unique<CommandFrame>(command, std::move(controller), std::move(context)));
  loading->load(props);
}

void NavigationController::launchCommandWithCurrentArguments(const std::shared_ptr<AbstractCmd> &command) {
  LaunchProps props;
  props.arguments = completionValues();
  launchCommand(command, props);
}

// --- entrypoint activation ---

void NavigationController::setEntrypointDirectory(std::shared_ptr<AbstractEntrypointDirectory> directory) {
  m_entrypoints = std::move(directory);
}

bool NavigationController::activateEntrypoint(const EntrypointId &id, const ActivationOptions &options) {
  std::optional<EntrypointItem> item = m_entrypoints ? m_entrypoints->findEntrypoint(id) : std::nullopt;
  if (!item) {
    qCWarning(lcNavigation).noquote() << "activateEntrypoint: unknown entrypoint" << QString::fromStdString(id.toString());
    return false;
  }
  const bool wasVisible = m_windowVisible;
  const LaunchProps &props = options.props;
  const std::shared_ptr<AbstractCmd> command = item->command;
  m_awaitedArguments.reset();

  // The same shortcut again closes what it opened.
  if (options.toggle && wasVisible) {
    const AbstractCmd *top = activeCommand();
    if (top && top->uniqueId() == id && top->mode() == CommandMode::View) {
      popToRoot(false);
      closeWindow({});
      return true;
    }
  }

  bool opened = false;
  const bool direct = command && props.launchType != LaunchType::Launcher && command->mode() == CommandMode::NoView &&
                      !command->isExtension();
  if (direct) {
    // A command without view started from outside runs without disturbing what the user left on
    // the stack, and is unloaded as soon as it has run.
    const BaseView *before = currentView();
    m_entrypoints->registerVisit(id);
    launchCommand(command, props);
    dropEmptyTopFrame();
    opened = currentView() != before;
  } else {
    // Another program asks for the view that is on top already, launched alike: building it again
    // would only cost its load (a burst of the same launch costs one).
    const bool onTop = command && props.launchType == LaunchType::External && isLaunchedOnTop(*command, props);
    if (!onTop) {
      popToRoot(false);
      m_entrypoints->registerVisit(id);
    }
    bool waitsForArguments = false;
    if (command) {
      if (!onTop)
        launchCommand(command, props);
    } else {
      createCompletion(item->arguments, item->icon);
      // The values go by name into the declared order, so the fields keep their places.
      ArgumentValues values = completionValues();
      for (auto &[name, value] : values) {
        const auto given = std::ranges::find_if(props.arguments, [&](const auto &entry) { return entry.first == name; });
        if (given != props.arguments.end())
          value = given->second;
      }
      setCompletionValues(values);
      std::unique_ptr<ActionPanelState> panel = item->actionPanel ? item->actionPanel(m_context) : nullptr;
      if (panel)
        panel->prepare();
      const std::shared_ptr<AbstractAction> primary = panel ? panel->ownerOf(panel->primaryAction()) : nullptr;
      if (!primary) {
        qCWarning(lcNavigation).noquote() << "activateEntrypoint: no primary action for"
                                          << QString::fromStdString(id.toString());
        return false;
      }
      // Run directly, the primary action would skip the check that executeAction makes: a
      // required argument left empty keeps the item in the root view's fields for the user.
      if (requiredArgumentMissing())
        waitsForArguments = true;
      else
        primary->execute(m_context);
    }
    // An item that waits for an argument is found in the root search by its name, as though
    // typed, so that the list selects it and Return runs it, not the row that was selected; its
    // fields get what it was given once the search selects it.
    if (waitsForArguments && !item->name.isEmpty()) {
      m_awaitedArguments = AwaitedArguments{id, completionValues()};
      setSearchText(item->name);
    } else if (props.fallbackText) {
      setSearchText(*props.fallbackText);
    }
    setFocusAnchor(options.focusAnchor);
    opened = m_views.size() > 1;
    if (waitsForArguments) {
      emit invalidCompletionFired();
      if (!m_windowVisible)
        showWindow();
    }
  }

  if (opened && !wasVisible) {
    // Shown alone: closing the window in any way returns the launcher to the root.
    m_directLaunch = true;
    setBackButtonVisible(false);
    showWindow();
  }
  return true;
}

bool NavigationController::isLaunchedOnTop(const AbstractCmd &command, const LaunchProps &props) const {
  if (command.mode() != CommandMode::View || command.isExtension() || m_views.size() != 2 || m_frames.empty())
    return false;
  const CommandFrame &top = *m_frames.back();
  if (!top.command() || top.command()->uniqueId() != command.uniqueId() || top.viewCount != 1 || !top.controller())
    return false;
  const LaunchProps &running = top.controller()->launchProps();
  const auto plain = [](const std::optional<glz::generic> &context) { return !context || context->is_null(); };
  return running.arguments == props.arguments && running.cwd == props.cwd && plain(running.launchContext) &&
         plain(props.launchContext);
}

void NavigationController::unloadActiveCommand() {
  if (m_frames.empty()) {
    qCWarning(lcNavigation) << "unloadActiveCommand called while no commands are loaded";
    return;
  }
  // The frame ends with its last view.
  for (std::uint64_t left = m_frames.back()->viewCount; left > 0; --left)
    popCurrentView();
}

bool NavigationController::reloadActiveCommand() {
  if (m_frames.empty() || !m_frames.back()->command())
    return false;
  const EntrypointId id = m_frames.back()->command()->uniqueId();
  const std::size_t frames = m_frames.size();
  unloadActiveCommand();
  // The root command keeps its view, which is never popped: launching it again would stack a
  // second root view.
  if (m_frames.size() == frames && m_frames.back()->viewCount > 0)
    return false;
  std::optional<EntrypointItem> item = m_entrypoints ? m_entrypoints->findEntrypoint(id) : std::nullopt;
  if (item && item->command)
    launchCommandWithCurrentArguments(item->command);
  return true;
}

void NavigationController::triggerCommandHook(const EntrypointId &id) {
  std::optional<EntrypointItem> item = m_entrypoints ? m_entrypoints->findEntrypoint(id) : std::nullopt;
  if (item && item->command)
    item->command->globalShortcutReleased(m_context);
}
