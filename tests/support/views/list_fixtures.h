// The list models' test bench: a section of named items that writes what the model asks of it
// into a log, a list view host over such sections pushed on a real navigation controller, and a
// recorder of the model's signals, all under QAbstractItemModelTester.
#pragma once

#include "server/config/config_manager.h"
#include "server/views/list_stepping.h"
#include "server/views/list_view_host.h"
#include "server/views/section_list_model.h"
#include "server/views/section_source.h"
#include "tests/support/temp_profile.h"
#include "tests/support/views/action_fixtures.h"
#include "tests/support/views/navigation_fixtures.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QMimeData>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace launchertest {

// Items are names; the filter keeps the names that contain the text (any case). The panel of an
// item holds one action, "open <name>", which writes "run open <name>" into the log.
class NamedSection : public SectionSource {
public:
  NamedSection(QString title, std::vector<QString> items, Log *log = nullptr)
      : m_title(std::move(title)), m_items(std::move(items)), m_log(log) {
    applyFilter();
  }

  QString title() const override { return m_title; }
  int count() const override { return int(m_shown.size()); }
  QString itemTitle(int item) const override { return m_shown[std::size_t(item)]; }
  QString itemSubtitle(int item) const override { return "about " + m_shown[std::size_t(item)]; }
  std::optional<ImageURL> itemIcon(int item) const override {
    if (item == 0)
      return std::nullopt;
    return ImageURL(BuiltinIcon::Hammer);
  }
  std::unique_ptr<ActionPanelState> actionPanel(int item) override {
    const QString name = m_shown[std::size_t(item)];
    note("panel " + name);
    if (withoutActions)
      return nullptr;
    return makeState({{{}, {loggingAction("open " + name, m_log)}}});
  }
  void onItemSelected(int item) override { note("selected " + m_shown[std::size_t(item)]); }
  void onSelectionCleared() override { note("cleared " + m_title); }
  void setFilter(std::string_view text) override {
    m_filter = QString::fromUtf8(text.data(), qsizetype(text.size()));
    note("filter " + m_filter);
    applyFilter();
  }
  std::unique_ptr<QMimeData> createMimeData(int item) override {
    auto mime = std::make_unique<QMimeData>();
    mime->setText(m_shown[std::size_t(item)]);
    QObject::connect(mime.get(), &QObject::destroyed, [log = m_log] {
      if (log)
        log->push_back("mime data deleted");
    });
    return mime;
  }

  // New items, with the change told to the model.
  void setItems(std::vector<QString> items, bool keepSelection) {
    m_items = std::move(items);
    applyFilter();
    notifyChanged(keepSelection);
  }
  void setTitle(QString title) { m_title = std::move(title); }

  bool withoutActions = false;

private:
  void applyFilter() {
    m_shown.clear();
    for (const QString &item : m_items)
      if (item.contains(m_filter, Qt::CaseInsensitive))
        m_shown.push_back(item);
  }
  void note(const QString &what) const {
    if (m_log)
      m_log->push_back(what.toStdString());
  }

  QString m_title;
  std::vector<QString> m_items;
  std::vector<QString> m_shown;
  QString m_filter;
  Log *m_log;
};

inline std::vector<QString> names(const QString &prefix, int count) {
  std::vector<QString> result;
  for (int i = 0; i < count; ++i)
    result.push_back(prefix + QString::number(i));
  return result;
}

// A list view host that lists the sections it is given when it initialises.
class SectionsHost : public ListViewHost {
public:
  explicit SectionsHost(std::vector<SectionSource *> sections) : m_sections(std::move(sections)) {}

  void initialize() override {
    ListViewHost::initialize();
    for (SectionSource *section : m_sections)
      listModel()->addSource(section);
    listModel()->reload();
  }
  std::unique_ptr<ActionPanelState> emptyActionPanel() override {
    if (emptyPanelAction.isEmpty())
      return nullptr;
    return makeState({{{}, {action(emptyPanelAction)}}});
  }

