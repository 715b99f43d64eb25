// The launcher view of one view of a running extension command. The UI service makes one host per
// entry of the command's navigation stack, pushes it, and hands it every render meant for its
// place; the host keeps one content object (a list, grid or form model, or a detail page) and
// drives the parts of the window that belong to the view: loading, title, search placeholder and
// text, whether the search bar takes input, the search-bar accessory (a dropdown or a link),
// pagination and the action panel. What the user does goes back to the extension as handler
// activations through `notify`.
//
// The first render decides the kind of content; a later render changes it only when its kind
// differs, so selection and form edits survive re-renders, and a change of kind destroys the old
// model at once. Search text changes are counted: the extension's controlled text is taken only
// when it answers the latest change, and its search handler gets each text with its count, at
// once or 300 ms after the last change when it throttles.
//
// The form fields and the search-bar dropdown that the extension marks storeValue keep their
// values for the command's next launch (stored_values.h): a form's at each submit that goes
// through, the dropdown's at each pick. A submit refused for a field's error says so in a toast
// that names the field, and the form's focus goes to it.
//
// GUI thread only.
#pragma once

#include "server/extensions/render/render_models.h"
#include "server/extensions/views/extension_actions.h"
#include "server/extensions/views/extension_form_model.h"
#include "server/extensions/views/extension_grid_model.h"
#include "server/extensions/views/extension_list_model.h"
#include "server/extensions/views/stored_values.h"
#include "server/views/base_view.h"
#include "server/views/completion_model.h"

#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

class ExtensionViewHost : public ViewHostBase {
  Q_OBJECT
  Q_PROPERTY(QString viewType READ viewType NOTIFY viewTypeChanged)
  Q_PROPERTY(ExtensionListModel *listContent READ listContent NOTIFY viewTypeChanged)
  Q_PROPERTY(ExtensionGridModel *gridContent READ gridContent NOTIFY viewTypeChanged)
  Q_PROPERTY(ExtensionFormModel *formContent READ formContent NOTIFY viewTypeChanged)
  Q_PROPERTY(bool isExtLoading READ isExtLoading NOTIFY isLoadingChanged)
  Q_PROPERTY(bool selectFirstOnReset READ selectFirstOnReset NOTIFY selectFirstOnResetChanged)
  Q_PROPERTY(QString detailMarkdown READ detailMarkdown NOTIFY detailContentChanged)
  Q_PROPERTY(QVariantList detailMetadata READ detailMetadata NOTIFY detailContentChanged)
  Q_PROPERTY(bool suppressEmptyView READ suppressEmptyView NOTIFY suppressEmptyViewChanged)
  Q_PROPERTY(QString linkAccessoryText READ linkAccessoryText NOTIFY linkAccessoryChanged)
  Q_PROPERTY(QString linkAccessoryHref READ linkAccessoryHref NOTIFY linkAccessoryChanged)
  Q_PROPERTY(CompletionModel *dropdownModel READ dropdownModel CONSTANT)
  Q_PROPERTY(QVariant dropdownCurrentItem READ dropdownCurrentItem NOTIFY dropdownChanged)
  Q_PROPERTY(QString dropdownPlaceholder READ dropdownPlaceholder NOTIFY dropdownChanged)
  Q_PROPERTY(bool hasMorePages READ hasMorePages NOTIFY paginationChanged)

public:
  static constexpr int kSearchThrottleMs = 300;

  explicit ExtensionViewHost(HandlerSender notify);
  ~ExtensionViewHost() override;

  // Where the values marked storeValue are restored from and kept; nothing by default. Set before
  // the first render.
  void setStoredValues(StoredValues stored) { m_stored = std::move(stored); }

  // One delivered view model of this host's place in the command's stack; the items of a list or
  // grid handed over are moved into its model.
  void render(render::RenderModel &&model);
  void render(const render::RenderModel &model);

  // The keys have somewhere to go once a render gives them a home: a list's or grid's search, a
  // detail, a form's first field, or a form of no field that is no longer loading. Before that (no
  // render yet, a render of nothing, a form loading with no field) what is typed waits.
  bool keysReady() const override;
  KeyHome keyHome() const override;

