// The font browser's grid, its actions and its two views; see the header.
#include "server/pickers/font_grid_model.h"

#include "server/commands/abstract_cmd.h"
#include "server/commands/command_controller.h"
#include "server/config/config_manager.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/local_storage_scope.h"
#include "server/core/service_registry.h"
#include "server/themes/theme_file.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/completion_model.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"

#include <QJsonValue>

namespace {

// Storage key of the chosen category. The value kept under it is the untranslated name, see
// storedNames().
const QString kCategoryKey = QStringLiteral("fontCategory");

// For display only: what is stored or compared stays untranslated, so a change of interface
// language keeps the choice.
QString translatedCategory(const QString &name) {
  return QCoreApplication::translate("font-categories", name.toUtf8().constData());
}

} // namespace

// --- source ---

int FontGridSource::count() const { return int(m_resultsMode ? m_results.size() : m_families.size()); }

// count() follows the mode, so the index is checked against the same list that is then read.
const FontFamily *FontGridSource::familyAt(int item) const {
  if (item < 0 || item >= count())
    return nullptr;
  return m_resultsMode ? m_results[std::size_t(item)].item : m_families[std::size_t(item)];
}

QString FontGridSource::cellTitle(int item) const {
  const FontFamily *family = familyAt(item);
  return family ? family->name : QString();
}

std::optional<ImageURL> FontGridSource::cellIcon(int item) const {
  const FontFamily *family = familyAt(item);
  if (!family)
    return std::nullopt;
  // With no sample text there is nothing to draw in the family itself, so a "?" with no family
  // name stands in.
  if (family->sample.isEmpty())
    return ImageURL::fontPreview(QString(), QStringLiteral("?")).setFill(ColorLike(ThemeColorRole::CoreForeground));
  ImageURL preview = ImageURL::fontPreview(family->family, family->sample);
  // Colour emoji families get no fill, so the foreground colour is set only on previews of
  // ordinary glyphs.
  if (!family->colorEmoji)
    preview.setFill(ColorLike(ThemeColorRole::CoreForeground));
  return preview;
}

// The actions copy the strings they need, so they hold no pointer into the family list. Copying
// takes the display name, while preview and "Set as" take `family`, the same field the cell
// preview is drawn with.
std::unique_ptr<ActionPanelState> FontGridSource::actionPanel(int item) {
  const FontFamily *family = familyAt(item);
  if (!family)
    return nullptr;
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ActionPanelSectionState *section = panel->addSection();
  section->addAction(std::make_shared<PreviewFontAction>(family->family, family->category));
  auto copy = std::make_shared<CopyToClipboardAction>(
      ClipboardText{family->name}, QCoreApplication::translate("font-grid-model", "Copy font family"));
  copy->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::CopyAction)};
  section->addAction(std::move(copy));
  section->addAction(std::make_shared<SetAppFont>(family->family));
  return panel;
}

// The pointers lead into the font service's list and are not owned. The call also leaves results
// mode, so count() and familyAt() read this list from now on.
void FontGridSource::setFamilies(std::vector<const FontFamily *> families) {
  m_families = std::move(families);
  m_resultsMode = false;
}

// Copied out of the span, so the section does not depend on the scorer's storage afterwards.
void FontGridSource::setResults(std::span<const Scored<const FontFamily *>> results) {
  m_results.assign(results.begin(), results.end());
  m_resultsMode = true;
}

// --- model ---

FontGridModel::FontGridModel(QObject *parent) : SectionGridModel(parent) {}

// Empty without a font service, so the loops over it simply do nothing.
std::span<const FontFamily> FontGridModel::families() const {
  if (!m_fonts)
    return {};
  const std::vector<FontFamily> &all = m_fonts->families();
  return {all.data(), all.size()};
}

