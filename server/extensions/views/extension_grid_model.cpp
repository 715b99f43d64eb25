#include "server/extensions/views/extension_grid_model.h"

#include "server/core/text_preview.h"
#include "server/themes/theme_service.h"

#include <QColor>
#include <QJsonArray>

#include <utility>
#include <variant>

namespace {

QString gridText(const std::string &utf8) { return QString::fromStdString(utf8); }

// Everything of a render but its items, which are moved straight into the sections.
render::GridModel withoutItems(const render::GridModel &model) {
  render::GridModel kept;
  extension_views::keepRenderFields(model, kept);
  kept.aspectRatio = model.aspectRatio;
  kept.columns = model.columns;
  kept.inset = model.inset;
  kept.fit = model.fit;
  kept.selectedItemId = model.selectedItemId;
  return kept;
}

} // namespace

double gridInsetFraction(render::GridInset inset) {
  switch (inset) {
  case render::GridInset::Small:
    return 0.1;
  case render::GridInset::Medium:
    return 0.15;
  case render::GridInset::Large:
    return 0.25;
  case render::GridInset::Zero:
    break;
  }
  return 0.0;
}

QString gridCellColorText(const ColorLike &color) {
  struct Visitor {
    QString operator()(const QColor &literal) const { return literal.name(QColor::HexArgb); }
    QString operator()(const QString &raw) const { return raw; }
    QString operator()(ThemeColorRole role) const {
      const std::shared_ptr<const ThemeFile> theme = ThemeService::currentTheme();
      return theme ? theme->color(role).name(QColor::HexArgb) : QString();
    }
    QString operator()(const LightDarkColor &pair) const {
      const std::shared_ptr<const ThemeFile> theme = ThemeService::currentTheme();
      return theme && theme->isLight() ? pair.light : pair.dark;
    }
  };
  return std::visit(Visitor{}, color);
}

// --- ExtensionGridSection ---

ExtensionGridSection::ExtensionGridSection(std::string title, std::vector<render::GridItemViewModel> items,
                                           std::optional<int> columns, std::optional<double> aspectRatio,
                                           std::optional<render::GridInset> inset, bool filtering,
                                           HandlerSender notify,
                                           const std::optional<render::ActionPannelModel> *defaultActions)
    : ExtensionSection(std::move(title), std::move(items), filtering, std::move(notify), defaultActions),
      m_columns(columns), m_aspectRatio(aspectRatio), m_inset(inset) {}

std::optional<double> ExtensionGridSection::inset() const {
  if (!m_inset)
    return std::nullopt;
  return gridInsetFraction(*m_inset);
}

QString ExtensionGridSection::cellTitle(int item) const {
  const render::GridItemViewModel *found = itemAt(item);
  return found ? core::shownLine(found->title) : QString();
}

QString ExtensionGridSection::cellSubtitle(int item) const {
  const render::GridItemViewModel *found = itemAt(item);
  return found ? core::shownLine(found->subtitle) : QString();
}

QString ExtensionGridSection::cellTooltip(int item) const {
  const render::GridItemViewModel *found = itemAt(item);
  return found && found->tooltip ? core::shownLine(*found->tooltip) : QString();
}

std::optional<ImageURL> ExtensionGridSection::cellIcon(int item) const {
  const render::GridItemViewModel *found = itemAt(item);
  const auto *image = found ? std::get_if<render::ImageLike>(&found->content) : nullptr;
  if (!image)
    return std::nullopt;
  ImageURL url = ImageURL::fromImageLike(*image);
  if (!url.isValid())
    return std::nullopt;
  return url;
}

std::optional<QString> ExtensionGridSection::cellColor(int item) const {
  const render::GridItemViewModel *found = itemAt(item);
  const auto *color = found ? std::get_if<ColorLike>(&found->content) : nullptr;
  if (!color)
    return std::nullopt;
  return gridCellColorText(*color);
}

// --- ExtensionGridModel ---

ExtensionGridModel::ExtensionGridModel(HandlerSender notify, QObject *parent)
    : SectionGridModel(parent), m_notify(std::move(notify)) {}

// The base model lists the sections until it goes: take them off its list before they are freed.
ExtensionGridModel::~ExtensionGridModel() { clearSources(); }

void ExtensionGridModel::setExtensionData(const render::GridModel &model, bool resetSelection) {
  setExtensionData(render::GridModel(model), resetSelection);
}

