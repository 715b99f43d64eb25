#include "server/extensions/views/missing_preference_view_host.h"

#include "server/commands/abstract_cmd.h"
#include "server/core/application_context.h"
#include "server/core/json_convert.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/root/app_selector_model.h"
#include "server/root/root_item_manager.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/completion_model.h"
#include "server/views/navigation_controller.h"

#include <glaze/glaze.hpp>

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
  if (!preference.required || preference.defaultValue)
    return false;
  const auto found = values.find(preference.name.toStdString());
  return found == values.end() || found->second.is_null();
}

// --- the form model ---

MissingPreferenceFormModel::MissingPreferenceFormModel(QObject *parent) : QAbstractListModel(parent) {}

int MissingPreferenceFormModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MissingPreferenceFormModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
    return {};
  const MissingPreferenceRow &row = m_rows[std::size_t(index.row())];
  switch (role) {
  case TypeRole:
    return row.type;
  case FieldIdRole:
    return row.fieldId;
  case LabelRole:
    return row.label;
  case CheckboxLabelRole:
    return row.checkboxLabel;
  case DescriptionRole:
    return row.description;
  case PlaceholderRole:
    return row.placeholder;
  case ValueRole:
    return row.value;
  case DropdownModelRole:
    return QVariant::fromValue(row.dropdownModel.data());
  case CurrentDropdownItemRole:
    if (row.dropdownModel) {
      if (const QVariantMap item = row.dropdownModel->itemDataById(row.value.toString()); !item.isEmpty())
        return item;
    }
    return {};
  case ReadOnlyRole:
    return false;
  case MultipleRole:
    return row.multiple;
  case CanChooseFilesRole:
    return row.canChooseFiles;
  case CanChooseDirectoriesRole:
    return row.canChooseDirectories;
  default:
    return {};
  }
}

QHash<int, QByteArray> MissingPreferenceFormModel::roleNames() const {
  return {{TypeRole, "type"},
          {FieldIdRole, "fieldId"},
          {LabelRole, "label"},
          {CheckboxLabelRole, "checkboxLabel"},
          {DescriptionRole, "description"},
          {PlaceholderRole, "placeholder"},
          {ValueRole, "value"},
          {DropdownModelRole, "dropdownModel"},
          {CurrentDropdownItemRole, "currentDropdownItem"},
          {ReadOnlyRole, "readOnly"},
          {MultipleRole, "multiple"},
          {CanChooseFilesRole, "canChooseFiles"},
          {CanChooseDirectoriesRole, "canChooseDirectories"}};
}

CompletionModel *MissingPreferenceFormModel::appPickerModel() {
  if (!m_appSelector)
    m_appSelector = new AppSelectorModel(this, AppSelectorModel::Options{});
  return m_appSelector->model();
}

void MissingPreferenceFormModel::releaseDropdownModels() {
  const CompletionModel *shared = m_appSelector ? m_appSelector->model() : nullptr;
  for (MissingPreferenceRow &row : m_rows)
    if (row.dropdownModel && row.dropdownModel.data() != shared)
      row.dropdownModel->deleteLater();
}

