// The three lists of the AI provider pages: provider types with their configured instances, the
// settings fields of one provider, and the models of one provider. Each is filled in one call
// with a whole new row list, which becomes the fewest signals that describe the change: nothing
// for unchanged rows, one dataChanged per changed row while every row keeps its identity and
// place, and a reset otherwise (a reorder, an insertion or a removal). QML only reads them.
//
// GUI thread only.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <utility>
#include <vector>

// The row type supplies `identity()`, `operator==` (field by field) and `field(role)`, the value
// of one role counted from 0.
template <class Row> class DiffListModel : public QAbstractListModel {
public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

  QVariant data(const QModelIndex &index, int role) const override {
    if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= m_rows.size())
      return {};
    const int field = role - Qt::UserRole - 1;
    if (field < 0 || field >= Row::kFieldCount)
      return {};
    return m_rows[std::size_t(index.row())].field(field);
  }

  QHash<int, QByteArray> roleNames() const override {
    QHash<int, QByteArray> names;
    for (int field = 0; field < Row::kFieldCount; ++field)
      names.insert(Qt::UserRole + 1 + field, Row::kFieldNames[field]);
    return names;
  }

  void setItems(std::vector<Row> rows) {
    if (sameIdentities(rows)) {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (m_rows[i] == rows[i])
          continue;
        m_rows[i] = std::move(rows[i]);
        const QModelIndex changed = index(int(i), 0);
        emit dataChanged(changed, changed, {});
      }
      return;
    }
    beginResetModel();
    m_rows.swap(rows);
    endResetModel();
  }

  const std::vector<Row> &rows() const { return m_rows; }

private:
  bool sameIdentities(const std::vector<Row> &rows) const {
    if (rows.size() != m_rows.size())
      return false;
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].identity() != m_rows[i].identity())
        return false;
    return true;
  }

  std::vector<Row> m_rows;
};

struct AIProviderTypeRow {
  QString type;
  QString label;
  QString description;
  QVariant icon; // an ImageUrl, or invalid
  QString category;
  bool builtin = false;
  bool allowMultiple = false;
  QVariantList instances; // maps of "id", "name", "statusText", "health"

  static constexpr int kFieldCount = 8;
  static constexpr const char *kFieldNames[kFieldCount] = {"type",     "label",   "description",   "icon",
                                                           "category", "builtin", "allowMultiple", "instances"};
  const QString &identity() const { return type; }
  QVariant field(int field) const;
  bool operator==(const AIProviderTypeRow &) const = default;
};

struct AIProviderFieldRow {
  QString key;
  QString label;
  QString description;
  QString placeholder;
  QString kind; // "text", "secret", "toggle" or "select"
  QVariantList options; // the sections of a select, else empty
  QVariant value;
  QVariant currentOption; // the chosen item of a select, or invalid

  static constexpr int kFieldCount = 8;
  static constexpr const char *kFieldNames[kFieldCount] = {"key",  "label",   "description", "placeholder",
                                                           "kind", "options", "value",       "currentOption"};
  const QString &identity() const { return key; }
  QVariant field(int field) const;
  bool operator==(const AIProviderFieldRow &) const = default;
};

struct AIProviderModelRow {
  QString modelId;
  QString name;
  QString description;
  QString meta;
  QVariant icon;
  QString status; // "installed", "downloading", "absent", "available" or empty
  double progress = -1; // a fraction, or -1 when unknown or not downloading

  static constexpr int kFieldCount = 7;
  static constexpr const char *kFieldNames[kFieldCount] = {"modelId", "name",   "description", "meta",
                                                           "icon",    "status", "progress"};
  const QString &identity() const { return modelId; }
  QVariant field(int field) const;
  // A NaN progress always counts as a change.
  bool operator==(const AIProviderModelRow &) const = default;
};

class AIProviderTypesModel : public DiffListModel<AIProviderTypeRow> {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "AIProviderTypesModel")
  Q_CLASSINFO("QML.Creatable", "false")
  Q_CLASSINFO("QML.UncreatableReason", "")

public:
  using DiffListModel::DiffListModel;
};

class AIProviderFieldsModel : public DiffListModel<AIProviderFieldRow> {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "AIProviderFieldsModel")
  Q_CLASSINFO("QML.Creatable", "false")
  Q_CLASSINFO("QML.UncreatableReason", "")

public:
  using DiffListModel::DiffListModel;
};

class AIProviderModelsModel : public DiffListModel<AIProviderModelRow> {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "AIProviderModelsModel")
  Q_CLASSINFO("QML.Creatable", "false")
  Q_CLASSINFO("QML.UncreatableReason", "")

public:
  using DiffListModel::DiffListModel;
};