void ExtensionGridModel::setExtensionData(render::GridModel &&model, bool resetSelection) {
  m_model = withoutItems(model);
  if (model.columns)
    setColumns(*model.columns);
  if (model.aspectRatio > 0)
    setAspectRatio(model.aspectRatio);
  if (const int fit = int(model.fit); fit != m_fit) {
    m_fit = fit;
    emit fitChanged();
  }
  // A filled cell has no room to spare around its image.
  setInset(model.fit == render::GridFit::Fill ? 0.0 : gridInsetFraction(model.inset));

  rebuildFromSections(std::move(model.items), resetSelection);
  emit emptyViewChanged();
}

void ExtensionGridModel::addSection(std::string title, std::vector<render::GridItemViewModel> items,
                                    std::optional<int> columns, std::optional<double> aspectRatio,
                                    std::optional<render::GridInset> inset) {
  auto section = std::make_unique<ExtensionGridSection>(std::move(title), std::move(items), columns, aspectRatio,
                                                        inset, m_model.filtering, m_notify, &m_model.actions);
  section->setSelectionCallback([this](const render::GridItemViewModel *item) { handleItemSelected(item); });
  addSource(section.get());
  m_sections.push_back(std::move(section));
}

void ExtensionGridModel::rebuildFromSections(std::vector<render::GridEntry> &&entries, bool resetSelection) {
  const int section = selectedSection();
  const int item = selectedItem();
  const int row = flatRowForSelection(false);

  clearSources();
  m_sections.clear();
  extension_views::forEachSection(
      std::move(entries),
      [this](std::vector<render::GridItemViewModel> items) {
        addSection({}, std::move(items), std::nullopt, std::nullopt, std::nullopt);
      },
      [this](render::GridSectionModel &&payloadSection) {
        addSection(extension_views::sectionHeader(payloadSection.title, payloadSection.subtitle),
                   std::move(payloadSection.items),
                   payloadSection.columns ? std::optional<int>(*payloadSection.columns) : std::nullopt,
                   payloadSection.aspectRatio, payloadSection.inset);
      });

  resetOnReload = resetSelection;
  if (m_model.filtering && !m_filterText.isEmpty())
    SectionGridModel::setFilter(m_filterText);
  else
    reload();
  resetOnReload = false;

  if (resetSelection || section < 0 || section >= int(m_sections.size()) || item < 0 ||
      item >= m_sections[std::size_t(section)]->count()) {
    selectFirst();
  } else if (selectedSection() == section && selectedItem() == item) {
    refreshActions();
    if (flatRowForSelection(false) != row)
      emit selectionChanged();
    // The position is kept, not the item: when another item stands there now, the extension
    // hears of it, or it would go on believing the old one selected.
    const render::GridItemViewModel *now = m_sections[std::size_t(section)]->itemAt(item);
    if (now && (!m_selectedId || *m_selectedId != now->id))
      handleItemSelected(now);
  } else {
    select(section, item);
  }
}

void ExtensionGridModel::setFilter(const QString &text) {
  m_filterText = text;
  if (!m_model.filtering)
    return;
  resetOnReload = true;
  SectionGridModel::setFilter(text);
  resetOnReload = false;
  selectFirst();
}

QString ExtensionGridModel::emptyTitle() const {
  if (m_model.emptyView)
    return core::shownLine(m_model.emptyView->title);
  return tr("No results");
}

QString ExtensionGridModel::emptyDescription() const {
  return m_model.emptyView ? core::shownParagraphs(m_model.emptyView->description, core::kMaxShownLineChars) : QString();
}

ImageURL ExtensionGridModel::emptyIcon() const {
  if (m_model.emptyView && m_model.emptyView->icon)
    return ImageURL::fromImageLike(*m_model.emptyView->icon);
  return {};
}

void ExtensionGridModel::handleItemSelected(const render::GridItemViewModel *item) {
  if (!item)
    return;
  m_selectedId = item->id;
  if (m_model.onSelectionChange)
    m_notify(gridText(*m_model.onSelectionChange), QJsonArray{gridText(item->id)});
}

void ExtensionGridModel::onSelectionCleared() {
  m_selectedId.reset();
  if (!extension_views::showEmptySelectionPanel(*this, m_model.emptyView, m_model.actions, m_notify))
    SectionGridModel::onSelectionCleared();
}
