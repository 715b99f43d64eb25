#include "server/snippets/manage_shortcuts_view_host.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_preview.h"
#include "server/root/app_service.h"
#include "server/snippets/shortcut_actions.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"

#include <QDateTime>

#include <utility>

namespace {

QVariantMap linkMetadataRow(const QString &label, const QString &value, const QString &icon = {}) {
  QVariantMap row{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
  if (!icon.isEmpty())
    row.insert(QStringLiteral("icon"), icon);
  return row;
}

} // namespace

// --- ManageShortcutsSection ---

QString ManageShortcutsSection::title(const ShortcutPtr &item) const {
  return core::textPrefix(item->name(), core::kRowPreviewLength);
}

ImageURL ManageShortcutsSection::icon(const ShortcutPtr &item) const { return ImageURL::fromUrlString(item->icon()); }

std::unique_ptr<ActionPanelState> ManageShortcutsSection::buildActionPanel(const ShortcutPtr &item) {
  return buildShortcutActionPanel(item, Keybind::RemoveAction, {}, false);
}

fuzzy::Match ManageShortcutsSection::match(const ShortcutPtr &item, const fzf::Query &query,
                                           fzf::Matcher &matcher) const {
  const std::string name = core::searchedText(item->name());
  return matcher.matchWeighted({{name, 1.0}}, query);
}

// --- ManageShortcutsViewHost ---

ManageShortcutsViewHost::ManageShortcutsViewHost(QObject *parent) : DetailListViewHost(parent) {}

void ManageShortcutsViewHost::initialize() {
  DetailListViewHost::initialize();
  const ApplicationContext *app = context();
  m_shortcutService = app && app->services ? app->services->shortcutService() : nullptr;
  m_section.setSelectionCallback([this](const ShortcutPtr *shortcut) {
    if (shortcut)
      showShortcut(*shortcut);
  });
  listModel()->addSource(&m_section);
  setSearchPlaceholderText(tr("Search shortcuts..."));
  if (m_shortcutService) {
    connect(m_shortcutService, &ShortcutService::shortcutSaved, this, &ManageShortcutsViewHost::reload);
    connect(m_shortcutService, &ShortcutService::shortcutUpdated, this, &ManageShortcutsViewHost::reload);
    connect(m_shortcutService, &ShortcutService::shortcutRemoved, this, &ManageShortcutsViewHost::reload);
  }
  if (NavigationController *nav = navigation())
    connect(nav, &NavigationController::completionValuesChanged, this, [this] {
      if (isCurrentView())
        updateLinkPreview();
    });
  connect(listModel(), &QAbstractItemModel::modelReset, this, [this] {
    if (listModel()->rowCount() == 0)
      clearDetail();
  });
}

void ManageShortcutsViewHost::pushed() { reload(); }

void ManageShortcutsViewHost::deactivate() { clearDetail(); }

void ManageShortcutsViewHost::reload() {
  m_section.setItems(m_shortcutService ? m_shortcutService->shortcuts() : std::vector<ShortcutPtr>());
}

void ManageShortcutsViewHost::showShortcut(const ShortcutPtr &shortcut) {
  m_currentShortcut = shortcut;

  m_detailMetadata.clear();
  m_detailMetadata.append(linkMetadataRow(tr("Name"), core::textPrefix(shortcut->name(), core::kRowPreviewLength)));
  const ApplicationContext *app = context();
  const AppService *apps = app && app->services ? app->services->appService() : nullptr;
  if (const ApplicationPtr application = findShortcutApp(apps, shortcut->app(), shortcut->url())) {
    const QString name = shortcut->app() == u"default" ? tr("%1 (Default)").arg(application->name())
                                                       : application->name();
    m_detailMetadata.append(linkMetadataRow(tr("Application"), name, application->icon().toString()));
  }
  m_detailMetadata.append(linkMetadataRow(tr("Opened"), QString::number(shortcut->openCount())));
  m_detailMetadata.append(linkMetadataRow(
      tr("Last Opened"), shortcut->lastUsedAt() ? shortcut->lastUsedAt()->toString(Qt::TextDate) : tr("Never")));
  m_detailMetadata.append(linkMetadataRow(tr("Created at"), shortcut->createdAt().toString(Qt::TextDate)));

  if (isCurrentView())
    applyCompleter();
  else
    m_completerStale = true;
  updateLinkPreview();
}

// The completer belongs to the view on top: one that is covered sets it when it is shown again.
void ManageShortcutsViewHost::applyCompleter() {
  NavigationController *nav = navigation();
  if (!nav)
    return;
  const std::vector<CommandArgument> arguments =
      m_currentShortcut ? completerArguments(m_currentShortcut->arguments()) : std::vector<CommandArgument>();
  if (arguments.empty())
    nav->destroyCompletion();
  else
    nav->createCompletion(arguments, ImageURL::fromUrlString(m_currentShortcut->icon()));
}

void ManageShortcutsViewHost::reactivated() {
  DetailListViewHost::reactivated();
  if (!std::exchange(m_completerStale, false))
    return;
  applyCompleter();
  updateLinkPreview();
}

void ManageShortcutsViewHost::updateLinkPreview() {
  if (!m_currentShortcut)
    return;
  // Another view's completer is not this one's.
  QStringList values;
  if (const NavigationController *nav = navigation(); nav && isCurrentView())
    for (const auto &[name, value] : nav->completionValues())
      values.append(value);
  m_detailContent = completeShortcutUrl(*m_currentShortcut, values, false);
  if (const qsizetype length = m_detailContent.size(); length > core::kDetailPreviewLength)
    m_detailContent = core::textPrefix(m_detailContent, core::kDetailPreviewLength) + QStringLiteral("\n\n") +
                      tr("\u2026 The preview shows the first %L1 of %L2 characters.")
                          .arg(core::kDetailPreviewLength)
                          .arg(length);
  m_hasDetail = true;
  emit detailChanged();
}

void ManageShortcutsViewHost::clearDetail() {
  if (!m_hasDetail && !m_currentShortcut)
    return;
  m_currentShortcut.reset();
  m_hasDetail = false;
  m_detailContent.clear();
  m_detailMetadata.clear();
  if (isCurrentView())
    navigation()->destroyCompletion();
  else
    m_completerStale = true;
  emit detailChanged();
}
