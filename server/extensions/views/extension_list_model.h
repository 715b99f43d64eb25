// The list model of an extension view that renders a list. Each render's ListModel becomes a row
// of sections for the launcher's section list model: loose items before, between and after the
// payload's sections gather into untitled sections, in payload order. On top of the base model
// this adds the extension's local fuzzy filter (which the extension may switch off), the selection
// kept across renders by item id, the detail pane of the selected item, the empty view, the item
// and empty-selection action panels, and the selection callback to the extension.
//
// The detail pane is cleared lazily: moving to an item without a detail leaves the old pane up for
// 150 ms, so that stepping through a list does not flash an empty pane between two items that have
// one; selecting an item with a detail within that time replaces the pane at once.
//
// Ownership: the view host owns the model; the model owns its sections and replaces them on every
// render. A section's list actions point into the model's kept ListModel and stay valid until the
// next render.
//
// GUI thread only.
#pragma once

#include "server/extensions/render/render_models.h"
#include "server/extensions/views/extension_actions.h"
#include "server/extensions/views/extension_section.h"
#include "server/images/image_url_qml.h"
#include "server/views/list_item_accessory.h"
#include "server/views/section_list_model.h"
#include "server/views/section_source.h"

#include <QDateTime>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The time a list's relative times are read against.
using AccessoryClock = std::function<QDateTime()>;

// The accessory of a list row as the base model shows it. A date shows as the span from it to
// `now` ("3h"), with the full local time in the system's form as its tooltip unless the extension
// gave one.
ListItemAccessory toListItemAccessory(const render::AccessoryModel &accessory,
                                      const QDateTime &now = QDateTime::currentDateTimeUtc());

// One section of an extension's list, with its own copies of the items.
class ExtensionListSection : public extension_views::ExtensionSection<SectionSource, render::ListItemViewModel> {
public:
  // 307 "isActive": the item's active flag; false on header rows.
  static constexpr int IsActiveRole = 307;

  using ExtensionSection::ExtensionSection;

  QString itemId(int item) const override;
  QString itemTitle(int item) const override;
  QString itemSubtitle(int item) const override;
  std::optional<ImageURL> itemIcon(int item) const override;
  std::vector<ListItemAccessory> itemAccessories(int item) const override;
  QVariant data(int item, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  QHash<int, QVariant> defaultRoleValues() const override;

  // The model's clock; the system's while none is set.
  void setClock(const AccessoryClock *clock) { m_clock = clock; }

private:
  const AccessoryClock *m_clock = nullptr; // the model's, never owned
};

class ExtensionListModel : public SectionListModel {
  Q_OBJECT
  Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY emptyViewChanged)
  Q_PROPERTY(QString emptyDescription READ emptyDescription NOTIFY emptyViewChanged)
  Q_PROPERTY(ImageUrl emptyIcon READ emptyIcon NOTIFY emptyViewChanged)
  Q_PROPERTY(bool isShowingDetail READ isShowingDetail NOTIFY isShowingDetailChanged)
  Q_PROPERTY(QString detailMarkdown READ detailMarkdown NOTIFY detailChanged)
  Q_PROPERTY(QVariantList detailMetadata READ detailMetadata NOTIFY detailChanged)

public:
  // How long a stale detail pane stays up after the selection moved to an item without one.
  static constexpr int kDetailClearDelayMs = 150;
  // How often relative times are read again while the list shows any, so that "now" moves on.
  static constexpr int kRelativeTimeRefreshMs = 60'000;

  explicit ExtensionListModel(HandlerSender notify, QObject *parent = nullptr);
  ~ExtensionListModel() override;

  // Applies a rendered list. resetSelection starts afresh (the view selects the first row after
  // the reset); otherwise the selected item stays selected by id, or its row is kept. The items of
  // a list handed over are moved into the sections; of one lent, copied.
  void setExtensionData(render::ListModel &&model, bool resetSelection);
  void setExtensionData(const render::ListModel &model, bool resetSelection);
  // The user's search text. Filters at once while the extension filters locally; kept either way,
  // so that the next render is filtered by it too.
  void setFilter(const QString &text);

  // The empty view's title when there is an empty view, also an empty one (QML then shows its own
  // fallback); otherwise "No results".
  QString emptyTitle() const;
  QString emptyDescription() const;
  ImageUrl emptyIcon() const;
  bool isShowingDetail() const { return m_model.isShowingDetail; }
  const QString &detailMarkdown() const { return m_detailMarkdown; }
  const QVariantList &detailMetadata() const { return m_detailMetadata; }

  // The timer that clears a stale detail pane; tests drive it.
  QTimer *detailTimer() { return &m_detailTimer; }
  // The clock relative times are read against; tests set their own. Empty: the system's.
  void setClock(AccessoryClock clock) { m_clock = std::move(clock); }
  // The timer that reads relative times again; it runs while the list has any. Tests drive it.
  QTimer *relativeTimeTimer() { return &m_relativeTimeTimer; }
  const std::vector<std::unique_ptr<ExtensionListSection>> &sections() const { return m_sections; }

signals:
  void detailChanged();
  void isShowingDetailChanged();
  void emptyViewChanged();

protected:
  // The empty view's actions, else the list's; the base handler only when neither gives a panel.
  void onSelectionCleared() override;

private:
  void addSection(std::string title, std::vector<render::ListItemViewModel> items);
  void handleItemSelected(const render::ListItemViewModel *item);
  void refreshDetail();
  void setDetail(const render::ListItemDetailModel *detail);
  void refreshRelativeTimes();

  HandlerSender m_notify;
  QTimer m_detailTimer;
  QTimer m_relativeTimeTimer;
  AccessoryClock m_clock;
  bool m_hasDates = false; // some item of the last render has a date accessory
  QString m_detailMarkdown;
  QVariantList m_detailMetadata;
  std::vector<std::unique_ptr<ExtensionListSection>> m_sections;
  render::ListModel m_model; // the last render, without its items (the sections hold those)
  QString m_filterText;
};
