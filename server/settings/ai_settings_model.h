// The model behind the AI providers page of the settings window: the provider types that have
// configured instances and those that have none, the picker and the setup form for adding one,
// adding it, the provider the page shows (its AIProviderPage) and whether stored keys are
// encrypted.
//
// It keeps nothing of its own. Configured providers live in the preference values of the AI
// extension ("ai") under "providers", kept in the user configuration by the root item manager;
// every read goes there afresh. Password fields (API keys) never go there: their values live in
// local storage, namespace AI::providerKey(id), item = the field key. The AI service reads the
// same records to make the provider objects, which this model asks for names, models and health.
//
// GUI thread only; every connection is direct.
#pragma once

#include "server/ai/ai_service.h"
#include "server/ai/provider_types.h"
#include "server/settings/ai_provider_page.h"
#include "server/settings/ai_settings_list_models.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <string_view>
#include <vector>

class LocalStorageService;
class RootItemManager;
class ServiceRegistry;
namespace config {
class Manager;
}

namespace AI {

// The row's place in the catalogue, 0 to 21.
int providerTypeIndex(const ProviderTypeInfo &row);
// "Built-in", "Cloud APIs", "Self-hosted", "Agents"; empty for any other value.
QString providerCategoryName(ProviderTypeInfo::Category category);
// The order the picker lists categories in: agents, cloud APIs, self-hosted, built-in.
const std::vector<ProviderTypeInfo::Category> &providerCategoryOrder();
int providerCategoryRank(ProviderTypeInfo::Category category);
// By category rank, then by catalogue place.
bool compareProviderTypes(const ProviderTypeInfo &a, const ProviderTypeInfo &b);

} // namespace AI

class AISettingsModel : public QObject, public AIProviderPageOwner {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "AISettingsModel")
  Q_CLASSINFO("QML.Creatable", "false")
  Q_CLASSINFO("QML.UncreatableReason", "")
  Q_PROPERTY(AIProviderTypesModel *configuredTypes READ configuredTypes CONSTANT)
  Q_PROPERTY(AIProviderTypesModel *availableTypes READ availableTypes CONSTANT)
  Q_PROPERTY(QString selectedProviderId READ selectedProviderId WRITE setSelectedProviderId NOTIFY
                 selectedProviderIdChanged)
  Q_PROPERTY(AIProviderPage *provider READ provider CONSTANT)
  Q_PROPERTY(AIProviderFieldsModel *setupFields READ setupFields CONSTANT)
  Q_PROPERTY(bool secretsEncrypted READ secretsEncrypted NOTIFY secretsEncryptedChanged)

public:
  // Takes the AI service, root item manager, local storage and configuration from `registry`
  // (any may be absent) and fills the lists and the page once.
  explicit AISettingsModel(ServiceRegistry *registry, QObject *parent = nullptr);

  Q_INVOKABLE QVariantList pickerTypes() const;
  Q_INVOKABLE QStringList prepareSetup(const QString &type);
  Q_INVOKABLE void addProvider(const QString &type, const QVariantMap &fields);
  Q_INVOKABLE QString nextProviderId(const QString &type) const;
  Q_INVOKABLE bool isProviderIdTaken(const QString &id) const;

  AIProviderTypesModel *configuredTypes() { return &m_configuredTypes; }
  AIProviderTypesModel *availableTypes() { return &m_availableTypes; }
  QString selectedProviderId() const override { return m_selectedProviderId; }
  void setSelectedProviderId(const QString &id);
  AIProviderPage *provider() { return &m_page; }
  AIProviderFieldsModel *setupFields() { return &m_setupFields; }
  bool secretsEncrypted() const;

  // For the page.
  AI::Service *service() const override { return m_service; }
  LocalStorageService *localStorage() const override { return m_localStorage; }
  // Empty without a root item manager.
  AI::ProviderEntries readProviders() const override;
  // False when nothing was written: no root item manager, a record that does not serialise, or a
  // failed write of the configuration.
  bool saveProviders(const AI::ProviderEntries &providers) override;
  const AI::ProviderTypeInfo *providerTypeFor(const QString &id) const override;
  std::vector<AIProviderFieldRow> buildFieldRows(const QString &id, const AI::ProviderTypeInfo &type,
                                                 bool withStoredValues) const override;
  QString providerHealth(const AI::AbstractProvider &provider) const;
  QString providerStatusText(const AI::AbstractProvider &provider) const override;
  QString notConnectedText() const override { return tr("Not connected"); }

signals:
  void selectedProviderIdChanged();
  void secretsEncryptedChanged();

private:
  void reloadTypes();

  AI::Service *m_service = nullptr;
  RootItemManager *m_rootItems = nullptr;
  LocalStorageService *m_localStorage = nullptr;
  config::Manager *m_config = nullptr;
  QString m_selectedProviderId;
  AIProviderTypesModel m_configuredTypes;
  AIProviderTypesModel m_availableTypes;
  AIProviderPage m_page;
  AIProviderFieldsModel m_setupFields;
};