// Needs the context, from which the font service is taken. The name and category lists are
// appended to, not replaced, so a second call would double them and break the match between
// m_utf8Names and families().
void FontGridModel::initialize() {
  ApplicationContext *ctx = context();
  m_fonts = ctx && ctx->services ? ctx->services->fontService() : nullptr;
  connect(this, &SectionGridModel::selectionChanged, this, &FontGridModel::updateNavigationTitle);
  setColumns(6);
  setAspectRatio(1.0);
  setInset(0.15);

  // Collects the category bits of all families, so that only categories with at least one family
  // are offered. With families of bits 001 and 101, covered is 101 and the category of bit 010 is
  // left out.
  std::uint64_t covered = 0;
  for (const FontFamily &family : families()) {
    covered |= family.categories;
    m_utf8Names.push_back(family.name.toStdString());
  }
  for (const FontCategory category : FontService::categories())
    if (covered & fontCategoryBit(category)) {
      m_categoryValues.push_back(category);
      m_categoryNames.push_back(FontService::categoryName(category));
    }
  rebuildAllFonts();
  setFilter(QString());
}

void FontGridModel::rebuildAllFonts() {
  std::vector<const FontFamily *> shown;
  for (const FontFamily &family : families())
    if (!m_categoryFilter || (family.categories & fontCategoryBit(*m_categoryFilter)))
      shown.push_back(&family);
  // Taken before the move below, which leaves `shown` without its elements.
  const int count = int(shown.size());
  m_allFonts.setFamilies(std::move(shown));
  m_allFonts.setTitle(m_categoryFilter
                          ? QStringLiteral("%1 (%2)").arg(translatedCategory(FontService::categoryName(*m_categoryFilter))).arg(count)
                          : tr("All Fonts (%1)").arg(count));
}

// Empty text shows the list that rebuildAllFonts() prepared; other text is scored over all
// families, with the category checked inside the scoring.
void FontGridModel::setFilter(const QString &text) {
  m_text = text;
  m_searchMode = !text.isEmpty();
  if (m_searchMode) {
    const std::string query = text.toStdString();
    const std::optional<FontCategory> filter = m_categoryFilter;
    const std::span<const FontFamily> all = families();
    const std::vector<std::string> &names = m_utf8Names;
    // Run by the scorer, possibly on several threads at once, so it only reads what it captures.
    // The default Match keeps a family outside the category out of the results.
    const auto scoring = [filter, all, &names](const FontFamily &family, const fzf::Query &parsed) {
      if (filter && !(family.categories & fontCategoryBit(*filter)))
        return fuzzy::Match{};
      // The position in the span gives the index of the prepared UTF-8 name: a family at
      // all.data() + 3 uses names[3]. This holds only while the scorer passes references to the
      // elements of `all` itself, not copies, and m_utf8Names keeps the order of families().
      const std::string &name = names[std::size_t(&family - all.data())];
      return fzf::Matcher::threadInstance().matchWeighted({fzf::WeightedField{name, 1.0}}, parsed);
    };
    const auto results = m_scorer.score(all, query, scoring);
    m_results.setResults(results);
    m_results.setTitle(tr("Results (%1)").arg(results.size()));
  }
  showOnly(m_searchMode ? &m_results : &m_allFonts);
}

// The index counts the offered categories from 0, without the "All" entry of the view's choice.
void FontGridModel::setCategoryFilter(std::optional<int> index) {
  if (!index || *index < 0 || *index >= int(m_categoryValues.size()))
    m_categoryFilter.reset();
  else
    m_categoryFilter = m_categoryValues[std::size_t(*index)];
  // Rebuilt before setFilter(), which shows this list when the text is empty; while searching it
  // is ready for the moment the text is cleared.
  rebuildAllFonts();
  // With text present the results are scored again: the old ones may lie outside the category.
  setFilter(m_text);
}

// Swaps the grid to the one given section. The flag is raised for this reload alone, and the first
// cell is selected last, once the new section is in place.
void FontGridModel::showOnly(GridSource *source) {
  clearSources();
  addSource(source);
  resetOnReload = true;
  reload();
  resetOnReload = false;
  selectFirst();
}

// Connected to selectionChanged. The callback gets the general section type, hence the cast;
// without a family it returns an empty title.
void FontGridModel::updateNavigationTitle() {
  titleBySelection([](const GridSource &section, int item) {
    const auto *source = dynamic_cast<const FontGridSource *>(&section);
    const FontFamily *family = source ? source->familyAt(item) : nullptr;
    return family ? family->name : QString();
  });
}

