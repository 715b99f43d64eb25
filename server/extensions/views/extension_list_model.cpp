/*
 * Turns a rendered list into rows the launcher can show and keeps rows, selection, detail pane and
 * relative times in step from one render to the next. A render enters through setExtensionData,
 * which drops the old sections, stores the render without its items, builds new sections from the
 * items and then has the base model read them. The sections answer for their rows; a selection
 * comes back through the callback set in addSection and ends in setDetail, where alone the pane's
 * contents change. Sections point at the model's kept actions and clock, so both must outlive
 * them.
 */
#include "server/extensions/views/extension_list_model.h"

#include "server/core/text_preview.h"
#include "server/core/text_utils.h"

#include <QJsonArray>
#include <QLocale>

#include <algorithm>

#include <utility>
#include <variant>

namespace {

QString listText(const std::string &utf8) { return QString::fromStdString(utf8); }

// An accessory shows at most 240 px of its text (ListAccessory.qml): no more characters than the
// narrowest of them fill there at its size. A row lays its accessories out whole before eliding
// them, so a longer text costs each row, by the dozen, what no one sees.
constexpr qsizetype kShownAccessoryChars = 128;

// An image that gives no valid URL counts as no image, so callers treat it like an icon that was
// never set.
std::optional<ImageURL> imageOf(const render::ImageLike &image) {
  ImageURL url = ImageURL::fromImageLike(image);
  if (!url.isValid())
    return std::nullopt;
  return url;
}

// "Tuesday, 29 December 2026 09:41" in the system's language.
QString fullTime(const QDateTime &time) {
  // Date and time are both taken from the one converted value, so the day fits the hour: 23:30 UTC
  // on the 29th reads as 00:30 on the 30th at UTC+1.
  const QDateTime local = time.toLocalTime();
  const QLocale locale = QLocale::system();
  return locale.toString(local.date(), QLocale::LongFormat) + u' ' + locale.toString(local.time(), QLocale::ShortFormat);
}

// Asked per section to decide whether the refresh timer is needed, and per row to decide whether
// the clock is read.
bool hasDate(const render::ListItemViewModel &item) {
  return std::ranges::any_of(item.accessories, [](const render::AccessoryModel &accessory) {
    return std::holds_alternative<render::AccessoryDate>(accessory.content);
  });
}

// Everything of a render but its items, which are moved straight into the sections.
render::ListModel withoutItems(const render::ListModel &model) {
  render::ListModel kept;
  extension_views::keepRenderFields(model, kept);
  kept.isShowingDetail = model.isShowingDetail;
  return kept;
}

} // namespace

ListItemAccessory toListItemAccessory(const render::AccessoryModel &accessory, const QDateTime &now) {
  ListItemAccessory result;
  if (accessory.icon)
    result.icon = imageOf(*accessory.icon);
  // Set before the visit: the date branch fills in the full time only while the tooltip is still
  // empty, which includes a given tooltip that comes out empty.
  if (accessory.tooltip)
    result.tooltip = core::shownLine(*accessory.tooltip);
  std::visit(
      [&](const auto &content) {
        using Content = std::decay_t<decltype(content)>;
        result.color = content.color;
        result.isTag = std::is_same_v<Content, render::AccessoryTag>;
        if constexpr (std::is_same_v<Content, render::AccessoryDate>) {
          result.text = core::shortRelativeTimeString(content.time, now);
          if (result.tooltip.isEmpty())
            result.tooltip = fullTime(content.time);
        } else {
          result.text = core::shownLine(content.text, kShownAccessoryChars);
        }
      },
      accessory.content);
  return result;
}

// --- ExtensionListSection ---

QString ExtensionListSection::itemId(int item) const {
  // The id goes out whole, while title and subtitle pass through core::shownLine: the selection is
  // found again by id, and a shortened one might not match. A position without an item gives null
  // here, and every getter of the section then answers with an empty value.
  const render::ListItemViewModel *found = itemAt(item);
  return found ? listText(found->id) : QString();
}

QString ExtensionListSection::itemTitle(int item) const {
  const render::ListItemViewModel *found = itemAt(item);
  return found ? core::shownLine(found->title) : QString();
}

QString ExtensionListSection::itemSubtitle(int item) const {
  const render::ListItemViewModel *found = itemAt(item);
  return found ? core::shownLine(found->subtitle) : QString();
}

