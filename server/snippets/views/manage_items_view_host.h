// What the manage-shortcuts and manage-snippets views share: one fuzzy section of saved items and a
// detail pane for the selected one, its metadata and a live preview that the argument completer's
// values fill as they are typed. The completer belongs to the view on top: a selection made while
// another view covers this one is applied when it is shown again. The pane and the completer go
// when the view is popped or the list becomes empty; the list is read when the page is shown.
//
// A subclass reads its items, names the current item's completer and writes its preview.
//
// GUI thread only.
#pragma once

#include "server/commands/abstract_cmd.h"
#include "server/commands/launch_props.h"
#include "server/views/list_view_host.h"

#include <QString>
#include <QVariantList>

#include <vector>

class SectionSource;

class ManageItemsViewHost : public DetailListViewHost {
  Q_OBJECT

public:
  explicit ManageItemsViewHost(QObject *parent = nullptr);

  // The page is in QML: the list is filled.
  void pushed() override { reload(); }
  // Popped: the detail and the completer go.
  void deactivate() override { clearDetail(); }
  // Shown again after a view above it went: the completer follows a selection made meanwhile.
  void reactivated() override;

  bool hasDetail() const override { return m_hasDetail; }
  QString detailContent() const override { return m_detailContent; }
  QString detailNote() const override { return m_detailNote; }
  QVariantList detailMetadata() const override { return m_detailMetadata; }
  bool detailMarkdown() const override { return false; }

protected:
  // What the detail pane shows of the current item, and the line under it that says what a cut
  // preview leaves out; never part of the text, which a copy takes.
  struct Preview {
    QString text;
    QString note;
  };
  // The completer of the current item: its arguments (none, no completer) and icon.
  struct Completer {
    std::vector<CommandArgument> arguments;
    ImageURL icon;
  };

  // Attaches the model with `items` as its section; part of initialize(), after the base's.
  void attachItems(SectionSource &items, const QString &searchPlaceholder);
  // Shows the newly selected item: its metadata, its completer and its preview.
  void showItem(QVariantList metadata);
  // Writes the preview again, as after a completer value changed.
  void updatePreview();
  void clearDetail();
  // A preview of `shown` characters out of `total`, with the line that says so.
  static Preview boundedPreview(const QString &preview, qsizetype shown, qsizetype total);

  virtual void reload() = 0;
  virtual bool hasCurrentItem() const = 0;
  virtual void forgetCurrentItem() = 0;
  virtual Completer currentCompleter() const = 0;
  // The current item's preview with `values`, the completer's values while this view is on top.
  virtual Preview currentPreview(const ArgumentValues &values) const = 0;

private:
  void applyCompleter();

  bool m_hasDetail = false;
  bool m_completerStale = false; // the selection changed while another view was on top
  QString m_detailContent;
  QString m_detailNote;
  QVariantList m_detailMetadata;
};
