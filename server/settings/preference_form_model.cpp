/*
 * Holds a settings form's rows and carries edits back to the root item manager. A load function
 * first flushes edits still waiting for the previous owner, then sets the new owner, and
 * rebuildRows fills each declared row from the stored values. setFieldValue changes a row at once
 * and queues the value in m_pending; the timer, the next load or the destructor hands the queue to
 * save. Owner fields must not change while edits are pending, because save reads them to decide
 * where the values go.
 */
#include "server/settings/preference_form_model.h"

#include "server/config/config_manager.h"
#include "server/core/json_convert.h"
#include "server/root/root_item_manager.h"
#include "server/settings/settings_logging.h"
#include "server/settings/settings_services.h"

#include <QJSValue>

#include <glaze/json/generic.hpp>

#include <algorithm>
#include <utility>

namespace {

// Returns a copy the caller may edit freely. No configuration, no entry for the provider and an
// entry without preferences all give an empty set.
PreferenceValues configuredProviderValues(const config::Manager *config, const QString &providerId) {
  if (!config)
    return {};
  const auto &providers = config->value().providers;
  const auto found = providers.find(providerId.toStdString());
  if (found == providers.end() || !found->second.preferences)
    return {};
  return *found->second.preferences;
}

// Pickers of several paths or applications edit a list, whatever was stored before.
glz::generic asList(const glz::generic &value) {
  // A list passes unchanged and "/tmp" becomes ["/tmp"]; null, an empty string, a number or an
  // object gives an empty list.
  if (value.is_array())
    return value;
  if (value.is_string() && !value.get_string().empty())
    return glz::generic::array_t{value};
  return glz::generic::array_t{};
}

} // namespace

PreferenceFormModel::PreferenceFormModel(settings::Services services, QObject *parent)
    : PreferenceRowsModel(true, parent), m_services(services) {
  setAppService(services.apps);
  // Single shot, so a burst of edits ends in one save and the timer then rests until the next
  // edit.
  m_saveTimer.setSingleShot(true);
  m_saveTimer.setInterval(kSaveDelayMs);
  connect(&m_saveTimer, &QTimer::timeout, this, &PreferenceFormModel::savePending);
}

// Calls save rather than savePending: a refusal is still logged, but there is no point in
// rebuilding rows that are about to go.
PreferenceFormModel::~PreferenceFormModel() {
  // Edits made in the last second are not lost when the window closes.
  if (m_saveTimer.isActive())
    save();
}

void PreferenceFormModel::setFieldValue(int row, const QVariant &value) {
  if (row < 0 || row >= int(m_rows.size()))
    return;
  // Script arrays and objects arrive wrapped; unwrapped they store as lists and maps.
  QVariant stored = value;
  if (value.metaType() == QMetaType::fromType<QJSValue>())
    stored = value.value<QJSValue>().toVariant();
  Row &target = m_rows[std::size_t(row)];
  target.value = stored;

  // One entry per field, so editing a, b and then a again leaves two entries, with a holding its
  // newest value.
  const auto pending = std::ranges::find(m_pending, target.fieldId, &std::pair<QString, QVariant>::first);
  if (pending != m_pending.end())
    pending->second = stored;
  else
    m_pending.emplace_back(target.fieldId, stored);

  const QModelIndex changed = index(row);
  emit dataChanged(changed, changed, {ValueRole, CurrentDropdownItemRole, HeldRole});
  // Starting a running timer restarts it: edits at 0, 400 and 900 ms lead to a single save at 1900
  // ms.
  m_saveTimer.start();
}

QUrl PreferenceFormModel::componentFor(const QString &fieldId) const {
  for (const Row &row : m_rows)
    if (row.fieldId == fieldId)
      return row.component;
  return {};
}

void PreferenceFormModel::loadCommand(const EntrypointId &id, const std::vector<Preference> &declarations) {
  // Must come before the owner changes, or the old owner's edits would be written to the new one.
  // A refused save needs no rebuild here, since load replaces the rows anyway.
  if (m_saveTimer.isActive())
    save();
  m_ownerIds = id;
  load(OwnerKind::Command, declarations);
}

void PreferenceFormModel::loadProvider(const QString &providerId, const std::vector<Preference> &declarations) {
  if (m_saveTimer.isActive())
    save();
  m_ownerProviderId = providerId;
  load(OwnerKind::Provider, declarations);
}

void PreferenceFormModel::loadTool(const std::string &providerId, const std::string &toolId,
                                   const std::vector<Preference> &declarations) {
  if (m_saveTimer.isActive())
    save();
  m_ownerIds = EntrypointId{providerId, toolId};
  m_toolDeclarations = declarations;
  load(OwnerKind::Tool, declarations);
}

