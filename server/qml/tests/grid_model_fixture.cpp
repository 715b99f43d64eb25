/*
 * Builds section grid models for QML tests from three kinds of sections: ones fixed in the code,
 * ones read from a test's maps, and the emoji sections of the test support code. Each factory
 * method creates a FixtureModel as a child of the fixture, moves the sections into it with own(),
 * and lets load() reload and select the first cell. Described sections count their drags through a
 * reference into the model, so the model has to exist before they do. Activations and drags share
 * one change signal, which QML bindings on either count follow.
 */
#include "server/qml/tests/grid_model_fixture.h"

#include "server/views/action_panel_state.h"
#include "server/views/grid_source.h"
#include "server/views/section_grid_model.h"
#include "tests/support/launcher/emoji_grid_sections.h"

#include <QMimeData>
#include <QStringList>
#include <QQmlEngine>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Names each cell after the section and its index: title "Smileys" with count 5 gives "Smileys0"
// to "Smileys4", and an empty title with count 2 gives "0" and "1". Its drags are not counted.
class FixedSection : public GridSource {
public:
  FixedSection(QString title, int count, int columns, int draggable)
      : m_title(std::move(title)), m_count(count), m_columns(columns), m_draggable(draggable) {}

  QString title() const override { return m_title; }
  int count() const override { return m_count; }
  std::optional<int> columns() const override { return m_columns; }
  QString cellTitle(int item) const override {
    return item >= 0 && item < m_count ? m_title + QString::number(item) : QString();
  }
  // Indexes start at 0, so a draggable index of -1 matches no cell.
  bool isDraggable(int item) const override { return item == m_draggable; }
  std::unique_ptr<ActionPanelState> actionPanel(int) override { return nullptr; }

private:
  QString m_title;
  int m_count;
  int m_columns;
  int m_draggable;
};

// A section as a test describes it; counts the drags that reach it.
class DescribedSection : public GridSource {
public:
  // `drags` is kept as a reference, so the counter must live as long as the section. Keys missing
  // from the map read as an empty title, a count of 0 and empty lists.
  DescribedSection(const QVariantMap &description, int &drags) : m_drags(drags) {
    m_title = description.value(QStringLiteral("title")).toString();
    m_count = description.value(QStringLiteral("count")).toInt();
    // The optional layout values are set only when the map has the key. Without the check a
    // missing key would read as 0 and look like a value the section chose.
    if (description.contains(QStringLiteral("columns")))
      m_columns = description.value(QStringLiteral("columns")).toInt();
    if (description.contains(QStringLiteral("aspectRatio")))
      m_aspectRatio = description.value(QStringLiteral("aspectRatio")).toDouble();
    if (description.contains(QStringLiteral("inset")))
      m_inset = description.value(QStringLiteral("inset")).toDouble();
    m_titles = description.value(QStringLiteral("titles")).toStringList();
    m_subtitles = description.value(QStringLiteral("subtitles")).toStringList();
    m_tooltips = description.value(QStringLiteral("tooltips")).toStringList();
    m_icons = description.value(QStringLiteral("icons")).toStringList();
    for (const QVariant &item : description.value(QStringLiteral("draggable")).toList())
      m_draggable.push_back(item.toInt());
  }

  QString title() const override { return m_title; }
  int count() const override { return m_count; }
  std::optional<int> columns() const override { return m_columns; }
  std::optional<double> aspectRatio() const override { return m_aspectRatio; }
  std::optional<double> inset() const override { return m_inset; }
  // QStringList::value gives an empty string outside the list, so the lists may be shorter than
  // the count: count 3 with titles ["a"] gives "a", "" and "".
  QString cellTitle(int item) const override { return m_titles.value(item); }
  QString cellSubtitle(int item) const override { return m_subtitles.value(item); }
  QString cellTooltip(int item) const override { return m_tooltips.value(item); }
  std::optional<ImageURL> cellIcon(int item) const override {
    if (m_icons.value(item).isEmpty())
      return std::nullopt;
    return ImageURL::fromUrlString(m_icons.value(item));
  }
  bool isDraggable(int item) const override { return std::ranges::find(m_draggable, item) != m_draggable.end(); }
  // Only a draggable cell raises the counter, so a refused drag leaves it as it was. The data
  // carries the cell's title as text, which is empty if the cell has none.
  std::unique_ptr<QMimeData> createMimeData(int item) override {
    if (!isDraggable(item))
      return nullptr;
    ++m_drags;
    auto mime = std::make_unique<QMimeData>();
    mime->setText(m_titles.value(item));
    return mime;
  }
  std::unique_ptr<ActionPanelState> actionPanel(int) override { return nullptr; }

private:
  int &m_drags;
  QString m_title;
  int m_count = 0;
  std::optional<int> m_columns;
  std::optional<double> m_aspectRatio;
  std::optional<double> m_inset;
  QStringList m_titles;
  QStringList m_subtitles;
  QStringList m_tooltips;
  QStringList m_icons;
  std::vector<int> m_draggable;
};