std::optional<ImageURL> ExtensionListSection::itemIcon(int item) const {
  const render::ListItemViewModel *found = itemAt(item);
  if (!found || !found->icon)
    return std::nullopt;
  return imageOf(*found->icon);
}

std::vector<ListItemAccessory> ExtensionListSection::itemAccessories(int item) const {
  std::vector<ListItemAccessory> result;
  // m_clock may be null, when the section was given no clock, or point at an empty function, when
  // the model has none; both fall back on the system's time.
  if (const render::ListItemViewModel *found = itemAt(item)) {
    // Read only for a row that shows a date.
    const QDateTime now = !hasDate(*found)            ? QDateTime()
                          : m_clock && *m_clock ? (*m_clock)()
                                                : QDateTime::currentDateTimeUtc();
    // One reading of the clock serves the whole row, so two dates in it are measured against the
    // same moment.
    result.reserve(found->accessories.size());
    for (const render::AccessoryModel &accessory : found->accessories)
      result.push_back(toListItemAccessory(accessory, now));
  }
  return result;
}

QVariant ExtensionListSection::data(int item, int role) const {
  if (role != IsActiveRole)
    return {};
  const render::ListItemViewModel *found = itemAt(item);
  return found ? QVariant(found->active) : QVariant();
}

QHash<int, QByteArray> ExtensionListSection::roleNames() const { return {{IsActiveRole, "isActive"}}; }

QHash<int, QVariant> ExtensionListSection::defaultRoleValues() const { return {{IsActiveRole, false}}; }

// --- ExtensionListModel ---

ExtensionListModel::ExtensionListModel(HandlerSender notify, QObject *parent)
    : SectionListModel(parent), m_notify(std::move(notify)) {
  // Fires once per start; refreshDetail then looks at the item selected at that moment, not at the
  // one that started the timer.
  m_detailTimer.setSingleShot(true);
  m_detailTimer.setInterval(kDetailClearDelayMs);
  connect(&m_detailTimer, &QTimer::timeout, this, &ExtensionListModel::refreshDetail);
  // Repeats, but is not started here: setExtensionData starts it when a render has dates.
  m_relativeTimeTimer.setInterval(kRelativeTimeRefreshMs);
  connect(&m_relativeTimeTimer, &QTimer::timeout, this, &ExtensionListModel::refreshRelativeTimes);
}

// The base model lists the sections until it goes: take them off its list before they are freed.
ExtensionListModel::~ExtensionListModel() { clearSources(); }

void ExtensionListModel::addSection(std::string title, std::vector<render::ListItemViewModel> items) {
  // Adds up over all sections of a render, and has to look at the items before the next statement
  // moves them away.
  m_hasDates = m_hasDates || std::ranges::any_of(items, hasDate);
  auto section = std::make_unique<ExtensionListSection>(std::move(title), std::move(items), m_model.filtering,
                                                        m_notify, &m_model.actions);
  section->setSelectionCallback([this](const render::ListItemViewModel *item) { handleItemSelected(item); });
  section->setClock(&m_clock);
  // The base model gets a bare pointer, which stays good through the move below: moving the
  // unique_ptr leaves the section itself where it is.
  addSource(section.get());
  m_sections.push_back(std::move(section));
}

void ExtensionListModel::setExtensionData(const render::ListModel &model, bool resetSelection) {
  setExtensionData(render::ListModel(model), resetSelection);
}

