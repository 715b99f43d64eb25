/*
 * Turns the content held by the eight root search sections into ids, texts, icons, role values,
 * drag data and action panels, one row at a time. A section's content is put in by its setter, and
 * the functions here read it when the list asks for row `item`; an index outside the rows gives an
 * empty string, an empty value or null. Favourites, results and fallbacks share one set of row
 * texts through `itemAt`, and differ in where alias and shortcut come from and in the panel they
 * ask the item for. The notices and the calculator are held weakly and locked on each use, so a
 * row can outlive the object that makes its actions and then loses only what needed it. The
 * calculator slot at the top is shared by the whole process.
 */
#include "server/root/root_search_sections.h"

#include "server/apps/app_actions.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/core/toast_service.h"
#include "server/desktop/global_shortcut_service.h"
#include "server/files/file_action_panel.h"
#include "server/root/root_item_actions.h"
#include "server/themes/theme_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"

#include <QMimeData>
#include <QUrl>

#include <utility>
#include <variant>

namespace {

// The one slot behind both functions below. It is returned by reference so that the guard can
// write into it, and being local to the function it is created, as null, on first use.
std::shared_ptr<AbstractRootCalculator> &installedRootCalculator() {
  static std::shared_ptr<AbstractRootCalculator> calculator;
  return calculator;
}

} // namespace

// The guard works on the slot itself, not on a copy, and is returned by value, so the caller
// decides how long it lives.
core::HookGuard scopedRootCalculator(std::shared_ptr<AbstractRootCalculator> calculator) {
  core::HookGuard guard;
  guard.assign(installedRootCalculator(), std::move(calculator));
  return guard;
}

// Hands out a copy of the pointer, so a caller shares ownership of the calculator it got and does
// not notice a later change of the slot. Null while the slot is empty.
std::shared_ptr<AbstractRootCalculator> rootCalculator() { return installedRootCalculator(); }

namespace {

// Counts the bytes kept of the query; the "..." comes on top, so a shortened text can reach 33
// bytes.
constexpr std::size_t kFallbackQueryBytes = 30;

// The strings are the names under which QML sees the roles, so renaming one breaks the delegates
// that use it. The table must list the same roles as rootRoleDefaults() below.
const QHash<int, QByteArray> &rootRoleNames() {
  static const QHash<int, QByteArray> names{
      {AliasRole, "alias"},
      {IsActiveRole, "isActive"},
      {AccessoryTextRole, "accessoryText"},
      {AccessoryColorRole, "accessoryColor"},
      {IsCalculatorRole, "isCalculator"},
      {CalcQuestionRole, "calcQuestion"},
      {CalcQuestionUnitRole, "calcQuestionUnit"},
      {CalcAnswerRole, "calcAnswer"},
      {CalcAnswerUnitRole, "calcAnswerUnit"},
      {IsFileRole, "isFile"},
  };
  return names;
}

// One value for each role in rootRoleNames(), already of the role's type: an empty string for
// texts and colours, false for flags. A new role needs an entry in both tables.
const QHash<int, QVariant> &rootRoleDefaults() {
  static const QHash<int, QVariant> defaults{
      {AliasRole, QString()},
      {IsActiveRole, false},
      {AccessoryTextRole, QString()},
      {AccessoryColorRole, QString()},
      {IsCalculatorRole, false},
      {CalcQuestionRole, QString()},
      {CalcQuestionUnitRole, QString()},
      {CalcAnswerRole, QString()},
      {CalcAnswerUnitRole, QString()},
      {IsFileRole, false},
  };
  return defaults;
}

// "#aarrggbb" in lower case, whatever the alpha.
QString argbText(const QColor &color) { return color.name(QColor::HexArgb); }

// Resolves the colour to text for QML, trying the kinds in turn. A literal colour and a ready text
// need no theme; opaque red becomes "#ffff0000". A theme role needs the current theme and gives an
// empty string without one.
QString accessoryColorText(const ColorLike &color) {
  if (const auto *literal = std::get_if<QColor>(&color))
    return argbText(*literal);
  if (const auto *text = std::get_if<QString>(&color))
    return *text;
  const std::shared_ptr<const ThemeFile> theme = ThemeService::currentTheme();
  if (const auto *role = std::get_if<ThemeColorRole>(&color))
    return theme ? argbText(theme->color(*role)) : QString();
  // The last kind left: std::get throws on any other, so a kind added to ColorLike must be handled
  // above this line.
  const auto &pair = std::get<LightDarkColor>(color);
  // The light colour needs a theme known to be light; without a theme the dark one is taken.
  return theme && !theme->isDark() ? pair.light : pair.dark;
}

// The common start of the panels built in this section code: update, link and the exchange-rate
// notice. The other rows get a panel made by their entry, item, calculator or the file builder.
std::unique_ptr<ActionPanelState> listPanel() {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  return panel;
}

// Offers the same thing in two formats, so a drop target that takes no URLs can still take the
// text.
std::unique_ptr<QMimeData> urlAndText(const QUrl &url, const QString &text) {
  auto mime = std::make_unique<QMimeData>();
  mime->setUrls({url});
  mime->setText(text);
  return mime;
}

// The path without the separators after its last component, so that "/a/b/" is "b" in "/a".
std::filesystem::path withoutTrailingSeparator(std::filesystem::path path) {
  // "/a/b/" has an empty last component, so its parent is "/a/b", which has a file name and ends
  // the loop. The has_relative_path test stops at a bare root: the parent of "/" is "/" again, and
  // the loop would never end.
  while (path.has_relative_path() && !path.has_filename())
    path = path.parent_path();
  return path;
}


} // namespace

