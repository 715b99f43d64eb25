/*
 * Copies the state of the owner's selected provider into plain members and two list models, and
 * turns edits from QML into writes to the provider store, to local storage or to the running
 * provider. reloadPage() has to run first: it records the shown id and decides m_valid, without
 * which setField() and remove() do nothing. An edit does not update the members here; the page
 * shows it once the owner calls reloadPage() again. Model actions go straight to the provider
 * object, and a refused download or removal is only logged.
 */
#include "server/settings/ai_provider_page.h"

#include "server/ai/ai_service.h"
#include "server/ai/provider_types.h"
#include "server/commands/ai_tool.h"
#include "server/core/json_convert.h"
#include "server/core/local_storage_service.h"
#include "server/core/text_utils.h"
#include "server/images/image_url_qml.h"
#include "server/settings/settings_logging.h"

#include <QClipboard>
#include <QGuiApplication>

#include <glaze/json/generic.hpp>

using namespace Qt::StringLiterals;

namespace {

// The size is passed along because a string_view need not end in a null byte.
QString pageText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// An absent or invalid icon becomes an invalid QVariant, which stands for "no icon" in the page
// and its rows.
QVariant iconVariant(const std::optional<ImageURL> &icon) {
  if (!icon || !icon->isValid())
    return {};
  return QVariant::fromValue(ImageUrl(*icon));
}

// "Completion", "Vision", ... in bit order.
QStringList capabilityLabels(std::uint32_t bits) {
  QStringList labels;
  for (const std::string &name : AI::capabilityNames(bits)) {
    QString label = QString::fromStdString(name);
    // Indexing an empty QString is out of range, so an empty name is passed through as it is.
    if (!label.isEmpty())
      label[0] = label[0].toUpper();
    labels.append(label);
  }
  return labels;
}

const QString kMetaSeparator = u" \u00B7 "_s;

QString managedStatus(AI::ManagedModel::State state) {
  switch (state) {
  case AI::ManagedModel::State::NotInstalled: return u"absent"_s;
  case AI::ManagedModel::State::Downloading: return u"downloading"_s;
  case AI::ManagedModel::State::Installed: return u"installed"_s;
  }
  // Reached only by a value outside the three enumerators; the row then has an empty status.
  return {};
}

// The result points into `schema`, so the caller must keep that vector alive while using it. Null
// means the key is unknown.
const Preference *findSchemaField(const std::vector<Preference> &schema, const QString &key) {
  for (const Preference &field : schema)
    if (field.name == key)
      return &field;
  return nullptr;
}

} // namespace

// The list models are members that also have this page as QObject parent. They are destroyed
// before the QObject base and leave its child list then, so they are not deleted twice. The owner
// is only stored here, since it may still be under construction.
AIProviderPage::AIProviderPage(AIProviderPageOwner *owner, QObject *parent)
    : QObject(parent), m_owner(owner), m_fields(this), m_models(this) {}

// Null when nothing is selected, when there is no AI service, or when the service has no provider
// of that id. A configured provider can lack a running object, so callers must handle null.
AI::AbstractProvider *AIProviderPage::selectedProvider() const {
  const QString id = m_owner->selectedProviderId();
  AI::Service *service = m_owner->service();
  if (id.isEmpty() || !service)
    return nullptr;
  return service->findProvider(id.toStdString());
}

// Uses the id of the last reload, not the current selection, so that a model action reaches the
// provider whose rows are on the page.
AI::AbstractProvider *AIProviderPage::shownProvider() const {
  AI::Service *service = m_owner->service();
  if (m_providerId.isEmpty() || !service)
    return nullptr;
  return service->findProvider(m_providerId.toStdString());
}

void AIProviderPage::clearTexts() {
  m_name.clear();
  m_typeLabel.clear();
  m_description.clear();
  m_statusText.clear();
  m_icon = QVariant();
}

