// The model behind the extension pages of the settings window: every root provider that is not
// transient, each followed by the items it contributes, as one two-level table with a selection.
// For the selection it offers the preference form of the selected provider or item, a form for
// one command and one for one AI tool of that provider, the provider's command list, its AI tools
// with their approval policies, and its custom settings pages.
//
// It stores nothing of its own: enabled flags, aliases and launch shortcuts go at once to the
// root item manager (which writes them into the user configuration), tool policies to the tool
// registry. Which providers the user expanded is kept in memory only, across rebuilds.
//
// "Row" in every operation and role is a position among the shown rows: every provider row is
// shown, an item row only while its provider is expanded. While a filter is set every listed
// provider is expanded, and a provider is listed only when one of its items matches.
//
// A rebuild keeps the filter and the expanded providers and settles the selection; when another
// provider or item now stands at the kept position, it is selected afresh, so the forms never
// save edits to an owner the user is no longer looking at.
//
// GUI thread only; every connection is direct.
#pragma once

#include "server/core/entrypoint_id.h"
#include "server/settings/preference_form_model.h"
#include "server/settings/provider_command_model.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

class RootProvider;
namespace AI {
class ToolRegistry;
}

struct ExtensionSettingsRow {
  QString name;
  QString type;
  QString iconSource;
  QString description;
  bool isProvider = false;
  bool enabled = true;
  QString alias;
  QString shortcut;
  EntrypointId entrypoint; // empty for a provider row
  QString providerId;
  int indent = 0;
  QString provenance; // provider rows only
  bool expanded = true;
  int childCount = 0;
};

class ExtensionSettingsModel : public QAbstractListModel {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "anonymous")
  Q_PROPERTY(QString selectedTitle READ selectedTitle NOTIFY selectedChanged)
  Q_PROPERTY(QString selectedIconSource READ selectedIconSource NOTIFY selectedChanged)
  Q_PROPERTY(QString selectedDescription READ selectedDescription NOTIFY selectedChanged)
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedChanged)
  Q_PROPERTY(bool hasPreferences READ hasPreferences NOTIFY selectedChanged)
  Q_PROPERTY(bool selectedIsProvider READ selectedIsProvider NOTIFY selectedChanged)
  Q_PROPERTY(bool selectedEnabled READ selectedEnabled NOTIFY selectedChanged)
  Q_PROPERTY(QString selectedAlias READ selectedAlias NOTIFY selectedChanged)
  Q_PROPERTY(PreferenceFormModel *preferenceModel READ preferenceModel CONSTANT)
  Q_PROPERTY(PreferenceFormModel *commandPreferenceModel READ commandPreferenceModel CONSTANT)
  Q_PROPERTY(PreferenceFormModel *toolPreferenceModel READ toolPreferenceModel CONSTANT)
  Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedChanged)
  Q_PROPERTY(QString selectedProviderId READ selectedProviderId NOTIFY selectedChanged)
  Q_PROPERTY(QString selectedProvenance READ selectedProvenance NOTIFY selectedChanged)
  Q_PROPERTY(ProviderCommandModel *commandModel READ commandModel CONSTANT)
  Q_PROPERTY(QVariantList settingsPages READ settingsPages NOTIFY selectedChanged)
  Q_PROPERTY(QVariantList tools READ tools NOTIFY toolsChanged)
  Q_PROPERTY(bool toolsAvailable READ toolsAvailable NOTIFY toolsChanged)
  Q_PROPERTY(QVariantList toolPolicyItems READ toolPolicyItems CONSTANT)

