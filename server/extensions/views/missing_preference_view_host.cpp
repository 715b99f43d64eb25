/*
 * Collects the values a command still lacks and launches it again once they are stored. The host's
 * constructor fills the model with one row per missing preference; edits from QML arrive through
 * setFieldValue, which updates both the row that is shown and the value map. Submitting checks
 * that map for completeness, hands it to the root item manager and, only if that succeeds, pops
 * the view and relaunches the command.
 */
#include "server/extensions/views/missing_preference_view_host.h"

#include "server/commands/abstract_cmd.h"
#include "server/core/application_context.h"
#include "server/core/json_convert.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/root/root_item_manager.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/completion_model.h"
#include "server/views/navigation_controller.h"

#include <glaze/glaze.hpp>

#include <variant>

namespace {

constexpr int kIncompleteToastMs = 2000;

// Filled: not null, not an empty text, not an empty list. False and 0 are values.
bool isFilled(const PreferenceValues &values, const QString &name) {
  const auto found = values.find(name.toStdString());
  if (found == values.end() || found->second.is_null())
    return false;
  if (found->second.is_string())
    return !found->second.get_string().empty();
  if (found->second.is_array())
    return !found->second.get_array().empty();
  return true;
}

} // namespace

bool isMissingPreference(const Preference &preference, const PreferenceValues &values) {
  // A declared default settles the matter before the values are looked at. A stored "" does not
  // count as missing here, although isFilled rejects "" when the form is submitted.
  if (!preference.required || preference.defaultValue)
    return false;
  const auto found = values.find(preference.name.toStdString());
  return found == values.end() || found->second.is_null();
}

// --- the form model ---

MissingPreferenceFormModel::MissingPreferenceFormModel(QObject *parent) : PreferenceRowsModel(false, parent) {}

void MissingPreferenceFormModel::fill(const std::vector<Preference> &declarations, const PreferenceValues &values) {
  beginResetModel();
  releaseDropdownModels();
  m_rows.clear();
  // The map starts empty and takes nothing from the stored values passed in, so a save covers only
  // the preferences this form lists.
  m_values.clear();
  for (const Preference &preference : declarations) {
    if (!isMissingPreference(preference, values))
      continue;
    Row row = makeRow(preference);
    // Plain text, long text, no kind and keyboard shortcuts are all "text".
    if (row.type == u"longtext" || row.type == u"shortcut")
      row.type = QStringLiteral("text");
    row.readOnly = false;
    if (std::holds_alternative<Preference::CheckboxData>(preference.data)) {
      // An untouched checkbox counts as filled: false.
      row.value = false;
      // Completeness is judged from m_values, not from the row, so setting row.value alone would
      // leave an untouched checkbox blocking the save.
      m_values[preference.name.toStdString()] = false;
    }
    m_rows.push_back(std::move(row));
  }
  endResetModel();
}

void MissingPreferenceFormModel::setFieldValue(int row, const QVariant &value) {
  // The row number comes from QML; the negative check has to precede the cast to an unsigned
  // index.
  if (row < 0 || row >= int(m_rows.size()))
    return;
  Row &entry = m_rows[std::size_t(row)];
  entry.value = value;
  // Edits are keyed by the row's fieldId, initial checkbox values by the preference's name; the
  // two must match for an edit to replace the initial false.
  m_values[entry.fieldId.toStdString()] = core::fromQVariant(value);
  const QModelIndex changed = index(row);
  emit dataChanged(changed, changed, {ValueRole, CurrentDropdownItemRole});
}

bool MissingPreferenceFormModel::isComplete() const {
  // With a text row "token" and a checkbox "flag", the map starts as {flag: false}, so token is
  // not found and the result is false; entering "abc" makes it true. A form without rows is
  // complete.
  return std::ranges::all_of(m_rows, [this](const Row &row) { return isFilled(m_values, row.fieldId); });
}

// --- the host ---

MissingPreferenceViewHost::MissingPreferenceViewHost(std::shared_ptr<AbstractCmd> command,
                                                     const std::vector<Preference> &declarations,
                                                     const PreferenceValues &values, QObject *parent)
    : FormViewBase(parent), m_command(std::move(command)), m_prefModel(new MissingPreferenceFormModel(this)),
      m_commandIconSource(m_command->iconUrl().toUrl().toString()) {
  // The icon initializer reads the member m_command, as the parameter has already been moved from;
  // that relies on m_command being declared before m_commandIconSource. The command must not be
  // null.
  m_prefModel->fill(declarations, values);
}

QString MissingPreferenceViewHost::commandName() const { return m_command->repositoryDisplayName(); }

void MissingPreferenceViewHost::initialize() {
  const ApplicationContext *app = context();
  m_prefModel->setAppService(app && app->services ? app->services->appService() : nullptr);
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::CtrlReturnShortcutPreset);
  // The action captures the host by plain pointer, so it may run only while the host exists.
  panel->addSection()->addAction(
      std::make_shared<StaticAction>(tr("Save preferences"), ImageURL(BuiltinIcon::EnterKey), [this] { submit(); }));
  setActions(std::move(panel));
}

QUrl MissingPreferenceViewHost::qmlComponentUrl() const {
  return orvantaComponentUrl(QStringLiteral("MissingPreferenceView"));
}

QVariantMap MissingPreferenceViewHost::qmlProperties() const {
  // This method is const, but QML needs a mutable QObject pointer to read the host's properties
  // and call submit.
  auto *host = const_cast<MissingPreferenceViewHost *>(this);
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(host))}};
}

void MissingPreferenceViewHost::submit() {
  ApplicationContext *app = context();
  ServiceRegistry *services = app ? app->services : nullptr;
  ToastService *toasts = services ? services->toastService() : nullptr;
  if (!m_prefModel->isComplete()) {
    if (toasts)
      toasts->setToast(tr("Please fill in all required fields"), ToastStyle::danger, {}, kIncompleteToastMs);
    return;
  }
  // A missing manager is treated like a failed write: the toast appears and the entered values
  // stay in the form.
  RootItemManager *rootItems = services ? services->rootItemManager() : nullptr;
  // A value that did not reach the disk would send the user straight back here: keep the form.
  if (!rootItems || !rootItems->setPreferenceValues(m_command->uniqueId(), m_prefModel->values())) {
    if (toasts)
      toasts->setToast(tr("Failed to save preferences"), ToastStyle::danger, {}, kIncompleteToastMs);
    return;
  }
  // The command outlives the form, which popping deletes.
  const std::shared_ptr<AbstractCmd> command = m_command;
  // Fetched before the pop, since afterwards only locals may be used, no members. The app pointer
  // cannot be null here: a non-null rootItems implies services, which implies app.
  NavigationController *navigation = app->navigation;
  popSelf();
  if (navigation)
    navigation->launchCommandWithCurrentArguments(command);
}