// Expects the owner's ids to be set already, because rebuildRows reads the stored values through
// them.
void PreferenceFormModel::load(OwnerKind kind, const std::vector<Preference> &declarations) {
  m_ownerKind = kind;
  m_declarations = declarations;
  m_pending.clear();
  rebuildRows();
}

void PreferenceFormModel::rebuildRows() {
  beginResetModel();
  releaseDropdownModels();
  m_rows.clear();
  // Without a root item manager the form stays empty, even when there are declarations.
  if (RootItemManager *rootItems = m_services.rootItems) {
    const PreferenceValues stored = storedValues(*rootItems);
    m_rows.reserve(m_declarations.size());
    for (const Preference &declaration : m_declarations)
      m_rows.push_back(makeValuedRow(declaration, stored));
  }
  endResetModel();
}

// Commands and tools share m_ownerIds, so only m_ownerKind tells which of the two the ids mean.
PreferenceValues PreferenceFormModel::storedValues(RootItemManager &rootItems) const {
  switch (m_ownerKind) {
  case OwnerKind::Command:
    return rootItems.resolveItemPreferenceValues(m_ownerIds);
  case OwnerKind::Provider:
    return rootItems.providerPreferenceValues(m_ownerProviderId);
  case OwnerKind::Tool:
    return rootItems.toolPreferenceValues(m_ownerIds, m_toolDeclarations);
  }
  return {};
}

PreferenceFormModel::Row PreferenceFormModel::makeValuedRow(const Preference &declaration,
                                                             const PreferenceValues &stored) {
  Row row = makeRow(declaration);
  const bool listValue = row.type == u"filepicker" || row.type == u"directorypicker" ||
                         (row.type == u"apppicker" && row.multiple);
  const std::string name = declaration.name.toStdString();
  glz::generic value = nullptr;
  // A stored value wins over the declared default, and with neither the value stays null. A stored
  // null or empty string also counts as stored, so it hides the default.
  if (const auto found = stored.find(name); found != stored.end())
    value = found->second;
  else if (declaration.defaultValue)
    value = *declaration.defaultValue;
  if (listValue)
    value = asList(value);
  row.value = core::toQVariant(value);
  return row;
}

void PreferenceFormModel::savePending() {
  // Show what is kept, not edits that were dropped.
  if (!save())
    rebuildRows();
}

// Stopping the timer first keeps an earlier flush from being followed by a needless timeout. An
// empty queue counts as success, so savePending does not rebuild for it.
bool PreferenceFormModel::save() {
  m_saveTimer.stop();
  if (m_pending.empty())
    return true;
  // The queue is emptied before writing, so refused edits are not retried and a rebuild shows only
  // stored values.
  const std::vector<std::pair<QString, QVariant>> pending = std::exchange(m_pending, {});
  RootItemManager *rootItems = m_services.rootItems;
  if (!rootItems)
    return true;

  // Overwrites the edited names and leaves the others in the set alone.
  const auto putPending = [&pending](PreferenceValues &values) {
    for (const auto &[fieldId, value] : pending)
      values[fieldId.toStdString()] = core::fromQVariant(value);
  };
  bool saved = false;
  switch (m_ownerKind) {
  case OwnerKind::Tool: {
    // A tool gets only the edited fields, unlike the two other kinds, which start from a fuller
    // set.
    PreferenceValues edits;
    putPending(edits);
    saved = rootItems->setToolPreferenceValues(m_ownerIds, m_toolDeclarations, edits);
    break;
  }
  case OwnerKind::Provider: {
    // The manager's provider values are completed with the declared defaults; the form starts
    // from what is stored, so untouched defaults are never written.
    PreferenceValues values = configuredProviderValues(m_services.config, m_ownerProviderId);
    putPending(values);
    saved = rootItems->setProviderPreferenceValues(m_ownerProviderId, values);
    break;
  }
  case OwnerKind::Command: {
    // The resolved defaults go with the edit, so the command reads what the form showed.
    PreferenceValues values = rootItems->resolveItemPreferenceValues(m_ownerIds);
    putPending(values);
    saved = rootItems->mergePreferenceValues(m_ownerIds, values);
    break;
  }
  }
  if (!saved)
    qCWarning(lcSettings).noquote() << "Settings: Failed to save the preferences of" << ownerName();
  return saved;
}

QString PreferenceFormModel::ownerName() const {
  switch (m_ownerKind) {
  case OwnerKind::Command:
    return QStringLiteral("command ") + QString::fromStdString(m_ownerIds.toString());
  case OwnerKind::Provider:
    return QStringLiteral("provider ") + m_ownerProviderId;
  case OwnerKind::Tool:
    return QStringLiteral("tool ") + QString::fromStdString(m_ownerIds.entrypoint) + QStringLiteral(" of ") +
           QString::fromStdString(m_ownerIds.provider);
  }
  return {};
}