public:
  enum Role {
    NameRole = Qt::UserRole + 1,
    TypeRole,
    IconSourceRole,
    IsProviderRole,
    IndentRole,
    EnabledRole,
    AliasRole,
    EntrypointIdRole,
    ExpandedRole,
    ExpandableRole,
    DescriptionRole,
    ProvenanceRole,
  };

  // Over the root items and configuration of `services`, which outlive the model. The tool
  // registry may be null: the page then lists no tools.
  ExtensionSettingsModel(settings::Services services, AI::ToolRegistry *toolRegistry, QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  Q_INVOKABLE void setFilter(const QString &text);
  Q_INVOKABLE void select(int row);
  Q_INVOKABLE void setEnabled(int row, bool value);
  Q_INVOKABLE void setAlias(int row, const QString &alias);
  Q_INVOKABLE void toggleExpanded(int row);
  Q_INVOKABLE void moveUp();
  Q_INVOKABLE void moveDown();
  Q_INVOKABLE void activate();
  Q_INVOKABLE void selectProviderById(const QString &providerId);
  // These three find only shown rows: an item of a collapsed provider is left alone, except that
  // its shortcut is stored all the same.
  Q_INVOKABLE void setEnabledByEntrypointId(const QString &id, bool value);
  Q_INVOKABLE void setAliasByEntrypointId(const QString &id, const QString &alias);
  Q_INVOKABLE void setShortcutByEntrypointId(const QString &id, const QString &shortcut);
  Q_INVOKABLE void clearShortcutByEntrypointId(const QString &id);
  Q_INVOKABLE void loadCommandPreferences(const QString &entrypointId);
  Q_INVOKABLE void loadToolPreferences(const QString &toolId);
  // "ask", "allow" or "disabled"; any other text is ignored.
  Q_INVOKABLE void setToolPolicy(const QString &toolId, const QString &policy);

  QString selectedTitle() const;
  QString selectedIconSource() const;
  QString selectedDescription() const;
  bool hasSelection() const;
  bool hasPreferences() const;
  bool selectedIsProvider() const;
  bool selectedEnabled() const;
  QString selectedAlias() const;
  PreferenceFormModel *preferenceModel() { return &m_preferenceModel; }
  PreferenceFormModel *commandPreferenceModel() { return &m_commandPreferenceModel; }
  PreferenceFormModel *toolPreferenceModel() { return &m_toolPreferenceModel; }
  int selectedRow() const { return m_selectedRow; }
  QString selectedProviderId() const;
  QString selectedProvenance() const;
  ProviderCommandModel *commandModel() { return &m_commandModel; }
  // Computed on every read.
  QVariantList settingsPages() const;
  QVariantList tools() const;
  bool toolsAvailable() const;
  QVariantList toolPolicyItems() const;

  const QStringList &expandedProviders() const { return m_expandedProviders; }

signals:
  void selectedChanged();
  void providerEnabledChanged(const QString &providerId, bool enabled);
  void toolsChanged();

private:
  void rebuild();
  ExtensionSettingsRow providerRow(const RootProvider &provider, int childCount, bool hasFilter) const;
  void rebuildVisibleRows();
  const ExtensionSettingsRow *selectedTableRow() const;
  bool isRow(int row) const { return row >= 0 && row < int(m_visibleRows.size()); }
  ExtensionSettingsRow &tableRow(int row) { return m_rows[std::size_t(m_visibleRows[std::size_t(row)])]; }
  // The shown item row with that entrypoint text; -1 when none.
  int visibleItemRow(const QString &id) const;
  void emitRowChanged(int row, int role);

  settings::Services m_services;
  // Declared before the forms so that it outlives them: their destruction may still save.
  std::vector<ExtensionSettingsRow> m_rows;
  std::vector<int> m_visibleRows;
  int m_selectedRow = -1;
  QString m_filter;
  QStringList m_expandedProviders; // an ordered set
  PreferenceFormModel m_preferenceModel;
  PreferenceFormModel m_commandPreferenceModel;
  PreferenceFormModel m_toolPreferenceModel;
  ProviderCommandModel m_commandModel;
  QString m_commandProviderId; // whose commands m_commandModel holds
  QPointer<AI::ToolRegistry> m_toolRegistry;
};
