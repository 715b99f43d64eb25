// The list behind the keybinds page of the settings window: one row per named keybind (title,
// icon, description, the tokens of its current shortcut), narrowed by a fuzzy filter over title
// and description, with a selection the page may step through. Recording goes through the shared
// conflict check first; binding and clearing go to the keybind manager, whose keybindChanged the
// start-up writes into the user's configuration. The rows show the manager as of the last filter
// and this model's own changes; they do not follow other writers. GUI thread only.
#pragma once

#include "server/config/keybind_manager.h"
#include "server/images/builtin_icons.h"

#include <QAbstractListModel>
#include <QString>
#include <QVariantList>

#include <vector>

class ServiceRegistry;

class KeybindSettingsModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(QString selectedName READ selectedName NOTIFY selectedChanged)
  Q_PROPERTY(QString selectedDescription READ selectedDescription NOTIFY selectedChanged)
  Q_PROPERTY(BuiltinIcons::BuiltinIcon selectedIcon READ selectedIcon NOTIFY selectedChanged)
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedChanged)
  Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedChanged)

public:
  enum Role {
    NameRole = Qt::UserRole + 1,
    IconRole,
    DescriptionRole,
    ShortcutTokensRole,
    KeybindIdRole,
  };

  // A recorded shortcut is checked against the keybinds and the global shortcuts the registry
  // `services` holds when it is checked (none: the keybinds alone); the registry outlives the model.
  explicit KeybindSettingsModel(const ServiceRegistry *services = nullptr, QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  QString selectedName() const;
  QString selectedDescription() const;
  BuiltinIcons::BuiltinIcon selectedIcon() const;
  // Whether the stored selection names a row; select() stores any number.
  bool hasSelection() const;
  int selectedRow() const { return m_selected; }

  // Rebuilds the rows: every keybind in table order for an empty text, else those whose title
  // (or, at half the weight, description) matches, best first; selects the first row.
  Q_INVOKABLE void setFilter(const QString &text);
  Q_INVOKABLE void select(int row);
  Q_INVOKABLE void moveUp();
  Q_INVOKABLE void moveDown();
  // The reason the shortcut cannot be bound to the row's keybind; empty when it can.
  Q_INVOKABLE QString validateShortcut(int row, int key, int modifiers) const;
  // Binds without checking: the page validates first.
  Q_INVOKABLE void setShortcut(int row, int key, int modifiers);
  // Leaves the row's keybind without a shortcut, also across a reload of the configuration.
  Q_INVOKABLE void clearShortcut(int row);
  // What the recorder shows for the keys being held.
  Q_INVOKABLE QVariantList shortcutDisplayTokens(int key, int modifiers) const;

signals:
  void selectedChanged();

private:
  struct Row {
    Keybind keybind;
    QString name;
    BuiltinIcons::BuiltinIcon icon;
    QString description;
    QVariantList shortcutTokens;
  };

  bool isRow(int row) const { return row >= 0 && row < int(m_rows.size()); }
  void bind(int row, const Keyboard::Shortcut &shortcut);

  const ServiceRegistry *m_services;
  std::vector<Row> m_rows;
  int m_selected = -1;
};
