#include "server/qml/tests/detail_list_fixture.h"

#include "server/images/builtin_icons.h"
#include "server/qml/tests/launcher_fixture.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/list_view_host.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"
#include "server/views/section_source.h"
#include "tests/support/launcher/headless_launcher.h"

#include <QImage>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

ImageURL builtinIconNamed(const QString &name) {
  if (name.isEmpty())
    return {};
  return ImageURL::fromUrlString(QStringLiteral("icon://builtin/") + name);
}

class CountingAction final : public AbstractAction {
public:
  explicit CountingAction(std::function<void()> ran) : AbstractAction(QStringLiteral("Open")), m_ran(std::move(ran)) {}
  void execute(ApplicationContext *) override { m_ran(); }

private:
  std::function<void()> m_ran;
};

class DescribedDetailSection final : public SectionSource {
public:
  DescribedDetailSection(QVariantList rows, std::function<void()> ran) : m_rows(std::move(rows)), m_ran(std::move(ran)) {}

  QVariantMap row(int item) const { return item >= 0 && item < m_rows.size() ? m_rows.at(item).toMap() : QVariantMap(); }

  QString title() const override { return {}; }
  int count() const override { return int(m_rows.size()); }
  QString itemId(int item) const override { return QString::number(item); }
  QString itemTitle(int item) const override { return row(item).value(QStringLiteral("title")).toString(); }
  QString itemSubtitle(int item) const override { return row(item).value(QStringLiteral("subtitle")).toString(); }
  std::optional<ImageURL> itemIcon(int item) const override {
    const ImageURL icon = builtinIconNamed(row(item).value(QStringLiteral("icon")).toString());
    return icon.isValid() ? std::optional<ImageURL>(icon) : std::nullopt;
  }
  std::unique_ptr<ActionPanelState> actionPanel(int) override {
    auto panel = std::make_unique<ActionPanelState>();
    panel->addSection()->addAction(std::make_shared<CountingAction>(m_ran))->primary = true;
    return panel;
  }

private:
  QVariantList m_rows;
  std::function<void()> m_ran;
};

class FixtureDetailHost final : public DetailListViewHost {
  Q_OBJECT
  Q_PROPERTY(int activations READ activations NOTIFY activationsChanged)

public:
  FixtureDetailHost(const QVariantList &rows, QVariantMap empty)
      : m_section(rows, [this] {
          ++m_activations;
          emit activationsChanged();
        }),
        m_empty(std::move(empty)) {}

  void initialize() override {
    DetailListViewHost::initialize();
    setEmptyState(m_empty.value(QStringLiteral("title")).toString(),
                  m_empty.value(QStringLiteral("description")).toString(),
                  builtinIconNamed(m_empty.value(QStringLiteral("icon")).toString()));
    SectionListModel *model = listModel();
    connect(model, &SectionListModel::itemSelected, this, [this](SectionSource *source, int item) {
      m_selected = source == &m_section ? std::optional<int>(item) : std::nullopt;
      emit detailChanged();
    });
    connect(model, &SectionListModel::selectionCleared, this, [this] {
      m_selected.reset();
      emit detailChanged();
    });
    model->addSource(&m_section);
    model->reload();
  }

  bool hasDetail() const override {
    return m_selected && m_section.row(*m_selected).value(QStringLiteral("detail"), true).toBool();
  }
  QString detailContent() const override { return field(QStringLiteral("content")).toString(); }
  QUrl detailContentUrl() const override { return QUrl(field(QStringLiteral("url")).toString()); }
  QVariantList detailMetadata() const override { return field(QStringLiteral("metadata")).toList(); }
  bool detailMarkdown() const override { return field(QStringLiteral("markdown")).toBool(); }

  int activations() const { return m_activations; }

signals:
  void activationsChanged();

private:
  QVariant field(const QString &key) const { return hasDetail() ? m_section.row(*m_selected).value(key) : QVariant(); }

  DescribedDetailSection m_section;
  QVariantMap m_empty;
  std::optional<int> m_selected;
  int m_activations = 0;
};

} // namespace

DetailListFixture::DetailListFixture(LauncherFixture &launcher, QObject *parent)
    : QObject(parent), m_launcher(launcher) {}

QObject *DetailListFixture::pushHost(const QVariantList &rows, const QVariantMap &empty) {
  m_launcher.ensureRoot();
  auto *host = new FixtureDetailHost(rows, empty);
  m_launcher.launcher().nav().pushView(host);
  host->pushed();
  return host;
}

QString DetailListFixture::highlightMask(QObject *textDocument) const {
  auto *quick = qobject_cast<QQuickTextDocument *>(textDocument);
  QTextDocument *document = quick ? quick->textDocument() : nullptr;
  if (!document)
    return {};
  QStringList blocks;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    QString mask(block.length() - 1, u'.');
    if (const QTextLayout *layout = block.layout()) {
      for (const QTextLayout::FormatRange &range : layout->formats()) {
        if (!range.format.hasProperty(QTextFormat::BackgroundBrush))
          continue;
        for (int i = std::max(0, range.start); i < std::min(int(mask.size()), range.start + range.length); ++i)
          mask[i] = u'^';
      }
    }
    blocks.append(mask);
  }
  return blocks.join(u'\n');
}

QString DetailListFixture::writeImage(const QString &name, int w, int h, const QColor &color) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(color);
  const QString path = m_files.filePath(name);
  return image.save(path, "PNG") ? path : QString();
}

#include "detail_list_fixture.moc"
