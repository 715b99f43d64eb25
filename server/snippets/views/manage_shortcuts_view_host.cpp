/*
 * Feeds the saved links to the shared list and detail view. reload() hands the service's links to
 * the section, whose selection callback leads to showShortcut(); that stores the link, builds its
 * metadata and passes it to showItem(). The base then calls back into currentCompleter() and
 * currentPreview(), which both read the stored link. Without a shortcut service the list is simply
 * empty.
 */
#include "server/snippets/views/manage_shortcuts_view_host.h"

#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_preview.h"
#include "server/snippets/views/shortcut_actions.h"

#include <QDateTime>

#include <QStringList>

#include <utility>

namespace {

// The icon key is left out when there is no icon, so a row has it only with a value.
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

ImageURL ManageShortcutsSection::icon(const ShortcutPtr &item) const { return shortcutIconOf(*item); }

std::unique_ptr<ActionPanelState> ManageShortcutsSection::buildActionPanel(const ShortcutPtr &item) {
  return buildShortcutActionPanel(item, Keybind::RemoveAction, {}, false);
}

fuzzy::Match ManageShortcutsSection::match(const ShortcutPtr &item, const fzf::Query &query,
                                           fzf::Matcher &matcher) const {
  // Only the name is scored: typing part of a link's address does not find it.
  const std::string name = core::searchedText(item->name());
  return matcher.matchWeighted({{name, 1.0}}, query);
}

// --- ManageShortcutsViewHost ---

ManageShortcutsViewHost::ManageShortcutsViewHost(QObject *parent) : ManageItemsViewHost(parent) {}

void ManageShortcutsViewHost::initialize() {
  ManageItemsViewHost::initialize();
  const ApplicationContext *app = context();
  m_shortcutService = app && app->services ? app->services->shortcutService() : nullptr;
  // A null selection is ignored here; the detail goes through the base's clearDetail() when the
  // list has no rows or the view is popped.
  m_section.setSelectionCallback([this](const ShortcutPtr *shortcut) {
    if (shortcut)
      showShortcut(*shortcut);
  });
  attachItems(m_section, tr("Search shortcuts..."));
  if (m_shortcutService) {
    // All three signals lead to the same full reload, so no row is patched in place.
    connect(m_shortcutService, &ShortcutService::shortcutSaved, this, &ManageShortcutsViewHost::reload);
    connect(m_shortcutService, &ShortcutService::shortcutUpdated, this, &ManageShortcutsViewHost::reload);
    connect(m_shortcutService, &ShortcutService::shortcutRemoved, this, &ManageShortcutsViewHost::reload);
  }
}

void ManageShortcutsViewHost::reload() {
  m_section.setItems(m_shortcutService ? m_shortcutService->shortcuts() : std::vector<ShortcutPtr>());
}

void ManageShortcutsViewHost::showShortcut(const ShortcutPtr &shortcut) {
  // Must be set before showItem(), which asks for the completer and the preview of the current
  // link.
  m_currentShortcut = shortcut;

  QVariantList metadata;
  metadata.append(linkMetadataRow(tr("Name"), core::textPrefix(shortcut->name(), core::kRowPreviewLength)));
  const ApplicationContext *app = context();
  const AppService *apps = app && app->services ? app->services->appService() : nullptr;
  // A link whose application is not found gets no Application row, rather than an empty one.
  if (const ApplicationPtr application = findShortcutApp(apps, shortcut->app(), shortcut->url())) {
    // A link saved with "default" shows which application that is now: one named Editor reads
    // "Editor (Default)".
    const QString name = shortcut->app() == u"default" ? tr("%1 (Default)").arg(application->name())
                                                       : application->name();
    metadata.append(linkMetadataRow(tr("Application"), name, application->icon().toString()));
  }
  metadata.append(linkMetadataRow(tr("Opened"), QString::number(shortcut->openCount())));
  // A link that was never opened has no last-used time, so the row says so instead of formatting a
  // missing date.
  metadata.append(linkMetadataRow(
      tr("Last Opened"), shortcut->lastUsedAt() ? shortcut->lastUsedAt()->toString(Qt::TextDate) : tr("Never")));
  metadata.append(linkMetadataRow(tr("Created at"), shortcut->createdAt().toString(Qt::TextDate)));
  showItem(std::move(metadata));
}

ManageItemsViewHost::Completer ManageShortcutsViewHost::currentCompleter() const {
  return {completerArguments(m_currentShortcut->arguments()), shortcutIconOf(*m_currentShortcut)};
}

ManageItemsViewHost::Preview ManageShortcutsViewHost::currentPreview(const ArgumentValues &values) const {
  QStringList texts;
  // Only the values are passed on, in the order the completer gives them; the argument names are
  // dropped.
  for (const auto &[name, value] : values)
    texts.append(value);
  const QString link = completeShortcutUrl(*m_currentShortcut, texts, nullptr);
  // The length is that of the completed link, after the values are filled in, so typing can push a
  // link over the limit. One of exactly the limit is still shown whole, without the note.
  if (const qsizetype length = link.size(); length > core::kDetailPreviewLength)
    return boundedPreview(core::textPrefix(link, core::kDetailPreviewLength), core::kDetailPreviewLength, length);
  return {link, {}};
}
