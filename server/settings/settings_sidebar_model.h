// The sidebar of the settings window. Without a search text: the five built-in pages, then one
// row per root provider that is not transient (the item groups, then the extensions), the three
// blocks parted by dividers. With one: the pages, providers, commands and AI tools that match,
// each command and tool under its provider's row, the groups ranked by their best score; a search
// never shows dividers.
//
// The rows are built when the model is made and again only when the search text changes; the one
// change made in place is a provider's enabled flag, which the extension settings model reports.
//
// GUI thread only; the matcher is the calling thread's.
#pragma once

#include "server/images/builtin_icons.h"
#include "server/settings/settings_services.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>

#include <string>
#include <vector>

class ExtensionSettingsModel;
namespace AI {
class ToolRegistry;
}

struct SidebarRow {
  QString key; // page key, provider id, entrypoint id or tool key
  QString kind; // "core", "divider", "group", "ext", "command" or "tool"
  QString label;
  BuiltinIcon icon = BuiltinIcon::QuestionMarkCircle;
  QString iconSource;
  bool enabled = true;
  QString page; // the page to open when it is not the key (a tool's provider)
};

class SettingsSidebarModel : public QAbstractListModel {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "anonymous")

public:
  enum Role {
    KeyRole = Qt::UserRole + 1,
    KindRole,
    LabelRole,
    IconRole,
    IconSourceRole,
    EnabledRole,
  };

  // Either may be null.
  // Over the root items and configuration of `services`, which outlive the model.
  SettingsSidebarModel(settings::Services services, ExtensionSettingsModel *extensions, AI::ToolRegistry *toolRegistry,
                       QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  Q_INVOKABLE void setQuery(const QString &query);
  // The first row with the key that is no divider; -1 when none.
  Q_INVOKABLE int indexOfKey(const QString &key) const;
  Q_INVOKABLE QString keyAt(int row) const;
  Q_INVOKABLE QString kindAt(int row) const;
  // The row's page when it has one, else its key.
  Q_INVOKABLE QString pageAt(int row) const;
  Q_INVOKABLE int firstSelectableRow() const;
  // The next row that is no divider in the direction of delta, without wrapping around: fromRow
  // itself at either end. From no selection (fromRow < 0) the first or the last selectable row.
  Q_INVOKABLE int stepRow(int fromRow, int delta) const;

private:
  void rebuild();
  void providerEnabledChanged(const QString &providerId, bool enabled);
  bool isRow(int row) const { return row >= 0 && row < int(m_rows.size()); }
  bool selectable(int row) const { return m_rows[std::size_t(row)].kind != QStringLiteral("divider"); }

  settings::Services m_services;
  std::vector<SidebarRow> m_rows;
  QPointer<AI::ToolRegistry> m_toolRegistry;
  std::string m_query; // UTF-8
};
