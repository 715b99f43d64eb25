// The list model of the pop-up lists that complete or pick a value: searchable dropdowns of forms,
// preference pages and argument fields, and the completion pop-up. It holds items given as maps
// (optionally in titled sections), narrows them by a typed query with the fuzzy matcher, and
// answers lookups by item id. Every key of an item's map goes back to QML unchanged as "itemData";
// the model itself reads "title" (else "displayName"), "iconSource", "id" and "keywords" (texts
// the filter matches too, as a root item's).
//
// The model keeps its own copies. A header row is shown only when the model holds more than one
// section (or the owner titles a lone section too), the section has a title and at least one of
// its items passes the filter. QML may create its own instance.
//
// GUI thread only (the matcher is the calling thread's).
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <string>
#include <vector>

namespace fzf {
class Query;
}
struct Preference;

class CompletionModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(int sectionCount READ sectionCount NOTIFY countChanged)

public:
  enum Role {
    ItemTypeRole = Qt::UserRole + 1,
    TitleRole,
    IconSourceRole,
    ItemDataRole,
  };

  explicit CompletionModel(QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return int(m_rows.size()); }
  int sectionCount() const;

  // Replace everything and clear the filter.
  Q_INVOKABLE void setItems(const QVariantList &items);
  // Each element a map with "title" and "items" (a list of item maps).
  Q_INVOKABLE void setSections(const QVariantList &sections);
  // Items with "id" the position in decimal and "displayName" the text.
  void setItemsFromStrings(const QStringList &strings);
  // Replaces the first item with the map's id, shown or not, keeping its place and its section;
  // the filter is not applied again.
  Q_INVOKABLE void updateItem(const QVariantMap &item);
  Q_INVOKABLE QVariantMap itemDataById(const QString &id) const;
  Q_INVOKABLE void setFilter(const QString &query);
  Q_INVOKABLE int nextSelectableIndex(int from, int direction) const;
  // The row of the shown item with that id; -1 when none is shown.
  Q_INVOKABLE int indexOfItemId(const QString &id) const;
  // Empty for a header or a row outside the model.
  Q_INVOKABLE QVariantMap itemDataAt(int index) const;
  // A section that stands alone keeps its title: an extension that titles its one section means it
  // to be read. The rows are built again.
  void setTitlesLoneSection(bool titles);

signals:
  void countChanged();

private:
  struct Item {
    std::string title;         // UTF-8
    std::string secondaryText; // the section's title, searched with a lower weight
    std::vector<std::string> keywords; // UTF-8
    QString iconSource;
    QVariantMap itemData;
  };
  struct Section {
    QString title;
    std::vector<Item> items;
  };
  struct Row {
    enum Kind { Header = 0, Entry = 1 };
    int kind = Entry;
    int section = -1;
    int item = -1; // -1 for a header
  };

  static Item makeItem(const QVariantMap &map, const std::string &secondaryText);
  void buildRows();
  // The indices of the section's items that pass the query, best first; all of them, in order,
  // without a query.
  std::vector<int> filterItems(const Section &section, const fzf::Query *query) const;
  const Item *itemAtRow(int row) const;

  std::string m_filter; // UTF-8
  std::vector<Section> m_sections;
  std::vector<Row> m_rows;
  bool m_titlesLoneSection = false;
};

// One choice of a selector: "id" and "displayName", and "iconSource" unless it is empty. Every
// picker of forms and settings builds its items so.
QVariantMap makeSelectorItem(const QString &id, const QString &displayName, const QString &iconSource);

// Fills `model` with the choices of a dropdown preference: its sections when it has any (its
// top-level options are then not shown, and the sections count as choices even when empty), else
// its options. False, with the model untouched, for a dropdown with neither or another kind.
bool fillPreferenceDropdown(CompletionModel &model, const Preference &preference);
