/*
 * Turns the maps a QML test passes into sections of a real SectionListModel. A section keeps its
 * map's items and looks up titles, icons, roles and drag data in them when asked, with a neutral
 * value for whatever the test left out. The model owns its sections and shares one counter with
 * them: a section counts drags through a reference into the model, while activations are counted
 * by the model itself. The factory methods at the end parent each model to the singleton and
 * reload it, the second one only on request.
 */
#include "server/qml/tests/list_model_fixture.h"

#include "server/images/image_url.h"
#include "server/images/image_url_qml.h"
#include "server/views/action_panel_state.h"
#include "server/views/section_list_model.h"
#include "server/views/section_source.h"

#include <QColor>
#include <QMimeData>
#include <QQmlEngine>

#include <memory>
#include <vector>

namespace {

// Numbered on from QuickAccessIndexRole, so they cannot clash with it. PaletteColor0Role has to
// stay last: the other palette roles have no enumerator and take the numbers after it.
enum ExtraRole {
  IsCalculatorRole = SectionListModel::QuickAccessIndexRole + 1,
  CalcQuestionRole,
  CalcQuestionUnitRole,
  CalcAnswerRole,
  CalcAnswerUnitRole,
  PaletteColor0Role,
};

// Sets the palette roles in data(), roleNames() and defaultRoleValues() alike, so the three stay
// in step.
constexpr int kPaletteColors = 8;

class DescribedListSection : public SectionSource {
public:
  // `drags` is kept as a reference, so the counter must outlive the section.
  DescribedListSection(const QVariantMap &description, int &drags)
      : m_title(description.value(QStringLiteral("title")).toString()),
        m_items(description.value(QStringLiteral("items")).toList()), m_drags(drags) {}

  QString title() const override { return m_title; }
  int count() const override { return int(m_items.size()); }
  QString itemTitle(int item) const override { return field(item, "title").toString(); }
  QString itemSubtitle(int item) const override { return field(item, "subtitle").toString(); }
  std::optional<ImageURL> itemIcon(int item) const override {
    const QString icon = field(item, "icon").toString();
    // No icon text means no icon at all, not an image reference made from an empty text.
    if (icon.isEmpty())
      return std::nullopt;
    return ImageURL::fromUrlString(icon);
  }
  bool isDraggable(int item) const override { return field(item, "draggable").toBool(); }
  std::unique_ptr<QMimeData> createMimeData(int item) override {
    if (!isDraggable(item))
      return nullptr;
    // Counted only past the check above, so asking for a row that is not draggable leaves the
    // count alone.
    ++m_drags;
    auto mime = std::make_unique<QMimeData>();
    mime->setText(itemTitle(item));
    return mime;
  }
  QVariant data(int item, int role) const override {
    switch (role) {
    case IsCalculatorRole:
      return field(item, "isCalculator").toBool();
    case CalcQuestionRole:
      return field(item, "calcQuestion").toString();
    case CalcQuestionUnitRole:
      return field(item, "calcQuestionUnit").toString();
    case CalcAnswerRole:
      return field(item, "calcAnswer").toString();
    case CalcAnswerUnitRole:
      return field(item, "calcAnswerUnit").toString();
    default:
      break;
    }
    // The palette roles are told apart by their distance from the first. PaletteColor0Role + 2
    // gives 2; with a palette of two names, 2 < 2 fails and the colour is transparent. A role
    // below the first gives a negative number and ends in the invalid value.
    const int colour = role - PaletteColor0Role;
    if (colour >= 0 && colour < kPaletteColors) {
      const QVariantList palette = field(item, "palette").toList();
      return colour < palette.size() ? QColor(palette.at(colour).toString()) : QColor(Qt::transparent);
    }
    return {};
  }
  QHash<int, QByteArray> roleNames() const override {
    QHash<int, QByteArray> names{{IsCalculatorRole, "isCalculator"},
                                 {CalcQuestionRole, "calcQuestion"},
                                 {CalcQuestionUnitRole, "calcQuestionUnit"},
                                 {CalcAnswerRole, "calcAnswer"},
                                 {CalcAnswerUnitRole, "calcAnswerUnit"}};
    for (int i = 0; i < kPaletteColors; ++i)
      names.insert(PaletteColor0Role + i, QByteArray("paletteColor") + QByteArray::number(i));
    return names;
  }
  // The same values data() gives for an item that lacks the keys: false, empty texts and
  // transparent colours. A role added to roleNames() needs its entry here too.
  QHash<int, QVariant> defaultRoleValues() const override {
    QHash<int, QVariant> values{{IsCalculatorRole, false},
                                {CalcQuestionRole, QString()},
                                {CalcQuestionUnitRole, QString()},
                                {CalcAnswerRole, QString()},
                                {CalcAnswerUnitRole, QString()}};
    for (int i = 0; i < kPaletteColors; ++i)
      values.insert(PaletteColor0Role + i, QColor(Qt::transparent));
    return values;
  }
  std::unique_ptr<ActionPanelState> actionPanel(int) override { return nullptr; }

private:
  // An item out of range or a missing key gives an invalid QVariant, which converts to false, an
  // empty text or an empty list. The callers rely on that and check nothing themselves.
  QVariant field(int item, const char *name) const {
    return item >= 0 && item < m_items.size() ? m_items.at(item).toMap().value(QLatin1String(name)) : QVariant();
  }

