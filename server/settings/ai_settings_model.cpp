/*
 * Joins the catalogue of provider types, the stored provider entries and the running providers
 * into the rows and texts of the AI settings. The stored entries are the source of truth: they are
 * parsed afresh on each read, and a change is made by reading them all, editing the copy and
 * saving it whole. Signals from the configuration and the AI service then rebuild the type lists
 * and the provider page. Setting up a new provider goes from pickerTypes() through prepareSetup(),
 * which fills the form, to addProvider(). Secrets take a separate path through local storage and
 * stay out of the entries.
 */
#include "server/settings/ai_settings_model.h"

#include "server/ai/acp/acp_presets.h"
#include "server/ai/ai_preferences.h"
#include "server/config/config_manager.h"
#include "server/core/json_convert.h"
#include "server/core/local_storage_service.h"
#include "server/core/service_registry.h"
#include "server/images/image_url_qml.h"
#include "server/root/root_item_manager.h"
#include "server/settings/settings_logging.h"
#include "server/views/completion_model.h"

#include <QCoreApplication>

#include <glaze/json/generic.hpp>

#include <algorithm>
#include <format>

using namespace Qt::StringLiterals;

namespace AI {

// The row must be an element of the providerTypes() table itself, not a copy, because the index is
// the distance from the table's start.
int providerTypeIndex(const ProviderTypeInfo &row) {
  const std::span<const ProviderTypeInfo> rows = providerTypes();
  return int(&row - rows.data());
}

// A free function has no tr(), so the context is named by hand; it matches the class, which keeps
// these texts with the model's other translations.
QString providerCategoryName(ProviderTypeInfo::Category category) {
  switch (category) {
  case ProviderTypeInfo::Category::BuiltIn: return QCoreApplication::translate("AISettingsModel", "Built-in");
  case ProviderTypeInfo::Category::CloudApi: return QCoreApplication::translate("AISettingsModel", "Cloud APIs");
  case ProviderTypeInfo::Category::SelfHosted: return QCoreApplication::translate("AISettingsModel", "Self-hosted");
  case ProviderTypeInfo::Category::Agent: return QCoreApplication::translate("AISettingsModel", "Agents");
  }
  return {};
}

// The order in which the picker shows the categories. The static vector is built once, so the
// returned reference stays valid.
const std::vector<ProviderTypeInfo::Category> &providerCategoryOrder() {
  static const std::vector<ProviderTypeInfo::Category> order = {
      ProviderTypeInfo::Category::Agent, ProviderTypeInfo::Category::CloudApi, ProviderTypeInfo::Category::SelfHosted,
      ProviderTypeInfo::Category::BuiltIn};
  return order;
}

// Agent gives 0, CloudApi 1, SelfHosted 2 and BuiltIn 3. A category left out of the order would
// give 4 and sort last.
int providerCategoryRank(ProviderTypeInfo::Category category) {
  const auto &order = providerCategoryOrder();
  return int(std::ranges::find(order, category) - order.begin());
}

// Orders by category and, within one, by place in the catalogue. A type compared with itself gives
// false, as std::ranges::sort requires.
bool compareProviderTypes(const ProviderTypeInfo &a, const ProviderTypeInfo &b) {
  const int rankA = providerCategoryRank(a.category);
  const int rankB = providerCategoryRank(b.category);
  if (rankA != rankB)
    return rankA < rankB;
  return providerTypeIndex(a) < providerTypeIndex(b);
}

} // namespace AI

