/*
 * Applies an extension's renders to one launcher view and carries the user's typing, picks and
 * requests for more back as handler calls. Each render first makes sure the content object is of
 * the right kind, then updates the shared window state, then the content itself, and last reports
 * where the keys go. Typing takes the opposite path: it is counted, perhaps delayed, filtered
 * locally and then sent to the search handler. The two paths meet in shared fields: the event
 * count decides whether a controlled text is still current, and the pending selection reset waits
 * from a search until the next render that brings items.
 */
#include "server/extensions/views/extension_view_host.h"

#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/link_policy.h"
#include "server/core/service_registry.h"
#include "server/core/text_preview.h"
#include "server/core/toast_service.h"
#include "server/extensions/views/extension_action_panel_builder.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/list_view_host.h"
#include "server/views/navigation_controller.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>

#include <utility>

Q_LOGGING_CATEGORY(lcExtensionView, "orvanta.extensions.view")

ExtensionViewHost::ExtensionViewHost(HandlerSender notify)
    : m_notify(std::move(notify)), m_dropdownModel(new CompletionModel(this)) {
  // An extension's one titled section of the search bar's dropdown shows its title, as a form's.
  m_dropdownModel->setTitlesLoneSection(true);
  // The timer is a member as well as a child. Members are destroyed before the QObject base, so it
  // has left the host's child list by the time the host deletes its children.
  m_searchDebounceTimer.setParent(this);
  m_searchDebounceTimer.setSingleShot(true);
  // Without throttling textChanged() dispatches directly and never starts the timer; a throttling
  // render raises the interval.
  m_searchDebounceTimer.setInterval(0);
  connect(&m_searchDebounceTimer, &QTimer::timeout, this, &ExtensionViewHost::dispatchSearchText);
}

ExtensionViewHost::~ExtensionViewHost() = default;

// --- content ---

QString ExtensionViewHost::viewType() const {
  if (listContent())
    return QStringLiteral("list");
  if (gridContent())
    return QStringLiteral("grid");
  if (formContent())
    return QStringLiteral("form");
  if (std::holds_alternative<DetailContent>(m_content))
    return QStringLiteral("detail");
  return QStringLiteral("loading");
}

// The variant holds a pointer, so get_if yields a pointer to a pointer. Null means the content is
// of another kind, which the other methods use as their test of kind.
ExtensionListModel *ExtensionViewHost::listContent() const {
  const auto *model = std::get_if<ExtensionListModel *>(&m_content);
  return model ? *model : nullptr;
}

ExtensionGridModel *ExtensionViewHost::gridContent() const {
  const auto *model = std::get_if<ExtensionGridModel *>(&m_content);
  return model ? *model : nullptr;
}

ExtensionFormModel *ExtensionViewHost::formContent() const {
  const auto *model = std::get_if<ExtensionFormModel *>(&m_content);
  return model ? *model : nullptr;
}

QString ExtensionViewHost::detailMarkdown() const {
  const auto *detail = std::get_if<DetailContent>(&m_content);
  return detail ? detail->markdown : QString();
}

QVariantList ExtensionViewHost::detailMetadata() const {
  const auto *detail = std::get_if<DetailContent>(&m_content);
  return detail ? detail->metadata : QVariantList();
}

// Compares kinds only, never contents. True lets render() update the existing object, which is
// what keeps selection and form edits.
bool ExtensionViewHost::holdsContentFor(const render::RenderModel &model) const {
  return std::visit(
      [this](const auto &m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, render::ListModel>)
          return listContent() != nullptr;
        else if constexpr (std::is_same_v<M, render::GridModel>)
          return gridContent() != nullptr;
        else if constexpr (std::is_same_v<M, render::FormModel>)
          return formContent() != nullptr;
        else if constexpr (std::is_same_v<M, render::RootDetailModel>)
          return std::holds_alternative<DetailContent>(m_content);
        else
          return true; // an invalid model never changes what is shown
      },
      model);
}

// Copies the model, so the caller's stays intact while the overload below moves the items out of
// its own.
void ExtensionViewHost::render(const render::RenderModel &model) { render(render::RenderModel(model)); }

