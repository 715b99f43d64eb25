#include "server/snippets/views/shortcut_actions.h"

#include "server/apps/app_actions.h"
#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_preview.h"
#include "server/core/toast_service.h"
#include "server/desktop/abstract_selection_service.h"
#include "server/root/command_root_item.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_search_action_generator.h"
#include "server/snippets/snippet_expander.h"
#include "server/snippets/snippet_logging.h"
#include "server/snippets/views/shortcut_form_view_host.h"
#include "server/views/action_panel_state.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"

#include <QClipboard>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QUuid>

namespace {

constexpr int kToastMs = ToastService::kDefaultDurationMs;

ServiceRegistry *services(ApplicationContext *context) { return context ? context->services : nullptr; }

AbstractSelectionService *selectionOf(ApplicationContext *context) {
  ServiceRegistry *registry = services(context);
  return registry ? registry->selectionService() : nullptr;
}

void toast(ApplicationContext *context, const QString &title, ToastStyle style) {
  if (ServiceRegistry *registry = services(context))
    if (ToastService *toasts = registry->toastService())
      toasts->setToast(title, style, {}, kToastMs);
}

// A failure, with what went wrong beside it.
void toast(ApplicationContext *context, const QString &title, const QString &why) {
  if (ServiceRegistry *registry = services(context))
    if (ToastService *toasts = registry->toastService())
      toasts->setToast(title, ToastStyle::danger, why, kToastMs);
}

// The values of the argument completer, in argument order; none without one.
QStringList completerValues(ApplicationContext *context) {
  QStringList values;
  if (const NavigationController *nav = context ? context->navigation : nullptr)
    for (const auto &[name, value] : nav->completionValues())
      values.append(value);
  return values;
}

// The selected text, waited for here: the platform answers on the GUI thread.
QString selectedText(AbstractSelectionService &selection) {
  QFuture<std::expected<QString, QString>> future = selection.getSelectedText();
  if (!future.isFinished()) {
    QEventLoop loop;
    QFutureWatcher<std::expected<QString, QString>> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
      loop.exec();
  }
  if (future.resultCount() == 0) {
    qCWarning(lcSnippets) << "Failed to get text selection";
    return {};
  }
  const std::expected<QString, QString> answer = future.result();
  if (!answer) {
    qCWarning(lcSnippets).noquote() << "Failed to get text selection" << answer.error();
    return {};
  }
  return *answer;
}

} // namespace

QString completeShortcutUrl(const Shortcut &shortcut, const QStringList &values, AbstractSelectionService *selection) {
  QString link;
  qsizetype next = 0;
  for (const PlaceholderPart &part : shortcut.parsedUrl().parts()) {
    if (const auto *text = std::get_if<QString>(&part)) {
      link += *text;
      continue;
    }
    const Placeholder &placeholder = std::get<Placeholder>(part);
    const QString &name = placeholder.name;
    if (name == u"clipboard") {
      link += QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    } else if (name == u"selected" || name == u"selection") {
      if (selection)
        link += selectedText(*selection);
    } else if (name == u"uuid") {
      link += QUuid::createUuid().toString(QUuid::WithoutBraces);
    } else if (name == u"date") {
      link += datePlaceholderText(placeholder, QDateTime::currentDateTime());
    } else if (next < values.size()) {
      link += values.at(next++);
    }
  }
  return link;
}

std::unique_ptr<ActionPanelState> buildShortcutActionPanel(const ShortcutPtr &shortcut, Keybind removeKeybind,
                                                           std::vector<std::shared_ptr<AbstractAction>> shared,
                                                           bool clearSearchOnOpen) {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  panel->title = shortcut->name();

  ActionPanelSectionState *open = panel->addSection();
  auto primary = std::make_shared<OpenCompletedShortcutAction>(shortcut);
  primary->clearSearchOnOpen = clearSearchOnOpen;
  open->addAction(std::move(primary));
  open->addAction(std::make_shared<OpenCompletedShortcutWithAction>(shortcut));
  open->addAction(std::make_shared<CopyShortcutAction>(shortcut));

  ActionPanelSectionState *edit = panel->addSection();
  edit->addAction(std::make_shared<EditShortcutAction>(shortcut));
  edit->addAction(std::make_shared<DuplicateShortcutAction>(shortcut));
  if (!shared.empty()) {
    ActionPanelSectionState *section = panel->addSection();
    for (std::shared_ptr<AbstractAction> &action : shared)
      section->addAction(std::move(action));
  }
  AbstractAction *remove = panel->addSection()->addAction(std::make_shared<RemoveShortcutAction>(shortcut));
  remove->shortcuts = {Keyboard::Shortcut::fromKeybind(removeKeybind)};
  return panel;
}