QString shortenFallbackQuery(const std::string &query) {
  if (query.size() <= kFallbackQueryBytes)
    return QString::fromStdString(query);
  // The query is longer than 30 bytes here, so query[cut], the first byte to be dropped, exists.
  // With 29 ASCII letters followed by a two-byte character, byte 30 is a continuation byte, the
  // cut moves back to 29, and the result is the 29 letters and "...".
  std::size_t cut = kFallbackQueryBytes;
  // Back off continuation bytes so that the character at the cut is left out whole.
  while (cut > 0 && (static_cast<unsigned char>(query[cut]) & 0xC0) == 0x80)
    --cut;
  return QString::fromUtf8(query.data(), qsizetype(cut)) + QStringLiteral("...");
}

QHash<int, QByteArray> RootSearchSectionBase::roleNames() const { return rootRoleNames(); }

QHash<int, QVariant> RootSearchSectionBase::defaultRoleValues() const { return rootRoleDefaults(); }

// --- update ---

QString RootUpdateSection::itemId(int item) const { return has(item) ? QStringLiteral("update:") + m_update->tag : QString(); }

QString RootUpdateSection::itemTitle(int item) const {
  return has(item) ? tr("Orvanta %1 is available").arg(m_update->tag) : QString();
}

// The running version comes from the notices, so the subtitle is empty once they are gone, while
// the title still stands on the stored update.
QString RootUpdateSection::itemSubtitle(int item) const {
  const std::shared_ptr<AbstractRootNotices> notices = m_notices.lock();
  return has(item) && notices ? tr("You are running %1").arg(notices->currentVersion()) : QString();
}

std::optional<ImageURL> RootUpdateSection::itemIcon(int item) const {
  if (!has(item))
    return std::nullopt;
  return ImageURL(BuiltinIcon::Download).setBackgroundTint(ThemeColorRole::AccentBlue);
}

QVariant RootUpdateSection::data(int item, int role) const {
  if (!has(item) || role != AccessoryTextRole)
    return {};
  return tr("Update");
}

// Install and skip are made by the notices, so without them there is no panel at all, not one with
// only the release notes. The skip action has the same RemoveAction keybind as the dismissal of a
// news row.
std::unique_ptr<ActionPanelState> RootUpdateSection::actionPanel(int item) {
  const std::shared_ptr<AbstractRootNotices> notices = m_notices.lock();
  if (!has(item) || !notices)
    return nullptr;
  auto panel = listPanel();
  ActionPanelSectionState *section = panel->addSection();
  section->addAction(notices->createInstallAction())->primary = true;
  section->addAction(std::make_shared<OpenInBrowserAction>(QUrl(m_update->releaseUrl), tr("View Release Notes")));
  section->addAction(notices->createSkipAction())->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction)};
  return panel;
}

// --- news ---

QString RootNewsSection::itemId(int item) const {
  // The prefix keeps a news id apart from an update or calculator row with the same text after its
  // own prefix.
  return has(item) ? QStringLiteral("news:") + QString::fromStdString(m_items[std::size_t(item)].id) : QString();
}

QString RootNewsSection::itemTitle(int item) const { return has(item) ? m_items[std::size_t(item)].title : QString(); }