void MissingPreferenceFormModel::fill(const std::vector<Preference> &declarations, const PreferenceValues &values) {
  beginResetModel();
  releaseDropdownModels();
  m_rows.clear();
  m_values.clear();
  for (const Preference &preference : declarations) {
    if (!isMissingPreference(preference, values))
      continue;
    MissingPreferenceRow row{.type = QStringLiteral("text"),
                             .fieldId = preference.name,
                             .label = preference.title,
                             .checkboxLabel = {},
                             .description = preference.description,
                             .placeholder = preference.placeholder,
                             .value = {},
                             .dropdownModel = nullptr};
    std::visit(
        [&](const auto &data) {
          using T = std::decay_t<decltype(data)>;
          if constexpr (std::is_same_v<T, Preference::PasswordData>) {
            row.type = QStringLiteral("password");
          } else if constexpr (std::is_same_v<T, Preference::CheckboxData>) {
            row.type = QStringLiteral("checkbox");
            row.checkboxLabel = data.label.value_or(QString());
            // An untouched checkbox counts as filled: false.
            row.value = false;
            m_values[preference.name.toStdString()] = false;
          } else if constexpr (std::is_same_v<T, Preference::DropdownData>) {
            row.type = QStringLiteral("dropdown");
            auto *model = new CompletionModel(this);
            if (fillPreferenceDropdown(*model, preference))
              row.dropdownModel = model;
            else
              model->deleteLater();
          } else if constexpr (std::is_same_v<T, Preference::FilePickerData>) {
            row.type = QStringLiteral("filepicker");
            row.multiple = data.multiple;
          } else if constexpr (std::is_same_v<T, Preference::DirectoryPickerData>) {
            row.type = QStringLiteral("directorypicker");
            row.multiple = data.multiple;
            row.canChooseFiles = false;
            row.canChooseDirectories = true;
          } else if constexpr (std::is_same_v<T, Preference::AppPickerData>) {
            row.type = QStringLiteral("apppicker");
            row.multiple = data.multiple;
            row.dropdownModel = appPickerModel();
          } else if constexpr (std::is_same_v<T, Preference::CustomData>) {
            row.type = QStringLiteral("custom");
          }
          // Plain text, no kind and keyboard shortcuts stay "text".
        },
        preference.data);
    m_rows.push_back(std::move(row));
  }
  endResetModel();
}

void MissingPreferenceFormModel::setFieldValue(int row, const QVariant &value) {
  if (row < 0 || row >= int(m_rows.size()))
    return;
  MissingPreferenceRow &entry = m_rows[std::size_t(row)];
  entry.value = value;
  m_values[entry.fieldId.toStdString()] = core::fromQVariant(value);
  const QModelIndex changed = index(row);
  emit dataChanged(changed, changed, {ValueRole, CurrentDropdownItemRole});
}

bool MissingPreferenceFormModel::isComplete() const {
  return std::ranges::all_of(m_rows, [this](const MissingPreferenceRow &row) { return isFilled(m_values, row.fieldId); });
}

// --- the host ---

MissingPreferenceViewHost::MissingPreferenceViewHost(std::shared_ptr<AbstractCmd> command,
                                                     const std::vector<Preference> &declarations,
                                                     const PreferenceValues &values, QObject *parent)
    : FormViewBase(parent), m_command(std::move(command)), m_prefModel(new MissingPreferenceFormModel(this)),
      m_commandIconSource(m_command->iconUrl().toUrl().toString()) {
  m_prefModel->fill(declarations, values);
}

QString MissingPreferenceViewHost::commandName() const { return m_command->repositoryDisplayName(); }

void MissingPreferenceViewHost::initialize() {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::CtrlReturnShortcutPreset);
  panel->addSection()->addAction(
      std::make_shared<StaticAction>(tr("Save preferences"), ImageURL(BuiltinIcon::EnterKey), [this] { submit(); }));
  setActions(std::move(panel));
}

QUrl MissingPreferenceViewHost::qmlComponentUrl() const {
  return orvantaComponentUrl(QStringLiteral("MissingPreferenceView"));
}

QVariantMap MissingPreferenceViewHost::qmlProperties() const {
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
  RootItemManager *rootItems = services ? services->rootItemManager() : nullptr;
  // A value that did not reach the disk would send the user straight back here: keep the form.
  if (!rootItems || !rootItems->setPreferenceValues(m_command->uniqueId(), m_prefModel->values())) {
    if (toasts)
      toasts->setToast(tr("Failed to save preferences"), ToastStyle::danger, {}, kIncompleteToastMs);
    return;
  }
  // The command outlives the form, which popping deletes.
  const std::shared_ptr<AbstractCmd> command = m_command;
  NavigationController *navigation = app->navigation;
  popSelf();
  if (navigation)
    navigation->launchCommandWithCurrentArguments(command);
}