// --- RootShortcutItem ---

EntrypointId RootShortcutItem::uniqueId() const { return {"shortcuts", m_shortcut->id().toStdString()}; }

ImageURL RootShortcutItem::iconUrl() const {
  ImageURL icon = shortcutIconOf(*m_shortcut);
  if (icon.type() == ImageURL::Type::Builtin)
    icon.setBackgroundTint(ThemeColorRole::AccentPurple);
  return icon;
}

std::vector<CommandArgument> RootShortcutItem::arguments() const { return completerArguments(m_shortcut->arguments()); }

std::vector<ListItemAccessory> RootShortcutItem::accessories() const {
  ListItemAccessory accessory;
  accessory.text = tr("Shortcut");
  accessory.color = ThemeColorRole::TextMuted; // the "secondary-text" tint
  return {accessory};
}

std::unique_ptr<ActionPanelState> RootShortcutItem::actionPanel(ApplicationContext *context) const {
  std::vector<std::shared_ptr<AbstractAction>> shared;
  if (ServiceRegistry *registry = services(context))
    if (RootItemManager *manager = registry->rootItemManager())
      shared = RootSearchActionGenerator::generateActionPanel(*this, *manager);
  return buildShortcutActionPanel(m_shortcut, Keybind::DangerousRemoveAction, std::move(shared), true);
}

std::unique_ptr<ActionPanelState> RootShortcutItem::fallbackActionPanel() const {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  panel->title = m_shortcut->name();
  ActionPanelSectionState *section = panel->addSection();
  section->addAction(std::make_shared<OpenShortcutFromSearchText>(m_shortcut));
  section->addAction(std::make_shared<ManageFallbackActions>());
  return panel;
}

// --- the actions ---

OpenShortcutAction::OpenShortcutAction(ShortcutPtr shortcut, QStringList values, ApplicationPtr application)
    : AbstractAction(QString(), shortcutIconOf(*shortcut)), m_shortcut(std::move(shortcut)),
      m_values(std::move(values)), m_application(std::move(application)) {}

void OpenShortcutAction::execute(ApplicationContext *context) {
  ServiceRegistry *registry = services(context);
  AppService *apps = registry ? registry->appService() : nullptr;
  const QString link = completeShortcutUrl(*m_shortcut, m_values, selectionOf(context));
  const ApplicationPtr application = m_application ? m_application : findShortcutApp(apps, m_shortcut->app(), link);
  if (!application) {
    toast(context, tr("Failed to open link"),
          m_shortcut->app() == u"default" ? tr("No default app to open %1").arg(link)
                                          : tr("No app with id %1").arg(m_shortcut->app()));
    return;
  }
  // A link that did not open was not visited, and the user still wants the window.
  if (!apps || !apps->launch(*application, {link})) {
    qCWarning(lcSnippets).noquote() << "Shortcuts: failed to open a link with" << application->id();
    toast(context, tr("Failed to open link"), ToastStyle::danger);
    return;
  }
  if (ShortcutService *shortcuts = registry->shortcutService())
    shortcuts->registerVisit(m_shortcut->id());
  if (NavigationController *nav = context->navigation) {
    nav->closeWindow(CloseWindowOptions{});
    if (clearSearchOnOpen)
      nav->clearSearchText();
  }
}

OpenCompletedShortcutAction::OpenCompletedShortcutAction(ShortcutPtr shortcut, ApplicationPtr application)
    : AbstractAction(tr("Open shortcut"), shortcutIconOf(*shortcut)), m_shortcut(std::move(shortcut)),
      m_application(std::move(application)) {}

void OpenCompletedShortcutAction::execute(ApplicationContext *context) {
  OpenShortcutAction open(m_shortcut, completerValues(context), m_application);
  open.clearSearchOnOpen = clearSearchOnOpen;
  open.execute(context);
}

OpenShortcutFromSearchText::OpenShortcutFromSearchText(ShortcutPtr shortcut)
    : AbstractAction(tr("Open shortcut"), shortcutIconOf(*shortcut)), m_shortcut(std::move(shortcut)) {}