void ExtensionViewHost::render(render::RenderModel &&model) {
  // The flag is read and cleared at once; the rest of this call uses the local copy.
  const bool first = m_firstRenderPending;
  m_firstRenderPending = false;
  if (first || !holdsContentFor(model))
    switchViewType(model);

  // Taken before the visit, because a controlled text in this render may replace what the search
  // bar holds.
  const QString typed = searchText();
  std::visit(
      [&](auto &m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, render::ListModel>) {
          renderList(std::move(m));
        } else if constexpr (std::is_same_v<M, render::GridModel>) {
          renderGrid(std::move(m));
        } else if constexpr (std::is_same_v<M, render::FormModel>) {
          renderForm(m);
        } else if constexpr (std::is_same_v<M, render::RootDetailModel>) {
          renderDetail(m);
        } else {
          qCWarning(lcExtensionView) << "Extension sent unrecognized model type";
          // A command that rendered nothing must not leave the spinner running for good.
          if (first)
            applyLoading(false);
        }
      },
      model);

  // What was typed before the first render reaches the search handler now.
  if (first && m_searchHandlerId && !typed.isEmpty()) {
    // Only renderCollection() sets m_searchHandlerId, so a first render of a form or detail never
    // gets here. The typed text goes back in case the render's controlled text replaced it.
    setSearchText(typed);
    ++m_searchEventCount;
  }
  m_rendered = true;
  // Must come after m_rendered is set, since keysReady() is false until then. The first render is
  // reported even when the pair equals the initial one; later ones only when it differs.
  const std::pair home{keysReady(), keyHome()};
  if (first || home != m_toldHome) {
    m_toldHome = home;
    emit keyHomeChanged();
  }
}

bool ExtensionViewHost::keysReady() const {
  if (!m_rendered || std::holds_alternative<std::monostate>(m_content))
    return false;
  // A form still loading with no field has row -1 and is not ready. If the next render brings a
  // field, the home is Field; if loading ends without one, the form is ready and the home is View.
  if (const ExtensionFormModel *form = formContent())
    return form->autoFocusRow() >= 0 || !m_isLoading;
  return true;
}

BaseView::KeyHome ExtensionViewHost::keyHome() const {
  if (const ExtensionFormModel *form = formContent())
    return form->autoFocusRow() >= 0 ? KeyHome::Field : KeyHome::View;
  return ViewHostBase::keyHome();
}

// Replaces the content object with an empty one of the model's kind. The caller fills it
// afterwards, so whoever hears viewTypeChanged() sees a model without this render's items.
void ExtensionViewHost::switchViewType(const render::RenderModel &model) {
  if (std::holds_alternative<render::InvalidModel>(model))
    return; // only a first render gets here, and the view stays empty
  // The old model goes now, not later: nothing of it may answer for the new content.
  if (ExtensionListModel *list = listContent())
    delete list;
  else if (ExtensionGridModel *grid = gridContent())
    delete grid;
  else if (ExtensionFormModel *form = formContent())
    delete form;
  // Drops the deleted pointer before the code below runs, so that listContent() and its siblings
  // cannot return it while the new model is being set up.
  m_content = std::monostate{};

  if (std::holds_alternative<render::ListModel>(model)) {
    auto *list = new ExtensionListModel(m_notify, this);
    list->setContext(context(), this);
    m_content = list;
    setSearchInteractive(true);
  } else if (std::holds_alternative<render::GridModel>(model)) {
    auto *grid = new ExtensionGridModel(m_notify, this);
    grid->setContext(context(), this);
    m_content = grid;
    setSearchInteractive(true);
  } else if (std::holds_alternative<render::RootDetailModel>(model)) {
    m_content = DetailContent{};
    setSearchInteractive(false);
  } else {
    // Only a form is left here, as an invalid model returned at the top. It gets the stored values
    // before renderForm() sets its first fields, so they can be restored into them.
    auto *form = new ExtensionFormModel(m_notify, this);
    form->setStoredValues(m_stored);
    m_content = form;
    setSearchInteractive(false);
  }
  // Sent once the new pointer is in place, because the three content properties share this signal
  // with viewType.
  emit viewTypeChanged();
}

// --- renders ---