  QString emptyPanelAction; // empty: no panel without a selection

private:
  std::vector<SectionSource *> m_sections;
};

// Every signal of a model as a line of `log`: resets, row changes, data changes with their roles.
inline void recordModel(QAbstractItemModel &model, Log &log) {
  Log *l = &log;
  const auto range = [](int first, int last) { return std::to_string(first) + "-" + std::to_string(last); };
  QObject::connect(&model, &QAbstractItemModel::modelReset, [l] { l->push_back("reset"); });
  QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                   [l, range](const QModelIndex &, int first, int last) { l->push_back("insert " + range(first, last)); });
  QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                   [l, range](const QModelIndex &, int first, int last) { l->push_back("remove " + range(first, last)); });
  QObject::connect(&model, &QAbstractItemModel::dataChanged,
                   [l, range](const QModelIndex &top, const QModelIndex &bottom, const QList<int> &roles) {
                     std::string text = "change " + range(top.row(), bottom.row());
                     for (int role : roles)
                       text += " " + std::to_string(role);
                     l->push_back(text);
                   });
}

// A list host pushed on a navigation controller; the model's signals and the sections' calls go
// into one log.
struct ListBench {
  explicit ListBench(std::vector<SectionSource *> sections)
      : host(new SectionsHost(std::move(sections))), model(*host->listModel()),
        tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal) {
    recordModel(model, log);
    Log *l = &log;
    QObject::connect(&model, &SectionListModel::selectedIndexChanged,
                     [this, l] { l->push_back("selectedIndex " + std::to_string(model.selectedIndex())); });
    QObject::connect(&model, &SectionListModel::selectionCleared, [l] { l->push_back("selectionCleared"); });
    QObject::connect(&model, &SectionListModel::itemSelected, [l](SectionSource *, int item) {
      l->push_back("itemSelected " + std::to_string(item));
    });
    QObject::connect(&model, &SectionListModel::awaitingDataChanged, [l] { l->push_back("awaitingDataChanged"); });
    navigation.nav.pushView(host);
    log.clear();
  }

  // The rows as "# header" and "title".
  std::vector<std::string> rows() const {
    std::vector<std::string> result;
    for (int i = 0; i < model.rowCount(); ++i) {
      const QModelIndex index = model.index(i);
      if (index.data(SectionListModel::IsSectionRole).toBool())
        result.push_back("# " + index.data(SectionListModel::SectionNameRole).toString().toStdString());
      else
        result.push_back(index.data(SectionListModel::TitleRole).toString().toStdString());
    }
    return result;
  }
  // The title of the first action of the view's panel; "-" without a panel.
  std::string panel() const {
    ActionPanelView *view = host->actionPanelView();
    AbstractAction *primary = view ? view->primaryAction() : nullptr;
    return primary ? primary->title().toStdString() : "-";
  }
  Log take() { return std::exchange(log, {}); }

  Log log; // outlives the controller, which deletes the host
  NavigationBench navigation;
  SectionsHost *host; // owned by the controller
  SectionListModel &model;
  QAbstractItemModelTester tester;
};

// A configuration with wrap_navigation as given, handed to the list steps as the start-up does.
class WrapNavigation {
public:
  explicit WrapNavigation(bool wrap) : m_config(configFile(m_profile, wrap)), m_stepping(scopedNavigationConfig(m_config)) {}

private:
  static std::filesystem::path configFile(const testsupport::TempProfile &profile, bool wrap) {
    const std::filesystem::path file = std::filesystem::path(profile.root().toStdString()) / "settings.json";
    std::ofstream(file) << (wrap ? R"({"wrap_navigation": true})" : R"({"wrap_navigation": false})");
    return file;
  }

  testsupport::TempProfile m_profile;
  config::Manager m_config;
  core::HookGuard m_stepping;
};

} // namespace launchertest
