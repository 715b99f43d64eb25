// The settings page of one AI provider: its name, type and description, icon, a status line or
// an error with details, its settings form and its models with download, cancel and remove.
// There is one page, owned by the AI settings model, which shows in it the provider of its
// selectedProviderId and refills it when the selection, the configuration or the AI service's
// models change. Settings go back through the owner's provider store (keys to local storage),
// model actions to the provider objects of the AI service.
//
// GUI thread only.
#pragma once

#include "server/ai/ai_service.h"
#include "server/settings/ai_settings_list_models.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <vector>

class LocalStorageService;
namespace AI {
class AbstractProvider;
struct ProviderTypeInfo;
}

// What the page asks of the model that owns it (AISettingsModel): the selection, the services,
// the provider store and the texts and rows it shares with the model's other views.
class AIProviderPageOwner {
public:
  virtual QString selectedProviderId() const = 0;
  virtual AI::Service *service() const = 0;
  virtual LocalStorageService *localStorage() const = 0;
  virtual AI::ProviderEntries readProviders() const = 0;
  virtual bool saveProviders(const AI::ProviderEntries &providers) = 0;
  virtual const AI::ProviderTypeInfo *providerTypeFor(const QString &id) const = 0;
  virtual std::vector<AIProviderFieldRow> buildFieldRows(const QString &id, const AI::ProviderTypeInfo &type,
                                                         bool withStoredValues) const = 0;
  virtual QString providerStatusText(const AI::AbstractProvider &provider) const = 0;
  virtual QString notConnectedText() const = 0;

protected:
  ~AIProviderPageOwner() = default;
};

class AIProviderPage : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "AIProviderPage")
  Q_CLASSINFO("QML.Creatable", "false")
  Q_CLASSINFO("QML.UncreatableReason", "")
  Q_PROPERTY(bool valid READ valid NOTIFY changed)
  Q_PROPERTY(QString providerId READ providerId NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString typeLabel READ typeLabel NOTIFY changed)
  Q_PROPERTY(QString description READ description NOTIFY changed)
  Q_PROPERTY(QVariant icon READ icon NOTIFY changed)
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QString errorDetails READ errorDetails NOTIFY changed)
  Q_PROPERTY(bool builtin READ builtin NOTIFY changed)
  Q_PROPERTY(AIProviderFieldsModel *fields READ fields CONSTANT)
  Q_PROPERTY(AIProviderModelsModel *models READ models CONSTANT)

public:
  AIProviderPage(AIProviderPageOwner *owner, QObject *parent);

  Q_INVOKABLE void setField(const QString &key, const QVariant &value);
  Q_INVOKABLE void download(const QString &modelId);
  Q_INVOKABLE void cancelDownload(const QString &modelId);
  Q_INVOKABLE void removeModel(const QString &modelId);
  Q_INVOKABLE void remove();
  Q_INVOKABLE void copyErrorDetails() const;

  bool valid() const { return m_valid; }
  QString providerId() const { return m_providerId; }
  QString name() const { return m_name; }
  QString typeLabel() const { return m_typeLabel; }
  QString description() const { return m_description; }
  QVariant icon() const { return m_icon; }
  QString statusText() const { return m_statusText; }
  QString error() const { return m_error; }
  QString errorDetails() const { return m_errorDetails; }
  bool builtin() const { return m_builtin; }
  AIProviderFieldsModel *fields() { return &m_fields; }
  AIProviderModelsModel *models() { return &m_models; }

  // Run by the owner: the whole page (emits changed once), or the model rows alone.
  void reloadPage();
  void reloadModels();

signals:
  void changed();

private:
  // The provider of the owner's selection, and of the id the page shows.
  AI::AbstractProvider *selectedProvider() const;
  AI::AbstractProvider *shownProvider() const;
  std::vector<AIProviderModelRow> buildModelRows(const AI::AbstractProvider &provider) const;
  void clearTexts();

  AIProviderPageOwner *m_owner;
  bool m_valid = false;
  QString m_providerId;
  QString m_name;
  QString m_typeLabel;
  QString m_description;
  QVariant m_icon;
  QString m_statusText;
  QString m_error;
  QString m_errorDetails;
  bool m_builtin = false;
  AIProviderFieldsModel m_fields;
  AIProviderModelsModel m_models;
};