template <typename Model> void ExtensionViewHost::renderCollection(const Model &model) {
  // Replaced on each render: one without a handler clears the id, and typing then only filters
  // locally.
  m_searchHandlerId = model.onSearchTextChange;
  m_filtering = model.filtering;
  m_pagination = model.pagination;
  // Only a change of the setting touches the timer, so renders that arrive during a wait leave the
  // countdown running.
  if (model.throttle != m_throttle) {
    m_throttle = model.throttle;
    m_searchDebounceTimer.stop();
    m_searchDebounceTimer.setInterval(m_throttle ? kSearchThrottleMs : 0);
  }
  if (!model.navigationTitle.empty())
    setNavigationTitle(core::shownLine(model.navigationTitle));
  if (!model.searchBarPlaceholder.empty())
    setSearchPlaceholderText(core::shownLine(model.searchBarPlaceholder));
  if (model.searchText)
    applyControlledSearchText(*model.searchText);
  applyLoading(model.isLoading);
  // A link accessory, or none, gives null here, and renderDropdown() then clears the rows of an
  // earlier dropdown.
  const render::DropdownModel *dropdown =
      model.searchBarAccessory ? std::get_if<render::DropdownModel>(&*model.searchBarAccessory) : nullptr;
  renderDropdown(dropdown);
  emit paginationChanged();
}

void ExtensionViewHost::renderList(render::ListModel &&model) {
  // Comes before the move below, which takes the items out of the model. It also runs for a render
  // that is not dirty: such a render can change the title or loading state while the rows, the
  // selection and a pending reset stay as they are.
  renderCollection(model);
  if (!model.dirty)
    return;
  // The property holds the reset's meaning only while the model takes its new items, then returns
  // to true. After a search the extension answers itself, it stays true throughout and the
  // selection starts at the top; when a further page arrives with no search pending, it is false
  // during the update.
  m_selectFirstOnReset = m_pendingSelectionReset;
  emit selectFirstOnResetChanged();
  listContent()->setExtensionData(std::move(model), m_pendingSelectionReset);
  m_selectFirstOnReset = true;
  emit selectFirstOnResetChanged();
  m_pendingSelectionReset = false;
}

void ExtensionViewHost::renderGrid(render::GridModel &&model) {
  renderCollection(model);
  if (!model.dirty)
    return;
  // The grid gets the reset as an argument alone; selectFirstOnReset is not changed for it.
  gridContent()->setExtensionData(std::move(model), m_pendingSelectionReset);
  m_pendingSelectionReset = false;
}

void ExtensionViewHost::renderForm(const render::FormModel &model) {
  applyLoading(model.isLoading);
  if (model.navigationTitle)
    setNavigationTitle(core::shownLine(*model.navigationTitle));
  formContent()->setFormModel(model);

  QString linkText;
  QString linkHref;
  if (model.searchBarAccessory)
    if (const auto *link = std::get_if<render::LinkAccessoryModel>(&*model.searchBarAccessory)) {
      linkText = core::shownLine(link->text);
      linkHref = QString::fromStdString(link->target);
    }
  if (linkText != m_linkAccessoryText || linkHref != m_linkAccessoryHref) {
    // The accessory's component depends only on whether there is a text. Going from "Docs" to
    // "Help" sends linkAccessoryChanged() alone; going from "Docs" to nothing also sends
    // searchAccessoryUrlChanged().
    const bool hadLink = !m_linkAccessoryText.isEmpty();
    m_linkAccessoryText = linkText;
    m_linkAccessoryHref = linkHref;
    emit linkAccessoryChanged();
    if (hadLink != !m_linkAccessoryText.isEmpty())
      emit searchAccessoryUrlChanged();
  }

  // Kept so that reactivated() can build the same panel again without a new render.
  m_formActions = model.actions;
  if (m_formActions)
    setActions(ExtensionActionPanelBuilder::build(*m_formActions, m_notify,
                                                  ActionPanelState::CtrlReturnShortcutPreset, formValues()));
}