  QString m_title;
  QVariantList m_items;
  int &m_drags;
};

// Owns its sections; counts activations, which reach no navigation here, and drags.
class FixtureListModel : public SectionListModel {
  Q_OBJECT
  Q_PROPERTY(int activations READ activations NOTIFY countsChanged)
  Q_PROPERTY(int drags READ drags NOTIFY countsChanged)

public:
  // The base gets plain pointers to the sections. Each is allocated on its own, so its address
  // holds while the vector grows. Nothing is reloaded here; that is left to the caller.
  explicit FixtureListModel(const QVariantList &sections, QObject *parent) : SectionListModel(parent) {
    for (const QVariant &section : sections) {
      m_sections.push_back(std::make_unique<DescribedListSection>(section.toMap(), m_drags));
      addSource(m_sections.back().get());
    }
  }

  int activations() const { return m_activations; }
  int drags() const { return m_drags; }

  // Hide the model's own, so that QML calls reach the counts first.
  Q_INVOKABLE void activateSelected() {
    // Counted whatever the base then does with the selection.
    ++m_activations;
    emit countsChanged();
    SectionListModel::activateSelected();
  }
  Q_INVOKABLE void startDrag(int index, QObject *source) {
    // The base goes first, so a drag that a section counts during the call is already in `drags`
    // when the signal makes bindings read it again. The signal comes even if nothing was counted.
    SectionListModel::startDrag(index, source);
    emit countsChanged();
  }

signals:
  void countsChanged();

private:
  std::vector<std::unique_ptr<DescribedListSection>> m_sections;
  int m_activations = 0;
  int m_drags = 0;
};

// Adds the empty state's texts and icon, which are set once at construction, as CONSTANT
// properties require. Unlike a row's icon, an empty icon text is still converted to an image
// reference.
class EmptyStateListModel : public FixtureListModel {
  Q_OBJECT
  Q_PROPERTY(QString emptyTitle MEMBER m_emptyTitle CONSTANT)
  Q_PROPERTY(QString emptyDescription MEMBER m_emptyDescription CONSTANT)
  Q_PROPERTY(ImageUrl emptyIcon READ emptyIcon CONSTANT)

public:
  EmptyStateListModel(const QVariantList &sections, QString title, QString description, QString icon, QObject *parent)
      : FixtureListModel(sections, parent), m_emptyTitle(std::move(title)), m_emptyDescription(std::move(description)),
        m_emptyIcon(std::move(icon)) {}

  ImageUrl emptyIcon() const { return ImageUrl(ImageURL::fromUrlString(m_emptyIcon)); }

private:
  QString m_emptyTitle;
  QString m_emptyDescription;
  QString m_emptyIcon;
};

} // namespace

QObject *ListModelFixture::createModel(const QVariantList &sections) {
  // With the singleton as parent, the model is not left to the QML garbage collector and lives
  // until the singleton goes.
  auto *model = new FixtureListModel(sections, this);
  model->reload();
  return model;
}

QObject *ListModelFixture::createModelWithEmptyState(const QVariantList &sections, const QString &emptyTitle,
                                                     const QString &emptyDescription, const QString &emptyIcon,
                                                     bool load) {
  auto *model = new EmptyStateListModel(sections, emptyTitle, emptyDescription, emptyIcon, this);
  // The constructor has already attached the sections, so skipping this holds back only their
  // loading.
  if (load)
    model->reload();
  return model;
}

void registerListModelFixture() {
  // Each engine makes a singleton of its own on first use, so models are not shared between
  // engines.
  qmlRegisterSingletonType<ListModelFixture>("OrvantaTest", 1, 0, "ListModelFixture",
                                             [](QQmlEngine *, QJSEngine *) -> QObject * {
                                               return new ListModelFixture(); // owned by the engine
                                             });
}

#include "list_model_fixture.moc"