// Validity depends on the kind of provider. A built-in one needs its running object, because its
// name and description come from there. Any other needs only a known type: without a running
// object it still shows its form, with the type's description and the "not connected" text, so
// that its settings can be corrected. An empty selection or an unknown type leaves an invalid,
// blank page.
void AIProviderPage::reloadPage() {
  const QString id = m_owner->selectedProviderId();
  AI::AbstractProvider *provider = selectedProvider();
  m_providerId = id;
  m_valid = false;
  std::vector<AIProviderFieldRow> fields;
  if (id.isEmpty()) {
    m_builtin = false;
    clearTexts();
  } else if (const AI::ProviderTypeInfo *type = m_owner->providerTypeFor(id); type && type->isBuiltIn()) {
    m_builtin = true;
    clearTexts();
    if (provider) {
      m_valid = true;
      m_name = QString::fromStdString(provider->displayName());
      m_typeLabel = m_name;
      m_description = pageText(provider->description());
      m_icon = iconVariant(provider->icon());
      m_statusText = m_owner->providerStatusText(*provider);
      fields = m_owner->buildFieldRows(id, *type, true);
    }
  } else {
    m_builtin = false;
    clearTexts();
    if (type) {
      m_valid = true;
      m_name = id;
      m_typeLabel = pageText(type->name);
      m_description = provider ? pageText(provider->description()) : pageText(type->description);
      m_icon = QVariant::fromValue(ImageUrl(type->icon()));
      m_statusText = provider ? m_owner->providerStatusText(*provider) : m_owner->notConnectedText();
      fields = m_owner->buildFieldRows(id, *type, true);
    }
  }

  m_error.clear();
  m_errorDetails.clear();
  // Status kind 1 is shown as an error; a status of another kind appears at most in the status
  // line.
  if (m_valid && provider)
    if (const std::optional<AI::ProviderStatus> status = provider->status(); status && status->kind == 1) {
      m_error = QString::fromStdString(status->message);
      m_errorDetails = QString::fromStdString(status->details.value_or(std::string()));
    }

  // Both lists are filled before changed() goes out, so its handlers find the texts and the rows
  // of the same provider.
  m_fields.setItems(std::move(fields));
  reloadModels();
  emit changed();
}

void AIProviderPage::reloadModels() {
  const AI::AbstractProvider *provider = selectedProvider();
  m_models.setItems(provider ? buildModelRows(*provider) : std::vector<AIProviderModelRow>());
}