// --- actions ---

PreviewFontAction::PreviewFontAction(QString family, FontCategory category)
    : m_family(std::move(family)), m_category(category) {
  m_title = tr("Preview font");
  m_icon = ImageURL::builtin(BuiltinIcon::Eye);
}

void PreviewFontAction::execute(ApplicationContext *context) {
  if (context && context->navigation)
    context->navigation->pushView(new FontDemoViewHost(m_family, m_category));
}

SetAppFont::SetAppFont(QString family) : m_family(std::move(family)) {
  m_title = tr("Set as Orvanta font");
  m_icon = ImageURL::builtin(BuiltinIcon::Text);
}

void SetAppFont::execute(ApplicationContext *context) {
  config::Manager *config = context && context->services ? context->services->config() : nullptr;
  if (!config)
    return;
  // Only the family is filled in, so the merge carries no other setting.
  config::PartialConfig change;
  change.font.emplace();
  change.font->normal.family = m_family.toStdString();
  config->mergeWithUser(change);
}

// --- views ---

FontDemoViewHost::FontDemoViewHost(QString family, FontCategory category)
    : m_family(std::move(family)), m_category(category) {}

// Empty text when there is no context or font service.
QString FontDemoViewHost::showcaseMarkdown() const {
  ApplicationContext *ctx = context();
  FontService *fonts = ctx && ctx->services ? ctx->services->fontService() : nullptr;
  return fonts ? fonts->showcaseMarkdown(m_family, m_category) : QString();
}

QUrl FontDemoViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("FontDemoView")); }

// The variant has to hold a plain, non-const QObject pointer for QML, while this method is const;
// hence both casts.
QVariantMap FontDemoViewHost::qmlProperties() const {
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(const_cast<FontDemoViewHost *>(this)))}};
}

// The model is a child of the host and is deleted with it.
FontBrowserViewHost::FontBrowserViewHost()
    : CategoryGridViewHost(QStringLiteral("BrowseFontsView"), QStringLiteral("CategoryFilterAccessory")),
      m_model(new FontGridModel(this)) {}

// Position 0 is "All" and position n is the model's category n - 1, the same order as the visible
// entries. Both restoring and storing rely on that.
QStringList FontBrowserViewHost::storedNames() const { return QStringList{QStringLiteral("All")} + m_model->categoryNames(); }

// The order matters: the model reads its services from the context, and its category names exist
// only after its own initialize(). The entries must be listed before a stored choice can be
// selected by index.
void FontBrowserViewHost::initialize() {
  m_model->setContext(context(), this);
  m_model->initialize();
  setSearchPlaceholderText(QCoreApplication::translate("FontGridModel", "Search fonts..."));
  QStringList entries{tr("All")};
  for (const QString &name : m_model->categoryNames())
    entries << translatedCategory(name);
  categoryFilterModel()->setItemsFromStrings(entries);

  const CommandController *controller = commandController();
  if (!controller)
    return;
  const QJsonValue stored = controller->storage().getItem(kCategoryKey);
  if (!stored.isString())
    return;
  // indexOf() gives -1 for a name no longer offered and 0 for "All"; both leave the unfiltered
  // grid that the model already shows.
  if (const int index = int(storedNames().indexOf(stored.toString())); index > 0)
    setCategoryFilter(index);
}

void FontBrowserViewHost::textChanged(const QString &text) { m_model->setFilter(text); }

// The model starts with an empty filter, so text already in the search field is applied here.
void FontBrowserViewHost::viewShown() { m_model->setFilter(searchText()); }

// Shifts from the choice's index to the model's: 0 clears the filter, 3 selects category 2.
void FontBrowserViewHost::categoryChosen(int index) {
  m_model->setCategoryFilter(index > 0 ? std::optional(index - 1) : std::nullopt);
  if (const CommandController *controller = commandController()) {
    const QStringList names = storedNames();
    controller->storage().setItem(kCategoryKey, index >= 0 && index < names.size() ? names[index] : QString());
  }
}