namespace {

QString textOf(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Null for an id that is not in the catalogue.
const AI::ProviderTypeInfo *findCatalogueType(const QString &id) { return AI::findProviderType(id.toStdString()); }

// A field that is not a password, checkbox or dropdown is shown as a text box.
QString fieldKind(const Preference &field) {
  if (std::holds_alternative<Preference::PasswordData>(field.data))
    return u"secret"_s;
  if (std::holds_alternative<Preference::CheckboxData>(field.data))
    return u"toggle"_s;
  if (std::holds_alternative<Preference::DropdownData>(field.data))
    return u"select"_s;
  return u"text"_s;
}

// A dropdown's options in order; a sectioned one's, section after section.
std::vector<Preference::DropdownData::Option> dropdownOptions(const Preference &field) {
  // Any other kind of field gives an empty list, so callers need not check the kind first. A
  // non-empty plain list wins over sections.
  const auto *dropdown = std::get_if<Preference::DropdownData>(&field.data);
  if (!dropdown)
    return {};
  if (!dropdown->options.empty())
    return dropdown->options;
  std::vector<Preference::DropdownData::Option> options;
  for (const auto &section : dropdown->sections)
    options.insert(options.end(), section.items.begin(), section.items.end());
  return options;
}

} // namespace

// Every service may be missing: with no registry the model still works, but finds no entries and
// saves nothing. The page receives `this` before the body has run, which is fine as it only stores
// the pointer; its first reload waits until the services are set.
AISettingsModel::AISettingsModel(ServiceRegistry *registry, QObject *parent)
    : QObject(parent), m_configuredTypes(this), m_availableTypes(this), m_page(this, this), m_setupFields(this) {
  if (registry) {
    m_service = registry->ai();
    m_rootItems = registry->rootItemManager();
    // Only the providers' keys go there.
    m_localStorage = registry->passwordStorage();
    m_config = registry->config();
  }
  if (m_config)
    connect(m_config, &config::Manager::configChanged, this, [this] {
      emit secretsEncryptedChanged();
      reloadTypes();
      m_page.reloadPage();
    });
  if (m_service) {
    connect(m_service, &AI::Service::modelsChanged, this, [this] {
      reloadTypes();
      m_page.reloadPage();
    });
    // Changes to managed models, such as download progress, refresh the model rows alone, so the
    // settings form and the texts are not rebuilt each time.
    connect(m_service, &AI::Service::managedModelsChanged, this, [this] { m_page.reloadModels(); });
  }
  reloadTypes();
  m_page.reloadPage();
}

// The page is refilled before the signal, so a handler that reads it already sees the new
// provider. The id is not checked here; an unknown one gives an invalid page.
void AISettingsModel::setSelectedProviderId(const QString &id) {
  if (id == m_selectedProviderId)
    return;
  m_selectedProviderId = id;
  m_page.reloadPage();
  emit selectedProviderIdChanged();
}

// Without a configuration this reports true.
bool AISettingsModel::secretsEncrypted() const { return !m_config || m_config->value().encrypt_sensitive_data; }

// Returns a separate copy, empty when there is no root item manager. Changes to it count only once
// passed to saveProviders().
AI::ProviderEntries AISettingsModel::readProviders() const {
  if (!m_rootItems)
    return {};
  return parsePreferences<AiPreferences>(m_rootItems->providerPreferenceValues(textOf(AI::kAiProviderId))).providers;
}

// Replaces the whole set of entries, so callers start from readProviders(); an entry they leave
// out is deleted. False means that nothing could be serialized or stored.
bool AISettingsModel::saveProviders(const AI::ProviderEntries &providers) {
  if (!m_rootItems)
    return false;
  std::optional<glz::generic> json = PreferenceCustomCodec<AiProviders>::write(providers);
  if (!json) {
    qCWarning(lcSettings) << "AISettingsModel: Could not serialize AI providers";
    return false;
  }
  const QString ai = textOf(AI::kAiProviderId);
  // The current values are read first so that the AI preferences other than "providers" survive
  // the save.
  PreferenceValues values = m_rootItems->providerPreferenceValues(ai);
  values["providers"] = std::move(*json);
  return m_rootItems->setProviderPreferenceValues(ai, values);
}

// A stored entry decides by its type, so an instance id such as "x-2" finds type "x". Without an
// entry the id can only be a built-in type, which works unconfigured; the id of any other type
// gives null until it is added.
const AI::ProviderTypeInfo *AISettingsModel::providerTypeFor(const QString &id) const {
  const AI::ProviderEntries providers = readProviders();
  if (const auto entry = providers.find(id.toStdString()); entry != providers.end())
    return AI::findProviderType(entry->second.type);
  const AI::ProviderTypeInfo *type = findCatalogueType(id);
  return type && type->isBuiltIn() ? type : nullptr;
}

// Each row starts from the schema's default. With stored values, a secret is then looked up in
// local storage and any other field in the entry; whatever is missing there keeps its default. The
// setup form passes false and an empty id, as its provider does not exist yet.
std::vector<AIProviderFieldRow> AISettingsModel::buildFieldRows(const QString &id, const AI::ProviderTypeInfo &type,
                                                                bool withStoredValues) const {
  std::optional<AI::ProviderEntry> stored;
  if (withStoredValues) {
    const AI::ProviderEntries providers = readProviders();
    if (const auto entry = providers.find(id.toStdString()); entry != providers.end())
      stored = entry->second;
  }
  std::vector<AIProviderFieldRow> rows;
  if (!type.schema)
    return rows;
  for (const Preference &field : type.schema()) {
    AIProviderFieldRow row;
    row.key = field.name;
    row.label = field.title;
    row.description = field.description;
    row.placeholder = field.placeholder;
    row.kind = fieldKind(field);
    const std::vector<Preference::DropdownData::Option> options = dropdownOptions(field);
    if (row.kind == u"select"_s) {
      QVariantList items;
      for (const auto &option : options)
        items.append(makeSelectorItem(option.value, option.title, QString()));
      // The options are wrapped as a single section without a title, even if the schema has
      // several, because the selector takes a list of sections.
      row.options = QVariantList{QVariant(QVariantMap{{u"items"_s, items}})};
    }
    row.value = core::toQVariant(field.defaultValue ? *field.defaultValue : glz::generic(nullptr));
    if (withStoredValues) {
      if (row.kind == u"secret"_s) {
        if (m_localStorage) {
          const QJsonValue secret = m_localStorage->getItem(AI::providerKey(id.toStdString()), field.name);
          // A missing key reads as undefined or null and must not overwrite the default.
          if (!secret.isUndefined() && !secret.isNull())
            row.value = secret.toVariant();
        }
      } else if (stored) {
        if (const auto value = stored->fields.find(field.name.toStdString()); value != stored->fields.end())
          row.value = core::toQVariant(value->second);
      }
    }
    // Runs after the stored value is in place, so that the current option matches it. A value that
    // is no longer among the options leaves currentOption invalid.
    if (row.kind == u"select"_s) {
      const QString chosen = row.value.toString();
      for (const auto &option : options)
        if (option.value == chosen) {
          row.currentOption = makeSelectorItem(option.value, option.title, QString());
          break;
        }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Models outweigh status: a provider that lists any is "ready" whatever its status says. With
// none, a managing provider is "pending", as the user has yet to install one; any other is
// "pending" only while its status kind is 0, and is otherwise, or with no status, an "error".
QString AISettingsModel::providerHealth(const AI::AbstractProvider &provider) const {
  if (provider.managesModels())
    return provider.models().empty() ? u"pending"_s : u"ready"_s;
  if (!provider.models().empty())
    return u"ready"_s;
  const std::optional<AI::ProviderStatus> status = provider.status();
  return status && status->kind == 0 ? u"pending"_s : u"error"_s;
}

QString AISettingsModel::providerStatusText(const AI::AbstractProvider &provider) const {
  if (provider.managesModels()) {
    const std::vector<AI::ManagedModel> managed = provider.managedModels();
    // Only finished installs count: with two models installed and one downloading the text speaks
    // of 2. Zero has its own sentence.
    const int installed = int(std::ranges::count_if(
        managed, [](const AI::ManagedModel &model) { return model.state == AI::ManagedModel::State::Installed; }));
    return installed > 0 ? tr("%n model(s) installed", nullptr, installed) : tr("No models installed");
  }
  const int count = int(provider.models().size());
  if (count > 0)
    return tr("%n model(s)", nullptr, count);
  // With no models, the provider's own message explains why.
  if (const std::optional<AI::ProviderStatus> status = provider.status())
    return QString::fromStdString(status->message);
  return tr("No models found");
}

// Makes at most one row per catalogue type, in catalogue order, and puts it under configured if it
// has an instance, else under available. Two entries of one type share a row with two instances.
// Entries whose type is not in the catalogue appear in neither list.
void AISettingsModel::reloadTypes() {
  const AI::ProviderEntries providers = readProviders();
  std::vector<AIProviderTypeRow> configured;
  std::vector<AIProviderTypeRow> available;
  for (const AI::ProviderTypeInfo &type : AI::providerTypes()) {
    AIProviderTypeRow row;
    row.type = textOf(type.id);
    row.category = AI::providerCategoryName(type.category);
    if (type.isBuiltIn()) {
      // A built-in type without a running provider is skipped altogether, since it cannot be added
      // by hand and so does not belong among the available types.
      AI::AbstractProvider *provider = m_service ? m_service->findProvider(type.id) : nullptr;
      if (!provider)
        continue;
      const QString name = QString::fromStdString(provider->displayName());
      row.label = name;
      row.description = textOf(provider->description());
      const ImageURL icon = provider->icon();
      row.icon = icon.isValid() ? QVariant::fromValue(ImageUrl(icon)) : QVariant();
      row.builtin = true;
      row.instances.append(QVariantMap{{u"id"_s, row.type},
                                       {u"name"_s, name},
                                       {u"statusText"_s, providerStatusText(*provider)},
                                       {u"health"_s, providerHealth(*provider)}});
    } else {
      row.label = textOf(type.name);
      row.description = textOf(type.description);
      row.icon = QVariant::fromValue(ImageUrl(type.icon()));
      row.allowMultiple = type.instances == AI::ProviderTypeInfo::Instances::Many;
      for (const auto &[id, entry] : providers) {
        if (entry.type != type.id)
          continue;
        // An entry can exist without a running provider; it is still listed, as not connected and
        // with health "error", so that the user can open or remove it.
        AI::AbstractProvider *provider = m_service ? m_service->findProvider(id) : nullptr;
        const QString instanceId = QString::fromStdString(id);
        row.instances.append(QVariantMap{{u"id"_s, instanceId},
                                         {u"name"_s, instanceId},
                                         {u"statusText"_s, provider ? providerStatusText(*provider) : notConnectedText()},
                                         {u"health"_s, provider ? providerHealth(*provider) : u"error"_s}});
      }
    }
    (row.instances.isEmpty() ? available : configured).push_back(std::move(row));
  }
  m_configuredTypes.setItems(std::move(configured));
  m_availableTypes.setItems(std::move(available));
}

// Offers the types that can still be added: those with no instance, and configured ones that allow
// several. Built-in types never qualify, as their rows have an instance and do not allow more. The
// pointers refer to rows inside the two models, so neither may be refilled while this runs.
QVariantList AISettingsModel::pickerTypes() const {
  std::vector<const AIProviderTypeRow *> candidates;
  for (const AIProviderTypeRow &row : m_availableTypes.rows())
    candidates.push_back(&row);
  for (const AIProviderTypeRow &row : m_configuredTypes.rows())
    if (row.allowMultiple)
      candidates.push_back(&row);
  // Rows whose type left the catalogue cannot exist: every row was made from it.
  std::ranges::sort(candidates, [](const AIProviderTypeRow *a, const AIProviderTypeRow *b) {
    return AI::compareProviderTypes(*findCatalogueType(a->type), *findCatalogueType(b->type));
  });
  QVariantList entries;
  for (const AIProviderTypeRow *row : candidates) {
    const AI::ProviderTypeInfo &type = *findCatalogueType(row->type);
    // A type that allows several instances needs the setup form in any case. One with a single
    // instance needs it only if a field is required; with optional fields alone it can be added at
    // once.
    bool needsSetup = row->allowMultiple;
    if (!needsSetup && type.schema)
      needsSetup = std::ranges::any_of(type.schema(), [](const Preference &field) { return field.required; });
    entries.append(QVariantMap{{u"type"_s, row->type},
                               {u"label"_s, row->label},
                               {u"description"_s, row->description},
                               {u"icon"_s, row->icon},
                               {u"category"_s, row->category},
                               {u"allowMultiple"_s, row->allowMultiple},
                               {u"needsSetup"_s, needsSetup},
                               {u"configured"_s, !row->instances.isEmpty()},
                               {u"missing"_s, AI::acp::acpAgentPresetMissing(type.id)}});
  }
  return entries;
}

// Fills the setup form with defaults and returns its keys in schema order. An unknown type empties
// the form, so fields of an earlier choice do not linger.
QStringList AISettingsModel::prepareSetup(const QString &type) {
  const AI::ProviderTypeInfo *row = findCatalogueType(type);
  if (!row) {
    m_setupFields.setItems({});
    return {};
  }
  std::vector<AIProviderFieldRow> fields = buildFieldRows(QString(), *row, false);
  // The keys are collected before the rows are moved into the model.
  QStringList keys;
  for (const AIProviderFieldRow &field : fields)
    keys.append(field.key);
  m_setupFields.setItems(std::move(fields));
  return keys;
}

// Ignores unknown and built-in types, and a second instance of a type that allows one. Only schema
// fields present in `fields` are stored; an omitted one keeps showing its default later, while one
// given as an empty text is stored empty.
void AISettingsModel::addProvider(const QString &type, const QVariantMap &fields) {
  const AI::ProviderTypeInfo *row = findCatalogueType(type);
  if (!row || row->isBuiltIn())
    return;
  if (row->instances == AI::ProviderTypeInfo::Instances::One) {
    const AI::ProviderEntries providers = readProviders();
    if (std::ranges::any_of(providers, [row](const auto &entry) { return entry.second.type == row->id; }))
      return;
  }
  // The id is settled before any secret is written, because it is part of the key under which
  // secrets are kept. A taken id is replaced by a free one, so an existing provider is not
  // overwritten.
  QString id = fields.value(u"id"_s).toString();
  if (id.isEmpty() || isProviderIdTaken(id))
    id = nextProviderId(type);

  AI::ProviderEntry entry;
  entry.type = std::string(row->id);
  if (row->schema)
    for (const Preference &field : row->schema()) {
      const auto given = fields.constFind(field.name);
      if (given == fields.constEnd())
        continue;
      if (std::holds_alternative<Preference::PasswordData>(field.data)) {
        // Keys go to local storage before the record; a failed save leaves them there.
        if (m_localStorage)
          m_localStorage->setItem(AI::providerKey(id.toStdString()), field.name, QJsonValue(given->toString()));
        continue;
      }
      if (std::holds_alternative<Preference::CheckboxData>(field.data))
        entry.fields[field.name.toStdString()] = given->toBool();
      else
        entry.fields[field.name.toStdString()] = given->toString().toStdString();
    }
  AI::ProviderEntries providers = readProviders();
  providers.insert_or_assign(id.toStdString(), std::move(entry));
  saveProviders(providers);
}

// Gives the type itself if free, else the lowest free number from 2: with "x", "x-2" and "x-4"
// stored, the result is "x-3". The loop ends because the entries are finite.
QString AISettingsModel::nextProviderId(const QString &type) const {
  const AI::ProviderEntries providers = readProviders();
  const std::string base = type.toStdString();
  if (!providers.contains(base))
    return type;
  for (int n = 2;; ++n) {
    const std::string candidate = std::format("{}-{}", base, n);
    if (!providers.contains(candidate))
      return QString::fromStdString(candidate);
  }
}

// Asks the store, not the AI service, so the id of a provider that is not running counts as taken
// too.
bool AISettingsModel::isProviderIdTaken(const QString &id) const { return readProviders().contains(id.toStdString()); }
