/*
 * Turns preference declarations into rows and answers the form's editors from them role by role.
 * `makeRow` builds a row without a value; the derived form adds the value and keeps the row in
 * `m_rows`, which `data` reads. Rows hold the full texts, and the shortening happens on each read.
 * Dropdown models are children of this object while the rows only point to them, so a form that
 * replaces its rows calls `releaseDropdownModels` first, while `m_rows` still names the old
 * models.
 */
#include "server/root/preference_rows_model.h"

#include "server/apps/app_selector_model.h"
#include "server/core/text_preview.h"
#include "server/views/completion_model.h"
#include "server/views/view_components.h"

#include <type_traits>
#include <variant>

PreferenceRowsModel::PreferenceRowsModel(bool pathsAndComponents, QObject *parent)
    : QAbstractListModel(parent), m_pathsAndComponents(pathsAndComponents) {}

int PreferenceRowsModel::rowCount(const QModelIndex &parent) const {
  // The list is flat: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PreferenceRowsModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
    return {};
  const Row &row = m_rows[std::size_t(index.row())];
  switch (role) {
  case TypeRole:
    return row.type;
  case FieldIdRole:
    return row.fieldId;
  // A manifest's texts may be megabytes: a label shows one line, a description what a page shows.
  case LabelRole:
    return core::shownLine(row.label);
  case CheckboxLabelRole:
    return core::shownLine(row.checkboxLabel);
  case DescriptionRole:
    return core::shownParagraphs(row.description);
  case PlaceholderRole:
    return core::shownLine(row.placeholder);
  case ValueRole:
    return row.value;
  case DropdownModelRole:
    // The pointer handed out is null for a row without choices, and also once the model has been
    // deleted, because the row's QPointer clears itself.
    return QVariant::fromValue(row.dropdownModel.data());
  case CurrentDropdownItemRole: {
    if (!row.dropdownModel)
      return {};
    // The stored value is the id of the chosen item. When the lookup gives an empty map, the
    // editor gets an invalid variant, so it can tell "nothing chosen" from an item.
    const QVariantMap item = row.dropdownModel->itemDataById(row.value.toString());
    return item.isEmpty() ? QVariant() : QVariant(item);
  }
  case ReadOnlyRole:
    return row.readOnly;
  case MultipleRole:
    return row.multiple;
  case CanChooseFilesRole:
    return row.canChooseFiles;
  case CanChooseDirectoriesRole:
    return row.canChooseDirectories;
  case LockedPathsRole:
    // Holds the same condition as `roleNames` and `makeRow`; the three must agree, or a form would
    // name a role that stays empty or fill one that QML cannot reach.
    return m_pathsAndComponents ? QVariant(row.lockedPaths) : QVariant();
  case ComponentRole:
    return m_pathsAndComponents ? QVariant(row.component) : QVariant();
  case HeldRole: {
    // Other editor types answer nothing here, however long their value is.
    if (row.type != u"longtext")
      return {};
    const std::optional<core::HeldText> held = core::heldText(row.value.toString(), core::kHeldAreaLength);
    if (!held)
      return {};
    return QVariantMap{{QStringLiteral("shown"), held->shown}, {QStringLiteral("note"), held->note}};
  }
  default:
    return {};
  }
}

QHash<int, QByteArray> PreferenceRowsModel::roleNames() const {
  QHash<int, QByteArray> names{{TypeRole, "type"},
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
                               {CanChooseDirectoriesRole, "canChooseDirectories"},
                               {HeldRole, "held"}};
  if (m_pathsAndComponents) {
    names.insert(LockedPathsRole, "lockedPaths");
    names.insert(ComponentRole, "component");
  }
  return names;
}

void PreferenceRowsModel::setAppService(AppService *apps) {
  // Stored even when there is no selector yet: `appPickerModel` passes `m_apps` to the one it
  // makes later. A selector that already exists has to be told directly.
  m_apps = apps;
  if (m_appSelector)
    m_appSelector->setAppService(apps);
}

CompletionModel *PreferenceRowsModel::appPickerModel() {
  if (!m_appSelector)
    m_appSelector = new AppSelectorModel(this, m_apps, AppSelectorModel::Options{});
  return m_appSelector->model();
}

void PreferenceRowsModel::releaseDropdownModels() {
  // The application pickers' model must survive, since `m_appSelector` goes on handing it to new
  // rows. Without a selector `shared` is null and every dropdown model present is let go. Deletion
  // is deferred to the event loop, so an editor still bound to a model does not lose it in the
  // middle of a call.
  const CompletionModel *shared = m_appSelector ? m_appSelector->model() : nullptr;
  for (Row &row : m_rows)
    if (row.dropdownModel && row.dropdownModel.data() != shared)
      row.dropdownModel->deleteLater();
}

PreferenceRowsModel::Row PreferenceRowsModel::makeRow(const Preference &declaration) {
  // Whatever the declaration's kind does not set keeps the default in `Row`: a file picker, for
  // example, stays at files yes, directories no.
  Row row;
  row.type = declaration.formTypeName();
  row.fieldId = declaration.name;
  row.label = declaration.title;
  row.description = declaration.description;
  row.placeholder = declaration.placeholder;
  row.readOnly = declaration.readOnly;
  // Picks the branch at compile time from the type of data the declaration holds. A kind without a
  // branch adds nothing to the common fields above.
  std::visit(
      [&](const auto &kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, Preference::CheckboxData>) {
          row.checkboxLabel = kind.label.value_or(QString());
        } else if constexpr (std::is_same_v<Kind, Preference::FilePickerData>) {
          row.multiple = kind.multiple;
          if (m_pathsAndComponents)
            row.lockedPaths = kind.lockedPaths;
        } else if constexpr (std::is_same_v<Kind, Preference::DirectoryPickerData>) {
          row.multiple = kind.multiple;
          // Both defaults are turned round, so a directory picker offers directories and no files.
          row.canChooseFiles = false;
          row.canChooseDirectories = true;
          if (m_pathsAndComponents)
            row.lockedPaths = kind.lockedPaths;
        } else if constexpr (std::is_same_v<Kind, Preference::AppPickerData>) {
          row.multiple = kind.multiple;
          row.dropdownModel = appPickerModel();
        } else if constexpr (std::is_same_v<Kind, Preference::DropdownData>) {
          // Parented to this object, so a model that is never released still goes with the form.
          // If filling it fails, the row keeps a null model and its current item reads as nothing.
          auto *dropdown = new CompletionModel(this);
          if (fillPreferenceDropdown(*dropdown, declaration))
            row.dropdownModel = dropdown;
          else
            dropdown->deleteLater();
        } else if constexpr (std::is_same_v<Kind, Preference::CustomData>) {
          if (m_pathsAndComponents)
            row.component = orvantaComponentUrl(kind.component);
        }
      },
      declaration.data);
  return row;
}
