// The view of the dmenu picker: a list of the lines a script sent, filtered by the search text,
// with a panel that answers the script with the picked line (or its position) or with the typed
// text. The answer leaves through selected(), once per host: a pick marks the host answered, and
// a host popped, or hidden with the window, without an answer answers with the empty text. A
// hidden picker never shows again (the next show pops it), so nobody is left waiting for it.
//
// The section filters a long list on the pool: an action run while its rows are still those of an
// earlier text (Return typed right after the text) is held and run once the rows of the newest
// text are shown, on the line then selected, as it would have been had the filter been at once;
// the keys typed meanwhile that act on the rows wait for them as well (rowsOnTheirWay()).
//
// With quick look the picker shows in its own view, with a pane describing a highlighted line
// that names an existing file; without it (asked for, or a window too narrow) in the common list
// view. A request without metadata keeps the pane's preview and drops its rows.
//
// GUI thread only.
#pragma once

#include "common/ipc_method_records.h"
#include "server/launcher/dmenu/dmenu_section.h"
#include "server/views/list_view_host.h"

#include <QMimeDatabase>
#include <QString>

#include <optional>

class DMenuViewHost : public ListViewHost {
  Q_OBJECT
  Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY detailChanged)
  Q_PROPERTY(QString detailName READ detailName NOTIFY detailChanged)
  Q_PROPERTY(QString detailPath READ detailPath NOTIFY detailChanged)
  Q_PROPERTY(QString detailMimeType READ detailMimeType NOTIFY detailChanged)
  Q_PROPERTY(QString detailImageSource READ detailImageSource NOTIFY detailChanged)
  Q_PROPERTY(QString detailTextContent READ detailTextContent NOTIFY detailChanged)
  Q_PROPERTY(bool showMetadata READ showMetadata CONSTANT)

public:
  explicit DMenuViewHost(ipc_gen::DMenuRequest request, QObject *parent = nullptr);

  void initialize() override;
  void textChanged(const QString &text) override;
  // A pop without an answer answers with the empty text.
  void deactivate() override;
  // Runs the initial query, or fills the list.
  void pushed() override;
  std::unique_ptr<ActionPanelState> emptyActionPanel() override;
  // A picker has no way back: one Backspace too many must not end the script that waits on it.
  bool backButtonVisible() const override { return false; }
  // While the section filters or splits its lines on the pool.
  bool rowsOnTheirWay() const override { return m_section.filtering(); }
  // "DMenuView" with this host as "host" while quick look is on, else the common list view.
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;
  // The client that asked is gone: the picker ends unanswered-to, and closes when it is shown.
  void abandon();

  const ipc_gen::DMenuRequest &request() const { return m_request; }
  const DMenuSection &section() const { return m_section; }
  bool isAnswered() const { return m_answered; }

  bool hasDetail() const { return m_hasDetail; }
  QString detailName() const { return m_detailName; }
  QString detailPath() const { return m_detailPath; }
  QString detailMimeType() const { return m_detailMimeType; }
  QString detailImageSource() const { return m_detailImageSource; }
  QString detailTextContent() const { return m_detailTextContent; }
  bool showMetadata() const { return !m_request.noMetadata; }

signals:
  void selected(const QString &answer);
  void detailChanged();

private:
  // Its "rawContent" goes to the section, which owns the lines.
  ipc_gen::DMenuRequest m_request;
  DMenuSection m_section;
  // An action held while the section filters.
  std::optional<DMenuSection::Pick> m_held;
  QMimeDatabase m_mimeDatabase;
  bool m_answered = false;
  bool m_hasDetail = false;
  QString m_detailName;
  QString m_detailPath;
  QString m_detailMimeType;
  QString m_detailImageSource;
  QString m_detailTextContent;

  void answer(const QString &text);
  // Holds the action while the section filters; false when it runs now.
  bool hold(DMenuSection::Pick pick);
  void runHeld();
  // What the panel shown without a selection does.
  void passSearchText(const QString &text, bool copy, ApplicationContext *context);
  void showDetail(std::string_view path);
  void clearDetail();
};