  // "loading", "list", "grid", "form" or "detail".
  QString viewType() const;
  ExtensionListModel *listContent() const;
  ExtensionGridModel *gridContent() const;
  ExtensionFormModel *formContent() const;
  bool isExtLoading() const { return m_isLoading; }
  bool selectFirstOnReset() const { return m_selectFirstOnReset; }
  QString detailMarkdown() const;
  QVariantList detailMetadata() const;
  bool suppressEmptyView() const { return m_isLoading && !m_hasSearchText; }
  const QString &linkAccessoryText() const { return m_linkAccessoryText; }
  const QString &linkAccessoryHref() const { return m_linkAccessoryHref; }
  CompletionModel *dropdownModel() const { return m_dropdownModel; }
  const QVariant &dropdownCurrentItem() const { return m_dropdownCurrentItem; }
  const QString &dropdownPlaceholder() const { return m_dropdownPlaceholder; }
  bool hasMorePages() const { return m_pagination && m_pagination->hasMore; }

  // The user picked a dropdown item; a value no item has changes nothing.
  Q_INVOKABLE void setDropdownValue(const QString &value);
  // The view reached its end: asks the extension for more while it has more.
  Q_INVOKABLE void onLoadMore();
  // Opens the link accessory's target with the system's handler, when it is a web, mail or deep
  // link: the target is the extension's, and the shell would run any handler for anything else.
  Q_INVOKABLE void openLinkAccessory();

  // A panel with the shown panel's stable id updates that panel in place.
  void setActions(std::unique_ptr<ActionPanelState> state) override;
  void textChanged(const QString &text) override;
  void deactivate() override {}
  // Control with a digit runs a quick-access row of the list.
  bool inputFilter(QKeyEvent *event) override;
  // A form whose fields the person changed since the extension last set them.
  bool hasUnsavedEdits() const override;
  // "ExtensionView", with the host as "host".
  QUrl qmlComponentUrl() const override;
  SectionListModel *listModel() const override { return listContent(); }
  // The dropdown while it has rows, else the link while it has text.
  QUrl searchAccessoryUrl() const override;
  QVariantMap qmlProperties() const override;
  // Loading, and no typing, until the extension renders.
  void pushed() override;
  // Installs the content's panel again.
  void reactivated() override;

  // For tests.
  QTimer &searchDebounceTimer() { return m_searchDebounceTimer; }
  std::uint32_t searchEventCount() const { return m_searchEventCount; }
  const QString &dropdownValue() const { return m_dropdownValue; }

signals:
  void selectFirstOnResetChanged();
  void viewTypeChanged();
  void isLoadingChanged();
  void detailContentChanged();
  void suppressEmptyViewChanged();
  void linkAccessoryChanged();
  void dropdownChanged();
  void paginationChanged();

private:
  struct DetailContent {
    QString markdown;
    QVariantList metadata;
    std::optional<render::ActionPannelModel> actions;
  };
  using Content = std::variant<std::monostate, ExtensionListModel *, ExtensionGridModel *, ExtensionFormModel *,
                               DetailContent>;

  bool holdsContentFor(const render::RenderModel &model) const;
  void switchViewType(const render::RenderModel &model);
  void renderList(render::ListModel &&model);
  void renderGrid(render::GridModel &&model);
  void renderForm(const render::FormModel &model);
  void renderDetail(const render::RootDetailModel &model);
  // What lists and grids share, before their items are applied.
  template <typename Model> void renderCollection(const Model &model);
  void applyLoading(bool loading);
  void applyControlledSearchText(const render::ControlledText &controlled);
  void renderDropdown(const render::DropdownModel *dropdown);
  void dispatchSearchText();
  FormValuesProvider formValues() const;
  void showSubmitRefusal(const ExtensionFormModel &form);

  HandlerSender m_notify;
  Content m_content;
  QTimer m_searchDebounceTimer;
  bool m_isLoading = true;
  bool m_hasSearchText = false;
  bool m_firstRenderPending = true;
  bool m_rendered = false; // the first render is applied whole
  // keysReady() and keyHome() as last told by keyHomeChanged().
  std::pair<bool, KeyHome> m_toldHome{false, KeyHome::View};
  bool m_throttle = false;
  bool m_filtering = false;
  bool m_applyingControlledText = false;
  std::uint32_t m_searchEventCount = 0;
  std::optional<std::string> m_searchHandlerId;
  bool m_pendingSelectionReset = false;
  bool m_selectFirstOnReset = true;
  std::optional<render::ActionPannelModel> m_formActions;
  QString m_linkAccessoryText;
  QString m_linkAccessoryHref;
  CompletionModel *m_dropdownModel; // a child of the host
  QVariant m_dropdownCurrentItem;
  QString m_dropdownValue;
  QString m_dropdownPlaceholder;
  std::optional<std::string> m_dropdownChangeHandlerId;
  // The dropdown's key among the stored values, while it is marked storeValue.
  std::optional<QString> m_dropdownStoredAs;
  StoredValues m_stored;
  std::optional<render::PaginationModel> m_pagination;
};
