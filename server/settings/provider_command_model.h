// The commands of the provider last selected on the extension settings page: copies of the rows
// the extension settings model hands over, narrowed by a fuzzy filter over name and alias, and
// kept in step when that model changes one command. It stores nothing itself.
//
// Handing over the same commands again while no filter is set costs no reset and no signal;
// another list clears the filter.
//
// GUI thread only; the matcher is the calling thread's.
#pragma once

#include <QAbstractListModel>
#include <QString>

#include <utility>
#include <vector>

struct ProviderCommandRow {
  QString name;
  QString type;
  QString iconSource;
  QString description;
  bool isEnabled = true;
  bool hasPreferences = false;
  QString alias;
  QString entrypointId; // "<provider>:<item>"
  QString shortcut;

  bool operator==(const ProviderCommandRow &) const = default;
};

class ProviderCommandModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(int totalCount READ totalCount NOTIFY totalCountChanged)

public:
  enum Role {
    NameRole = Qt::UserRole + 1,
    TypeRole,
    IconSourceRole,
    IsEnabledRole,
    AliasRole,
    EntrypointIdRole,
    DescriptionRole,
    HasPreferencesRole,
    ShortcutRole,
  };

  explicit ProviderCommandModel(QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return int(m_visibleRows.size()); }
  int totalCount() const { return int(m_rows.size()); }

  // The shown position of the command; -1 when it is not shown.
  Q_INVOKABLE int findByEntrypointId(const QString &id) const;
  Q_INVOKABLE void setFilter(const QString &text);

  void setCommands(std::vector<ProviderCommandRow> rows);
  // Each false when no command has the id.
  bool setEnabled(const QString &id, bool value);
  bool setAlias(const QString &id, const QString &alias);
  bool setShortcut(const QString &id, const QString &shortcut);
  void setAllEnabled(bool value);

signals:
  void countChanged();
  void totalCountChanged();

private:
  void applyFilter();
  // The row with the id and its shown position (-1 when hidden); null when none.
  std::pair<ProviderCommandRow *, int> findRow(const QString &id);
  void rowChanged(int visible, int role);

  std::vector<ProviderCommandRow> m_rows;
  std::vector<int> m_visibleRows;
  std::vector<std::pair<int, int>> m_scored; // row position, score
  QString m_filter;
};