QString RootNewsSection::itemSubtitle(int item) const {
  return has(item) ? m_items[std::size_t(item)].subtitle : QString();
}

std::optional<ImageURL> RootNewsSection::itemIcon(int item) const {
  if (!has(item))
    return std::nullopt;
  return m_items[std::size_t(item)].icon;
}

// The panel can be missing in two ways: the entry has no builder, or the builder returns null.
// Both give null before the dismissal is added, so a panel holding nothing but the dismissal is
// never shown.
std::unique_ptr<ActionPanelState> RootNewsSection::actionPanel(int item) {
  if (!has(item) || !m_items[std::size_t(item)].actionPanel)
    return nullptr;
  // Refers into m_items, so it holds only until setItems replaces the rows.
  const RootNewsEntry &entry = m_items[std::size_t(item)];
  std::unique_ptr<ActionPanelState> panel = entry.actionPanel(applicationContext());
  if (!panel)
    return nullptr;
  // Without the notices the entry keeps its own panel and just lacks the dismissal.
  if (const std::shared_ptr<AbstractRootNotices> notices = m_notices.lock())
    panel->addSection()->addAction(notices->createDismissAction(entry.id))->shortcuts = {
        Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction)};
  return panel;
}

// --- link ---

QString RootLinkSection::itemTitle(int item) const { return has(item) ? m_link->url : QString(); }

// The icon is that of the opening application; a link without one still has its row and title.
std::optional<ImageURL> RootLinkSection::itemIcon(int item) const {
  if (!has(item) || !m_link->application)
    return std::nullopt;
  return m_link->application->icon();
}

// The text is the address exactly as stored, while the URL is parsed tolerantly and may differ
// from it, for example by an encoded space.
std::unique_ptr<QMimeData> RootLinkSection::createMimeData(int item) {
  if (!has(item))
    return nullptr;
  return urlAndText(QUrl(m_link->url, QUrl::TolerantMode), m_link->url);
}

// Opening is the only action, so a link without an application has no panel.
std::unique_ptr<ActionPanelState> RootLinkSection::actionPanel(int item) {
  if (!has(item) || !m_link->application)
    return nullptr;
  auto panel = listPanel();
  panel->addSection()->addAction(std::make_shared<OpenAppAction>(
      m_link->application, tr("Open in %1").arg(m_link->application->name()), QStringList{m_link->url}, true));
  return panel;
}

// --- calculator ---

QString RootCalculatorSection::itemId(int item) const {
  // The setters keep notice and answer exclusive, so the order of these two checks does not
  // matter. The id of an answer is built from the question alone, so it stays the same when only
  // the answer changes.
  if (hasNotice(item))
    return QStringLiteral("calc:exchange-rates");
  return has(item) ? QStringLiteral("calc:") + m_answer->question : QString();
}

QString RootCalculatorSection::itemTitle(int item) const {
  if (hasNotice(item))
    return tr("Exchange rates are not loaded yet");
  // For the question "2+2" and the answer "4" this reads "2+2 = 4".
  return has(item) ? m_answer->question + QStringLiteral(" = ") + m_answer->answer : QString();
}

QString RootCalculatorSection::itemSubtitle(int item) const {
  return hasNotice(item) ? tr("Currency conversions need them") : QString();
}

std::optional<ImageURL> RootCalculatorSection::itemIcon(int item) const {
  if (!has(item) && !hasNotice(item))
    return std::nullopt;
  return ImageURL(BuiltinIcon::Calculator);
}

QVariant RootCalculatorSection::data(int item, int role) const {
  // The exchange-rate notice fails this test too, so its row does not claim to be a calculator row
  // and is described by its title and subtitle.
  if (!has(item))
    return {};
  switch (role) {
  case IsCalculatorRole:
    return true;
  case CalcQuestionRole:
    return m_answer->question;
  case CalcQuestionUnitRole:
    return m_answer->questionUnit.value_or(QString());
  case CalcAnswerRole:
    return m_answer->answer;
  case CalcAnswerUnitRole:
    return m_answer->answerUnit.value_or(QString());
  default:
    return {};
  }
}