void ExtensionViewHost::renderDetail(const render::RootDetailModel &model) {
  applyLoading(model.isLoading);
  if (model.navigationTitle)
    setNavigationTitle(core::shownLine(*model.navigationTitle));
  // std::get throws on another alternative; render() has already switched the content to a detail
  // by now.
  auto &detail = std::get<DetailContent>(m_content);
  detail.markdown = QString::fromStdString(model.markdown);
  detail.metadata =
      model.metadata ? extension_views::shownMetadata(render::metadataToVariant(*model.metadata)) : QVariantList();
  emit detailContentChanged();
  detail.actions = model.actions;
  if (detail.actions)
    setActions(ExtensionActionPanelBuilder::build(*detail.actions, m_notify, ActionPanelState::ReturnShortcutPreset,
                                                  {}));
}

void ExtensionViewHost::applyLoading(bool loading) {
  if (loading != m_isLoading) {
    m_isLoading = loading;
    emit isLoadingChanged();
    emit suppressEmptyViewChanged();
  }
  // Called even without a change, because pushed() turns the window's loading state on without
  // touching m_isLoading. With only the branch above, a render could leave that state out of step.
  setLoading(loading);
}

// A form's submit reads the fields of the form shown when it runs; a form that is gone has none.
FormValuesProvider ExtensionViewHost::formValues() const {
  // The panel's actions may keep this function longer than the form or the host lives; both
  // QPointers turn null when their object is destroyed. The cast is needed because showing a
  // refusal is not const.
  return [form = QPointer<ExtensionFormModel>(formContent()),
          host = QPointer<ExtensionViewHost>(const_cast<ExtensionViewHost *>(this))]()
             -> std::expected<QJsonObject, QString> {
    if (!form)
      return std::unexpected(QStringLiteral("The form is no longer shown"));
    std::expected<QJsonObject, QString> values = form->submitValues();
    if (!values && host)
      host->showSubmitRefusal(*form);
    return values;
  };
}

// Where the person looks: the footer names the field and its error; the form moves the focus there.
void ExtensionViewHost::showSubmitRefusal(const ExtensionFormModel &form) {
  // Values can be refused without any row holding an error; the index is then negative and no
  // toast appears.
  const int index = form.firstErrorRow();
  if (index < 0)
    return;
  const ExtensionFormModel::FormRow &row = form.rows()[std::size_t(index)];
  ApplicationContext *app = navigation() ? context() : nullptr;
  ToastService *toasts = app && app->services ? app->services->toastService() : nullptr;
  if (!toasts)
    return;
  const QString field = row.label.isEmpty() ? row.fieldId : row.label;
  // Only the error's first line is shown: "Required\nEnter a name" gives "Required". The
  // two-argument arg() fills both places in one pass, so a label that itself contains "%2" is left
  // as it is.
  toasts->failure(tr("Failed to submit the form"),
                  tr("%1: %2").arg(field, core::shownLine(row.error.section(u'\n', 0, 0))));
}

// --- search text ---

void ExtensionViewHost::textChanged(const QString &typed) {
  // A text the extension set is not the user's change. Counting it would make the extension's next
  // answer look outdated, and dispatching it would send the extension its own value back.
  if (m_applyingControlledText)
    return;
  // Raised before the dispatch, so the number sent with a text already includes that change.
  ++m_searchEventCount;
  const bool hasText = !typed.isEmpty();
  // suppressEmptyView() depends only on whether there is text, so the signal goes out on a change
  // between empty and not empty, not on each key.
  if (hasText != m_hasSearchText) {
    m_hasSearchText = hasText;
    emit suppressEmptyViewChanged();
  }
  // Starting a running timer restarts it. Changes at 0, 100 and 200 ms give one dispatch at about
  // 500 ms, with a count three higher than before.
  if (m_throttle)
    m_searchDebounceTimer.start();
  else
    dispatchSearchText();
}

void ExtensionViewHost::dispatchSearchText() {
  // Reads the text when it runs, not when the timer started, so a delayed dispatch sends the
  // latest. The local filter comes first and needs no handler; under throttling it waits as well.
  const QString typed = searchText();
  if (ExtensionListModel *list = listContent())
    list->setFilter(typed);
  else if (ExtensionGridModel *grid = gridContent())
    grid->setFilter(typed);
  if (!m_searchHandlerId)
    return;
  // Without local filtering the extension's answer is a new list, which starts at its top.
  m_pendingSelectionReset = !m_filtering;
  // QJsonArray stores numbers as double, which holds each 32-bit count exactly.
  m_notify(QString::fromStdString(*m_searchHandlerId), QJsonArray{typed, double(m_searchEventCount)});
}

