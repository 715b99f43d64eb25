// The screenshot browser: the screenshot service's list as a grid of three day sections (Today,
// Yesterday, Older), or one section of search results over file names and dates, with a panel per
// cell to copy, open, reveal, copy the path of, trash and refresh; and the actions module that the
// paste-latest command shares. Reached only where a platform provider exists.
//
// GUI thread only.
#pragma once

#include "server/system/screenshot_service.h"
#include "server/views/base_view.h"
#include "server/views/section_grid_model.h"

#include <QCoreApplication>
#include <QDate>

#include <array>
#include <functional>

class ActionPanelState;
class ApplicationContext;

class ScreenshotGridSource : public GridSource {
  Q_DECLARE_TR_FUNCTIONS(ScreenshotGridSource)

public:
  QString title() const override { return m_title; }
  int count() const override { return int(m_shots.size()); }
  QString cellTitle(int item) const override;
  QString cellSubtitle(int item) const override;
  QString cellTooltip(int item) const override;
  std::optional<ImageURL> cellIcon(int item) const override;
  bool isDraggable(int item) const override { return item >= 0 && item < count(); }
  std::unique_ptr<QMimeData> createMimeData(int item) override;
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;

  // Null for an index outside 0 to count() - 1.
  const Screenshot *at(int item) const;
  void setTitle(QString title) { m_title = std::move(title); }
  std::vector<Screenshot> &shots() { return m_shots; }

  // "Recording · 0:59", "Recording · 1:00:00"; "Screen Recording" without a duration.
  static QString subtitleOf(const Screenshot &shot);

private:
  QString m_title;
  std::vector<Screenshot> m_shots;
};

class ScreenshotGridModel : public SectionGridModel {
  Q_OBJECT

public:
  // Today's local date; tests fix it.
  using Clock = std::function<QDate()>;

  explicit ScreenshotGridModel(QObject *parent = nullptr);

  // Adds the three sections; after setContext().
  void initialize();
  // Rebuilds keeping the selected file selected.
  void setScreenshots(const std::vector<Screenshot> &shots);
  // Rebuilds from the first cell when the text changed.
  void setFilter(const QString &text);
  void setClock(Clock clock) { m_clock = std::move(clock); }

  const ScreenshotGridSource &section(int index) const { return m_sections[std::size_t(index)]; }

protected:
  // Only Refresh remains.
  void onSelectionCleared() override;

private:
  void rebuild(bool keepSelection);
  // Positions in the full list, best match first; every position for an empty text.
  std::vector<std::size_t> matches() const;

  std::vector<Screenshot> m_shots;
  QString m_text;
  std::array<ScreenshotGridSource, 3> m_sections;
  Clock m_clock;
};

class ScreenshotsViewHost : public ViewHostBase {
  Q_OBJECT

public:
  ScreenshotsViewHost();

  void initialize() override;
  void textChanged(const QString &text) override;
  void pushed() override;
  void reactivated() override;
  // "ScreenshotsView", with the model as "cmdModel".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;

  ScreenshotGridModel *model() const { return m_model; }

private:
  ScreenshotGridModel *m_model;
};

class ScreenshotActions {
  Q_DECLARE_TR_FUNCTIONS(ScreenshotActions)

public:
  static std::unique_ptr<ActionPanelState> panel(const Screenshot &shot, ApplicationContext *context);
  // Refreshes, then pastes the newest image of the list.
  static void pasteLatestScreenshot(ApplicationContext *context);
  static void pasteOrCopy(const Screenshot &shot, bool paste, ApplicationContext *context);
  // Appends the section holding Refresh.
  static void addRefresh(ActionPanelState &panel);
  // "Refreshing..." until the service answers, replaced only while it is still the toast shown.
  static void refreshWithToasts(ApplicationContext *context);
  static void moveToTrash(const std::filesystem::path &path, ApplicationContext *context);
};