void ExtensionListModel::setExtensionData(render::ListModel &&model, bool resetSelection) {
  // Read before m_model is replaced, or the change could not be noticed at the end.
  const bool wasShowingDetail = m_model.isShowingDetail;
  // The rows refer to the old sections until the rebuild below; both happen before control returns
  // to the event loop.
  clearSources();
  m_sections.clear();
  // Has to come before any section is built: addSection reads the filtering flag from m_model and
  // hands out the address of its actions.
  m_model = withoutItems(model);
  m_hasDates = false;

  extension_views::forEachSection(
      std::move(model.items),
      [this](std::vector<render::ListItemViewModel> items) { addSection({}, std::move(items)); },
      [this](render::ListSectionModel &&section) {
        addSection(extension_views::sectionHeader(section.title, section.subtitle), std::move(section.items));
      });

  if (!resetSelection)
    setSelectFirstOnReset(false); // rows are diffed and the selection kept by id
  // The new sections start without a search text, so a kept one is put through the base filter
  // again, which here takes the place of reload().
  if (m_model.filtering && !m_filterText.isEmpty())
    SectionListModel::setFilter(m_filterText);
  else
    reload();
  if (!resetSelection) {
    // Switched back on so that a later reset can select the first row again.
    setSelectFirstOnReset(true);
    reapplySelection();
  }

  if (m_model.isShowingDetail != wasShowingDetail)
    emit isShowingDetailChanged();
  // The same row may now hold an item with another detail, so the pane is read afresh whether or
  // not the selection moved. A delayed clear still pending from the old render ends here too.
  refreshDetail();
  emit emptyViewChanged();
  // A timer already running is left alone, as another start would begin its interval afresh with
  // each render.
  if (!m_hasDates)
    m_relativeTimeTimer.stop();
  else if (!m_relativeTimeTimer.isActive())
    m_relativeTimeTimer.start();
}

void ExtensionListModel::setFilter(const QString &text) {
  m_filterText = text;
  if (m_model.filtering)
    SectionListModel::setFilter(text);
}

QString ExtensionListModel::emptyTitle() const {
  if (m_model.emptyView)
    return core::shownLine(m_model.emptyView->title);
  return tr("No results");
}

QString ExtensionListModel::emptyDescription() const {
  return m_model.emptyView ? core::shownParagraphs(m_model.emptyView->description, core::kMaxShownLineChars) : QString();
}

ImageUrl ExtensionListModel::emptyIcon() const {
  if (m_model.emptyView && m_model.emptyView->icon)
    return ImageUrl(ImageURL::fromImageLike(*m_model.emptyView->icon));
  return {};
}

void ExtensionListModel::handleItemSelected(const render::ListItemViewModel *item) {
  if (!item)
    return;
  // A detail replaces the pane at once. Without one, each move starts the wait again: moves at 0
  // and 100 ms clear the pane at 250 ms, not at 150. A pane that is already empty needs no timer.
  if (item->detail)
    setDetail(&*item->detail);
  else if (!m_detailMarkdown.isEmpty() || !m_detailMetadata.isEmpty())
    m_detailTimer.start(kDetailClearDelayMs);
  if (m_model.onSelectionChange)
    m_notify(listText(*m_model.onSelectionChange), QJsonArray{listText(item->id)});
}

void ExtensionListModel::onSelectionCleared() {
  // Nothing selected, nothing to detail: a filter that empties the list takes the detail along.
  setDetail(nullptr);
  if (!extension_views::showEmptySelectionPanel(*this, m_model.emptyView, m_model.actions, m_notify))
    SectionListModel::onSelectionCleared();
}

void ExtensionListModel::refreshDetail() {
  int section = -1;
  int item = -1;
  const render::ListItemViewModel *selected = nullptr;
  // itemAtRow fills in section and item. When the selected row has no item, `selected` stays null
  // and the pane is cleared.
  if (itemAtRow(selectedIndex(), section, item) && section < int(m_sections.size()))
    selected = m_sections[std::size_t(section)]->itemAt(item);
  setDetail(selected && selected->detail ? &*selected->detail : nullptr);
}

// Only the rows in view read their accessories again.
void ExtensionListModel::refreshRelativeTimes() {
  // An empty list has no last row to name. Only the accessory role is announced, so the other
  // texts of a row are not read again.
  if (const int rows = rowCount(); rows > 0)
    emit dataChanged(index(0), index(rows - 1), {ItemAccessoryRole});
}

void ExtensionListModel::setDetail(const render::ListItemDetailModel *detail) {
  // What is set now settles the pane, so a clear left over from an earlier move must not fire
  // after it.
  m_detailTimer.stop();
  QString markdown = detail && detail->markdown ? listText(*detail->markdown) : QString();
  QVariantList rows = detail ? extension_views::shownMetadata(render::metadataToVariant(detail->metadata)) : QVariantList();
  // A render that repeats the same detail sends no signal, so the view has no reason to build the
  // pane again.
  if (markdown == m_detailMarkdown && rows == m_detailMetadata)
    return;
  m_detailMarkdown = std::move(markdown);
  m_detailMetadata = std::move(rows);
  emit detailChanged();
}