// Owns its sections; counts activations, which reach no navigation here.
class FixtureModel : public SectionGridModel {
  Q_OBJECT
  Q_PROPERTY(int activations READ activations NOTIFY countsChanged)
  Q_PROPERTY(int drags READ drags NOTIFY countsChanged)

public:
  explicit FixtureModel(QObject *parent) : SectionGridModel(parent) {}

  // Registers the plain pointer first, then takes ownership. Moving the unique_ptr does not move
  // the section itself, so the registered pointer stays good even when the vector grows.
  void own(std::unique_ptr<GridSource> section) {
    addSource(section.get());
    m_sections.push_back(std::move(section));
  }
  int &dragCounter() { return m_drags; }
  // Reloads and selects the first cell, as a view host does once its sections are filled.
  Q_INVOKABLE void load() {
    reload();
    selectFirst();
  }

  int activations() const { return m_activations; }
  int drags() const { return m_drags; }

  // Hides the model's own, so that QML calls reach the count first.
  Q_INVOKABLE void activateSelected() {
    // Counted before the base class runs, so an activation counts even if it leads nowhere.
    ++m_activations;
    emit countsChanged();
    SectionGridModel::activateSelected();
  }
  // The count is raised in a section's createMimeData, not here, so the signal waits until the
  // base class has returned. It is also emitted when no drag was counted.
  Q_INVOKABLE void startDrag(int section, int item, QObject *source) {
    SectionGridModel::startDrag(section, item, source);
    emit countsChanged();
  }
  Q_INVOKABLE void resetCounts() {
    m_activations = 0;
    m_drags = 0;
    emit countsChanged();
  }

signals:
  void countsChanged();

private:
  std::vector<std::unique_ptr<GridSource>> m_sections;
  int m_activations = 0;
  int m_drags = 0;
};

} // namespace

QObject *GridModelFixture::createModel() {
  auto *model = new FixtureModel(this);
  model->own(std::make_unique<FixedSection>(QStringLiteral("Smileys"), 5, 3, 1));
  model->own(std::make_unique<FixedSection>(QString(), 2, 4, -1));
  model->load();
  return model;
}

// An entry that is not a map converts to an empty one and becomes an untitled section without
// cells.
QObject *GridModelFixture::createModelOf(const QVariantList &sections, bool load) {
  auto *model = new FixtureModel(this);
  for (const QVariant &section : sections)
    model->own(std::make_unique<DescribedSection>(section.toMap(), model->dragCounter()));
  if (load)
    model->load();
  return model;
}

QObject *GridModelFixture::createEmojiModel(int groups) {
  auto *model = new FixtureModel(this);
  // Binding by reference allows each section to be moved out of the returned container, which
  // lives until the loop ends. These sections get no drag counter, so drags() stays 0 for this
  // model.
  for (std::unique_ptr<GridSource> &section : testsupport::emojiGridSections(groups))
    model->own(std::move(section));
  model->load();
  return model;
}

void registerGridModelFixture() {
  qmlRegisterSingletonType<GridModelFixture>("OrvantaTest", 1, 0, "GridModelFixture",
                                             [](QQmlEngine *, QJSEngine *) -> QObject * {
                                               return new GridModelFixture(); // owned by the engine
                                             });
}

#include "grid_model_fixture.moc"