// A provider that manages its models lists them in whatever install state they are, with progress;
// any other lists what it offers, with the fixed status "available".
std::vector<AIProviderModelRow> AIProviderPage::buildModelRows(const AI::AbstractProvider &provider) const {
  std::vector<AIProviderModelRow> rows;
  if (provider.managesModels()) {
    for (const AI::ManagedModel &model : provider.managedModels()) {
      AIProviderModelRow row;
      row.modelId = QString::fromStdString(model.id);
      row.name = QString::fromStdString(model.name);
      row.description = QString::fromStdString(model.description);
      // Size, quantisation and languages are added only when known, so the joined line has no
      // stray separators: two capabilities alone give "Completion · Vision".
      QStringList meta = capabilityLabels(model.capabilities);
      if (model.sizeBytes != 0)
        meta.append(core::formatSize(model.sizeBytes));
      if (!model.quantisation.empty())
        meta.append(QString::fromStdString(model.quantisation));
      if (!model.languages.empty())
        meta.append(QString::fromStdString(model.languages));
      row.meta = meta.join(kMetaSeparator);
      row.icon = iconVariant(model.icon);
      row.status = managedStatus(model.state);
      row.progress = model.progress;
      rows.push_back(std::move(row));
    }
    return rows;
  }
  // Stands in for models that have no valid icon of their own.
  const ImageURL providerIcon = provider.icon();
  for (const AI::Model &model : provider.models()) {
    AIProviderModelRow row;
    row.modelId = QString::fromStdString(model.id);
    row.name = QString::fromStdString(model.name);
    row.description = QString::fromStdString(model.description.value_or(std::string()));
    row.meta = capabilityLabels(model.capabilities).join(kMetaSeparator);
    row.icon = model.icon && model.icon->isValid() ? iconVariant(model.icon) : iconVariant(providerIcon);
    row.status = u"available"_s;
    row.progress = -1;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Accepts only keys of the type's schema, so QML cannot add stray fields to the configuration.
void AIProviderPage::setField(const QString &key, const QVariant &value) {
  if (!m_valid)
    return;
  const AI::ProviderTypeInfo *type = m_owner->providerTypeFor(m_providerId);
  if (!type || !type->schema)
    return;
  // Kept in a local because `field` points into it until the end of the method.
  const std::vector<Preference> schema = type->schema();
  const Preference *field = findSchemaField(schema, key);
  if (!field)
    return;

  if (std::holds_alternative<Preference::PasswordData>(field->data)) {
    // Secrets never enter the configuration; the running provider takes the new one at once.
    if (LocalStorageService *storage = m_owner->localStorage())
      storage->setItem(AI::providerKey(m_providerId.toStdString()), key, QJsonValue(value.toString()));
    if (AI::Service *service = m_owner->service())
      service->reconfigureProvider(m_providerId.toStdString());
    return;
  }

  // A toggle is stored as a JSON boolean and the other kinds as strings, so a select's value 5 is
  // saved as "5".
  const glz::generic json = std::holds_alternative<Preference::CheckboxData>(field->data)
                                ? glz::generic(value.toBool())
                                : glz::generic(value.toString().toStdString());
  AI::ProviderEntries providers = m_owner->readProviders();
  // Creates the entry if there is none, as for a built-in provider that has not been configured
  // yet. This is a local copy, so an early return below leaves the store untouched.
  AI::ProviderEntry &entry = providers[m_providerId.toStdString()];
  entry.type = std::string(type->id);
  const std::string name = key.toStdString();
  // An unchanged value is not saved again. A field with no stored value is saved even when the new
  // value equals its default.
  if (const auto stored = entry.fields.find(name);
      stored != entry.fields.end() && core::toQJsonValue(stored->second) == core::toQJsonValue(json))
    return;
  entry.fields[name] = json;
  m_owner->saveProviders(providers);
}

// Built-in providers cannot be removed, since they exist without an entry in the store.
void AIProviderPage::remove() {
  if (!m_valid || m_builtin)
    return;
  AI::ProviderEntries providers = m_owner->readProviders();
  providers.erase(m_providerId.toStdString());
  // The keys go only once the entry is gone: a failed save keeps a provider that still works.
  if (!m_owner->saveProviders(providers)) {
    qCWarning(lcSettings).noquote() << "AIProviderPage: Could not remove the provider" << m_providerId;
    return;
  }
  if (LocalStorageService *storage = m_owner->localStorage())
    storage->clearNamespace(AI::providerKey(m_providerId.toStdString()));
}

void AIProviderPage::download(const QString &modelId) {
  if (AI::AbstractProvider *provider = shownProvider())
    if (const auto started = provider->downloadModel(modelId.toStdString()); !started)
      qCWarning(lcSettings).noquote() << "Could not start model download:" << QString::fromStdString(started.error());
}

void AIProviderPage::cancelDownload(const QString &modelId) {
  if (AI::AbstractProvider *provider = shownProvider())
    provider->cancelDownload(modelId.toStdString());
}

void AIProviderPage::removeModel(const QString &modelId) {
  if (AI::AbstractProvider *provider = shownProvider())
    if (const auto removed = provider->removeModel(modelId.toStdString()); !removed)
      qCWarning(lcSettings).noquote() << "Could not remove model:" << QString::fromStdString(removed.error());
}

// Puts the message first, then a blank line and the details.
void AIProviderPage::copyErrorDetails() const {
  if (QClipboard *clipboard = QGuiApplication::clipboard())
    clipboard->setText(m_error + u"\n\n"_s + m_errorDetails);
}