std::unique_ptr<ActionPanelState> RootCalculatorSection::actionPanel(int item) {
  if (hasNotice(item)) {
    auto panel = listPanel();
    // The text is looked up in the translation context of the action, not of this section, so the
    // translation must exist under that name.
    panel->addSection()
        ->addAction(std::make_shared<RefreshExchangeRatesAction>(
            QCoreApplication::translate("RefreshExchangeRatesAction", "Refresh Exchange Rates"),
            ImageURL(BuiltinIcon::Globe01)))
        ->primary = true;
    return panel;
  }
  if (!has(item))
    return nullptr;
  // The lock keeps the calculator alive during the call. The panel is given the weak pointer
  // instead, so an open panel is not handed ownership of the calculator.
  const std::shared_ptr<AbstractRootCalculator> calculator = m_calculator.lock();
  return calculator ? calculator->answerPanel(*m_answer, m_calculator) : nullptr;
}

// --- root items ---

QString RootItemSection::itemId(int item) const {
  const std::shared_ptr<RootItem> root = itemAt(item);
  return root ? QString::fromStdString(root->uniqueId().toString()) : QString();
}

QString RootItemSection::itemTitle(int item) const {
  const std::shared_ptr<RootItem> root = itemAt(item);
  return root ? root->displayName() : QString();
}

// Asking for this text has an effect: the item is told that its row is shown. The call comes
// before the subtitle is read, so a text the item changes in response is already the one returned.
QString RootItemSection::itemSubtitle(int item) const {
  const std::shared_ptr<RootItem> root = itemAt(item);
  if (!root)
    return QString();
  // Only a drawn row asks for its second text.
  root->rowShown(applicationContext());
  return root->subtitle();
}

std::optional<ImageURL> RootItemSection::itemIcon(int item) const {
  const std::shared_ptr<RootItem> root = itemAt(item);
  if (!root)
    return std::nullopt;
  return root->iconUrl();
}

// Without metadata the alias is an empty value, meaning not known here; with metadata but no alias
// it is an empty string. Text and colour of the accessory are separate roles, so each request
// fetches the accessories again.
QVariant RootItemSection::rootItemData(const RootItem &item, const RootItemMetadata *metadata, int role) const {
  switch (role) {
  case AliasRole:
    if (!metadata)
      return {};
    return metadata->alias ? QString::fromStdString(*metadata->alias) : QString();
  case IsActiveRole:
    return item.isActive();
  case AccessoryTextRole:
  case AccessoryColorRole: {
    // Only the first accessory is shown in the root list.
    const std::vector<ListItemAccessory> accessories = item.accessories();
    if (accessories.empty())
      return {};
    const ListItemAccessory &first = accessories.front();
    if (role == AccessoryTextRole)
      return first.text;
    return first.color ? accessoryColorText(*first.color) : QString();
  }
  default:
    return {};
  }
}

// A row shows its shortcut only when pressing it can work: the context, its services and the
// shortcut service must exist, and the service must report itself available. This is asked on each
// call, so a change in availability shows the next time the row is read.
Keyboard::Shortcut RootItemSection::launchShortcut(const RootItemMetadata &metadata) const {
  if (!metadata.shortcut || metadata.shortcut->empty())
    return {};
  const ApplicationContext *context = applicationContext();
  const GlobalShortcutService *shortcuts =
      context && context->services ? context->services->globalShortcuts() : nullptr;
  if (!shortcuts || !shortcuts->isAvailable())
    return {};
  return Keyboard::Shortcut::fromString(QString::fromStdString(*metadata.shortcut));
}

// --- favourites ---

std::shared_ptr<RootItem> RootFavoritesSection::itemAt(int item) const {
  // The lower bound is tested before the cast, since -1 would turn into a huge index.
  return item >= 0 && item < count() ? m_items[std::size_t(item)] : nullptr;
}

Keyboard::Shortcut RootFavoritesSection::itemShortcut(int item) const {
  const std::shared_ptr<RootItem> root = itemAt(item);
  if (!root || !m_manager)
    return {};
  return launchShortcut(m_manager->itemMetadata(root->uniqueId()));
}

QVariant RootFavoritesSection::data(int item, int role) const {
  const std::shared_ptr<RootItem> root = itemAt(item);
  if (!root)
    return {};
  // The metadata is looked up for the alias only, as the other roles come from the item itself.
  // The local copy outlives the call that takes its address.
  if (role == AliasRole && m_manager) {
    const RootItemMetadata metadata = m_manager->itemMetadata(root->uniqueId());
    return rootItemData(*root, &metadata, role);
  }
  return rootItemData(*root, nullptr, role);
}