void OpenShortcutFromSearchText::execute(ApplicationContext *context) {
  const NavigationController *nav = context ? context->navigation : nullptr;
  OpenShortcutAction open(m_shortcut, {nav ? nav->searchText() : QString()});
  open.execute(context);
}

OpenCompletedShortcutWithAction::OpenCompletedShortcutWithAction(ShortcutPtr shortcut)
    : ListSubmenuAction(tr("Open with..."), ImageURL(BuiltinIcon::ArrowUp)), m_shortcut(std::move(shortcut)) {
  shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::OpenAction)};
}

std::unique_ptr<ActionPanelState> OpenCompletedShortcutWithAction::buildState(ApplicationContext *context) {
  auto state = std::make_unique<ActionPanelState>();
  state->setShortcutPreset(ActionPanelState::NoShortcutPreset);
  ActionPanelSectionState *section = state->addSection();
  ServiceRegistry *registry = services(context);
  if (AppService *apps = registry ? registry->appService() : nullptr) {
    const QString link = completeShortcutUrl(*m_shortcut, completerValues(context), selectionOf(context));
    for (const ApplicationPtr &opener : apps->findOpeners(link))
      section->addAction(std::make_shared<OpenAppAction>(opener, opener->name(), QStringList{link}));
  }
  return state;
}

CopyShortcutAction::CopyShortcutAction(ShortcutPtr shortcut)
    : AbstractAction(tr("Copy shortcut"), ImageURL(BuiltinIcon::CopyClipboard)), m_shortcut(std::move(shortcut)) {}

void CopyShortcutAction::execute(ApplicationContext *context) {
  const QString link = completeShortcutUrl(*m_shortcut, completerValues(context), selectionOf(context));
  ClipboardCopyOptions concealed;
  concealed.concealed = true;
  copyToClipboard(context, ClipboardText{link}, concealed);
  if (NavigationController *nav = context ? context->navigation : nullptr)
    nav->showHud(tr("Copied to clipboard"));
}

EditShortcutAction::EditShortcutAction(ShortcutPtr shortcut)
    : AbstractAction(tr("Edit shortcut"), ImageURL(BuiltinIcon::Pencil)), m_shortcut(std::move(shortcut)) {
  shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::EditAction)};
}

void EditShortcutAction::execute(ApplicationContext *context) {
  if (NavigationController *nav = context ? context->navigation : nullptr)
    nav->pushView(new ShortcutFormViewHost(m_shortcut, ShortcutFormViewHost::Edit));
}

DuplicateShortcutAction::DuplicateShortcutAction(ShortcutPtr shortcut)
    : AbstractAction(tr("Duplicate link"), ImageURL(BuiltinIcon::Duplicate)), m_shortcut(std::move(shortcut)) {
  shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::DuplicateAction)};
}

void DuplicateShortcutAction::execute(ApplicationContext *context) {
  if (NavigationController *nav = context ? context->navigation : nullptr)
    nav->pushView(new ShortcutFormViewHost(m_shortcut, ShortcutFormViewHost::Duplicate));
}

RemoveShortcutAction::RemoveShortcutAction(ShortcutPtr shortcut)
    : AbstractAction(tr("Remove link"), ImageURL(BuiltinIcon::Trash)), m_shortcut(std::move(shortcut)) {
  style = Style::Danger;
}

void RemoveShortcutAction::execute(ApplicationContext *context) {
  if (!context || !context->navigation)
    return;
  const QString name = core::shownLine(m_shortcut->name());
  context->navigation->confirmAlert(
      tr("Are you sure?"),
      name.isEmpty() ? tr("The link will be removed.") : tr("The link \"%1\" will be removed.").arg(name),
      tr("Remove"), [context, id = m_shortcut->id()] {
        ServiceRegistry *registry = services(context);
        ShortcutService *shortcuts = registry ? registry->shortcutService() : nullptr;
        if (shortcuts && shortcuts->removeShortcut(id))
          toast(context, tr("Removed link"), ToastStyle::success);
        else
          toast(context, tr("Failed to remove link"), ToastStyle::danger);
      });
}

ImageURL shortcutIconOf(const Shortcut &shortcut) {
  const ImageURL icon = ImageURL::fromUrlString(shortcut.icon().trimmed());
  return icon.isValid() ? icon : ImageURL(BuiltinIcon::Link);
}

QStringList savedLinkKeywords() { return {QStringLiteral("link"), QStringLiteral("quicklink")}; }
