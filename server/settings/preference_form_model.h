// The rows of one editable preference form: a command's, a provider's or an AI tool's
// declarations, each row with its stored value and what the settings form needs to pick and feed
// its control. Edits are kept as pending values and saved together one second after the last
// one, through the root item manager, which puts password values into local storage and the rest
// into the owner's entry of the user configuration. Pending edits always belong to the owner that
// was loaded when they were made: a new load, and the form's destruction, save them first.
//
// A save the manager refuses is logged and the form reloads what is stored, so it never shows
// values that were dropped.
//
// GUI thread only; the save timer fires there.
#pragma once

#include "server/commands/preference.h"
#include "server/core/entrypoint_id.h"
#include "server/root/preference_rows_model.h"
#include "server/settings/settings_services.h"

#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <string>
#include <utility>
#include <vector>

class RootItemManager;

class PreferenceFormModel : public PreferenceRowsModel {
  Q_OBJECT
  Q_CLASSINFO("QML.Creatable", "false")
  Q_CLASSINFO("QML.UncreatableReason", "")

public:
  enum class OwnerKind { Command = 0, Provider = 1, Tool = 2 };

  static constexpr int kSaveDelayMs = 1000;

  // Reads and writes the values through `services`, which outlive the model.
  explicit PreferenceFormModel(settings::Services services, QObject *parent = nullptr);
  ~PreferenceFormModel() override;

  // Whatever the control sends is stored; the row's type is not checked.
  Q_INVOKABLE void setFieldValue(int row, const QVariant &value);
  // The sub-page of a custom row; empty for another row or an unknown id.
  Q_INVOKABLE QUrl componentFor(const QString &fieldId) const;

  void loadCommand(const EntrypointId &id, const std::vector<Preference> &declarations);
  void loadProvider(const QString &providerId, const std::vector<Preference> &declarations);
  void loadTool(const std::string &providerId, const std::string &toolId, const std::vector<Preference> &declarations);
  // Saves the pending edits now, for the owner loaded at present.
  void savePending();

  OwnerKind ownerKind() const { return m_ownerKind; }
  // The timer that delays saving; tests fire it.
  QTimer &saveTimer() { return m_saveTimer; }

private:
  settings::Services m_services;
  // Saves the pending edits for the present owner; false, with a warning, when they were refused.
  bool save();
  void load(OwnerKind kind, const std::vector<Preference> &declarations);
  // Rows anew from the stored values, inside one reset.
  void rebuildRows();
  Row makeValuedRow(const Preference &declaration, const PreferenceValues &stored);
  PreferenceValues storedValues(RootItemManager &rootItems) const;
  QString ownerName() const;

  std::vector<Preference> m_declarations;
  // Field id to the edited value, in the order first edited; converted to JSON when saved.
  std::vector<std::pair<QString, QVariant>> m_pending;
  OwnerKind m_ownerKind = OwnerKind::Command;
  EntrypointId m_ownerIds;
  QString m_ownerProviderId;
  std::vector<Preference> m_toolDeclarations;
  QTimer m_saveTimer;
};