// Takes the extension's text only if it is based on the latest change. With the count at 5, a
// value answering change 4 is dropped, since it would overwrite newer typing, and one answering
// change 5 is applied.
void ExtensionViewHost::applyControlledSearchText(const render::ControlledText &controlled) {
  const QString value = QString::fromStdString(controlled.value);
  if (value == searchText())
    return;
  // The value answers an older state of the search bar than the user's latest change.
  if (controlled.eventCount < m_searchEventCount)
    return;
  m_applyingControlledText = true;
  setSearchText(value);
  m_applyingControlledText = false;
}

// --- dropdown, pagination ---

void ExtensionViewHost::renderDropdown(const render::DropdownModel *dropdown) {
  // Read before the sections are replaced; the end of the method compares it with the new state to
  // tell whether the dropdown has just appeared or gone.
  const bool hadRows = m_dropdownModel->rowCount() > 0;
  if (!dropdown) {
    if (!hadRows)
      return;
    // The pick stays, for the dropdown coming back later.
    m_dropdownModel->setSections({});
    m_dropdownCurrentItem = QVariant();
    m_dropdownPlaceholder.clear();
    m_dropdownChangeHandlerId.reset();
    m_dropdownStoredAs.reset();
    emit dropdownChanged();
    emit searchAccessoryUrlChanged();
    return;
  }

  m_dropdownChangeHandlerId = dropdown->onChange;
  m_dropdownPlaceholder = dropdown->placeholder ? core::shownLine(*dropdown->placeholder) : QString();
  m_dropdownModel->setSections(buildDropdownSections(dropdown->items));
  m_dropdownStoredAs.reset();
  if (dropdown->storeValue)
    m_dropdownStoredAs = QString::fromStdString(dropdown->id.value_or(std::string()));

  // The pick of an earlier launch, while the items (when there are any yet) still offer it.
  std::optional<QString> kept;
  if (m_dropdownStoredAs)
    if (const std::optional<QJsonValue> stored = m_stored.value(QStringLiteral("dropdown"), *m_dropdownStoredAs);
        stored && stored->isString() &&
        (m_dropdownModel->rowCount() == 0 || !m_dropdownModel->itemDataById(stored->toString()).isEmpty()))
      kept = stored->toString();

  // The first source that has a value wins: the extension's controlled value, the current pick,
  // the stored pick, the default, the first item. With default "all" and stored "open", the first
  // render gives "open"; after the user picks "closed", later renders keep "closed".
  QString value;
  if (dropdown->value)
    value = QString::fromStdString(*dropdown->value);
  else if (!m_dropdownValue.isEmpty())
    value = m_dropdownValue;
  else if (kept)
    value = *kept;
  else if (dropdown->defaultValue)
    value = QString::fromStdString(*dropdown->defaultValue);
  else if (const std::optional<std::string> first = firstDropdownValue(dropdown->items))
    value = QString::fromStdString(*first);
  // The result counts as the current pick from now on, even when it came from the default, so a
  // different default in a later render does not move it.
  m_dropdownValue = value;
  const QVariantMap item = m_dropdownModel->itemDataById(value);
  m_dropdownCurrentItem = item.isEmpty() ? QVariant() : QVariant(item);
  emit dropdownChanged();

  const bool hasRows = m_dropdownModel->rowCount() > 0;
  if (hasRows != hadRows)
    emit searchAccessoryUrlChanged();
  // The handler hears of a value chosen here only if the dropdown had no rows before. Telling it
  // on each render of a filled dropdown could loop, as the handler may answer with another render.
  if (!hadRows && !value.isEmpty() && m_dropdownChangeHandlerId)
    m_notify(QString::fromStdString(*m_dropdownChangeHandlerId), QJsonArray{value});
}

void ExtensionViewHost::setDropdownValue(const QString &value) {
  // A value no item has would be preferred later while another item shows.
  const QVariantMap item = m_dropdownModel->itemDataById(value);
  if (item.isEmpty())
    return;
  // Set before the handler is told, so that the render it answers with finds the new pick and
  // keeps it.
  m_dropdownValue = value;
  m_dropdownCurrentItem = item;
  emit dropdownChanged();
  if (m_dropdownStoredAs)
    m_stored.keep(QStringLiteral("dropdown"), *m_dropdownStoredAs, value);
  if (m_dropdownChangeHandlerId)
    m_notify(QString::fromStdString(*m_dropdownChangeHandlerId), QJsonArray{value});
}