std::unique_ptr<ActionPanelState> RootFavoritesSection::actionPanel(int item) {
  const std::shared_ptr<RootItem> root = itemAt(item);
  return root ? root->actionPanel(applicationContext()) : nullptr;
}

// --- results ---

std::shared_ptr<RootItem> RootResultsSection::itemAt(int item) const {
  return item >= 0 && item < count() ? m_results[std::size_t(item)].item : nullptr;
}

QString RootResultsSection::title() const {
  // The count is that of the rows now held, so three hits read "Results (3)"; the empty query
  // shows suggestions without a number.
  return m_isEmptyQuery ? tr("Suggestions") : tr("Results (%1)").arg(count());
}

Keyboard::Shortcut RootResultsSection::itemShortcut(int item) const {
  if (item < 0 || item >= count())
    return {};
  // Taken from the stored entry, unlike in the favourites, so a shortcut changed later appears
  // only after the next setResults.
  return launchShortcut(m_results[std::size_t(item)].metadata);
}

QVariant RootResultsSection::data(int item, int role) const {
  // The item is dereferenced below, so an entry with a null item is turned away along with a bad
  // index.
  if (item < 0 || item >= count() || !m_results[std::size_t(item)].item)
    return {};
  const RootResultEntry &entry = m_results[std::size_t(item)];
  return rootItemData(*entry.item, &entry.metadata, role);
}

std::unique_ptr<ActionPanelState> RootResultsSection::actionPanel(int item) {
  const std::shared_ptr<RootItem> root = itemAt(item);
  return root ? root->actionPanel(applicationContext()) : nullptr;
}

// --- files ---

QString RootFilesSection::itemId(int item) const {
  // The id is the full path, and createMimeData uses it as the path to drag, so it must stay a
  // plain path without a prefix. UTF-16 is what QString stores, which spares a detour through a
  // narrow encoding.
  return has(item) ? QString::fromStdU16String(m_files[std::size_t(item)].path.u16string()) : QString();
}

QString RootFilesSection::itemTitle(int item) const {
  return has(item) ? QString::fromStdString(core::lastPathComponent(m_files[std::size_t(item)].path)) : QString();
}

QString RootFilesSection::itemSubtitle(int item) const {
  if (!has(item))
    return {};
  // The trailing separator must go first: the parent of "/a/b/" would otherwise be "/a/b", the
  // row's own folder, instead of "/a". Only then is the parent shortened for display.
  const std::filesystem::path parent = withoutTrailingSeparator(m_files[std::size_t(item)].path).parent_path();
  return QString::fromStdU16String(core::compressPath(parent).u16string());
}

std::optional<ImageURL> RootFilesSection::itemIcon(int item) const {
  if (!has(item))
    return std::nullopt;
  return ImageURL::fileIcon(m_files[std::size_t(item)].path);
}

std::unique_ptr<QMimeData> RootFilesSection::createMimeData(int item) {
  if (!has(item))
    return nullptr;
  const QString path = itemId(item);
  return urlAndText(QUrl::fromLocalFile(path), path);
}

std::unique_ptr<ActionPanelState> RootFilesSection::actionPanel(int item) {
  if (!has(item))
    return nullptr;
  return buildFileActionPanel(m_files[std::size_t(item)].path, applicationContext());
}

QVariant RootFilesSection::data(int item, int role) const {
  if (!has(item) || role != IsFileRole)
    return {};
  return true;
}

// --- fallbacks ---

std::shared_ptr<RootItem> RootFallbackSection::itemAt(int item) const {
  return item >= 0 && item < count() ? m_items[std::size_t(item)] : nullptr;
}

// For the query "cats" this reads: Use "cats" with... The shortening affects the title only; the
// stored query stays whole.
QString RootFallbackSection::title() const { return tr("Use \"%1\" with...").arg(shortenFallbackQuery(m_query)); }

QVariant RootFallbackSection::data(int item, int role) const {
  const std::shared_ptr<RootItem> root = itemAt(item);
  // A fallback row shows no alias; active flag and accessories are answered as for any other item
  // row.
  if (!root || role == AliasRole)
    return {};
  return rootItemData(*root, nullptr, role);
}

// Uses the item's fallback panel, not the one favourites and results open. The query is not passed
// along: in this section it serves the title alone.
std::unique_ptr<ActionPanelState> RootFallbackSection::actionPanel(int item) {
  const std::shared_ptr<RootItem> root = itemAt(item);
  return root ? root->fallbackActionPanel() : nullptr;
}
