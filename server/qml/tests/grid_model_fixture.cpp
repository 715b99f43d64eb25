#include "server/qml/tests/grid_model_fixture.h"

#include "server/launcher/action_panel_state.h"
#include "server/launcher/grid_source.h"
#include "server/launcher/section_grid_model.h"

#include <QQmlEngine>

#include <memory>

namespace {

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
  bool isDraggable(int item) const override { return item == m_draggable; }
  std::unique_ptr<ActionPanelState> actionPanel(int) override { return nullptr; }

private:
  QString m_title;
  int m_count;
  int m_columns;
  int m_draggable;
};

// The model owns its sections here; they go with it.
class FixtureModel : public SectionGridModel {
public:
  explicit FixtureModel(QObject *parent) : SectionGridModel(parent) {
    addSource(&m_smileys);
    addSource(&m_more);
    reload();
    selectFirst();
  }

private:
  FixedSection m_smileys{QStringLiteral("Smileys"), 5, 3, 1};
  FixedSection m_more{QString(), 2, 4, -1};
};

} // namespace

QObject *GridModelFixture::createModel() { return new FixtureModel(this); }

void registerGridModelFixture() {
  qmlRegisterSingletonType<GridModelFixture>("OrvantaTest", 1, 0, "GridModelFixture",
                                             [](QQmlEngine *, QJSEngine *) -> QObject * {
                                               return new GridModelFixture(); // owned by the engine
                                             });
}