void ExtensionViewHost::onLoadMore() {
  if (hasMorePages())
    m_notify(QString::fromStdString(m_pagination->onLoadMore), QJsonArray{});
}

void ExtensionViewHost::openLinkAccessory() {
  if (m_linkAccessoryHref.isEmpty())
    return;
  const std::optional<QString> link = core::openableLink(m_linkAccessoryHref);
  if (!link) {
    // Only the scheme is logged, not the target itself.
    qCWarning(lcExtensionView).noquote() << "ExtensionViewHost: refusing to open link of scheme"
                                         << QUrl(m_linkAccessoryHref).scheme();
    return;
  }
  ApplicationContext *app = navigation() ? context() : nullptr;
  AppService *apps = app && app->services ? app->services->appService() : nullptr;
  if (!apps || !apps->openTarget(*link))
    qCWarning(lcExtensionView) << "ExtensionViewHost: failed to open link";
}

// --- view slots ---

void ExtensionViewHost::setActions(std::unique_ptr<ActionPanelState> state) {
  // The cast gives null when no panel is set or it is of another type; a new view is then made. An
  // empty id never counts as a match, so panels without one are replaced each time.
  auto *shown = qobject_cast<ActionListView *>(actionPanelView());
  if (shown && state && !state->id.isEmpty() && state->id == shown->state()->id) {
    shown->setState(std::move(state));
    // The update in place does not go through setActionPanelView(), so the navigation controller
    // has to be told here.
    if (NavigationController *nav = navigation())
      nav->notifyActionPanelChanged(this);
    return;
  }
  auto *view = new ExtensionActionListView(m_notify, QString(), this);
  view->setState(std::move(state));
  setActionPanelView(view);
}

bool ExtensionViewHost::inputFilter(QKeyEvent *event) {
  // Null for all content but a list, so the filter then reports the key as not handled.
  ExtensionListModel *list = listContent();
  return list && ListViewHost::filterQuickAccess(event, list);
}

bool ExtensionViewHost::hasUnsavedEdits() const {
  const ExtensionFormModel *form = formContent();
  return form && form->hasEdits();
}

QUrl ExtensionViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("ExtensionView")); }

QUrl ExtensionViewHost::searchAccessoryUrl() const {
  if (m_dropdownModel->rowCount() > 0)
    return orvantaComponentUrl(QStringLiteral("ExtensionDropdownAccessory"));
  if (!m_linkAccessoryText.isEmpty())
    return orvantaComponentUrl(QStringLiteral("FormLinkAccessory"));
  return {};
}

QVariantMap ExtensionViewHost::qmlProperties() const {
  auto *host = const_cast<ExtensionViewHost *>(this);
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(host))}};
}

void ExtensionViewHost::pushed() {
  // m_isLoading already starts true, so only the window's state is set. The search bar takes input
  // again once switchViewType() makes a list or grid.
  setLoading(true);
  setSearchInteractive(false);
}

void ExtensionViewHost::reactivated() {
  // List and grid models install their own item panels, so they are asked to do it again; the
  // panels of a detail or form are built by the host from the actions it kept.
  if (ExtensionListModel *list = listContent()) {
    list->reapplySelection();
  } else if (ExtensionGridModel *grid = gridContent()) {
    grid->refreshActions();
  } else if (const auto *detail = std::get_if<DetailContent>(&m_content); detail && detail->actions) {
    // As its renders build it: Return and Shift+Return.
    setActions(ExtensionActionPanelBuilder::build(*detail->actions, m_notify, ActionPanelState::ReturnShortcutPreset,
                                                  {}));
  } else if (formContent() && m_formActions) {
    // formValues() is called anew, which ties the submit to the form shown now.
    setActions(ExtensionActionPanelBuilder::build(*m_formActions, m_notify,
                                                  ActionPanelState::CtrlReturnShortcutPreset, formValues()));
  }
}
