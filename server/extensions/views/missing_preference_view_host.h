// The form that asks for an extension command's required preferences before the command starts:
// when one has neither a stored value nor a default, the launcher pushes this form instead of the
// command. It lists only the missing preferences; saving stores what was entered for the command,
// closes the form and launches the command again with the current argument values.
//
// GUI thread only.
#pragma once

#include "server/commands/preference.h"
#include "server/root/preference_rows_model.h"
#include "server/views/form_view_base.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class AbstractCmd;

// Whether a command may not start without a value for `preference`: it is required, has no
// default, and `values` hold nothing or null for it. An empty text is a value.
bool isMissingPreference(const Preference &preference, const PreferenceValues &values);

// The rows of the missing preferences. A row's editor is the declaration's, but every text and
// keyboard shortcut is a one-line text; nothing is read-only; a checkbox starts as false.
class MissingPreferenceFormModel : public PreferenceRowsModel {
  Q_OBJECT

public:
  explicit MissingPreferenceFormModel(QObject *parent = nullptr);

  // One row per missing declaration, in order; replaces what was there.
  void fill(const std::vector<Preference> &declarations, const PreferenceValues &values);
  // Out of range: nothing happens.
  Q_INVOKABLE void setFieldValue(int row, const QVariant &value);

  const std::vector<Row> &rows() const { return m_rows; }
  // What was entered so far (checkboxes start as false).
  const PreferenceValues &values() const { return m_values; }
  // Every row holds a value that is not null, "" or [].
  bool isComplete() const;

private:
  PreferenceValues m_values;
};

class MissingPreferenceViewHost : public FormViewBase {
  Q_OBJECT
  Q_PROPERTY(QString commandName READ commandName CONSTANT)
  Q_PROPERTY(QString commandIconSource READ commandIconSource CONSTANT)
  Q_PROPERTY(MissingPreferenceFormModel *prefModel READ prefModel CONSTANT)

public:
  MissingPreferenceViewHost(std::shared_ptr<AbstractCmd> command, const std::vector<Preference> &declarations,
                            const PreferenceValues &values, QObject *parent = nullptr);

  // The display name of the extension that provides the command.
  QString commandName() const;
  QString commandIconSource() const { return m_commandIconSource; }
  MissingPreferenceFormModel *prefModel() const { return m_prefModel; }
  const std::shared_ptr<AbstractCmd> &command() const { return m_command; }

  void initialize() override;
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;

  // "Save preferences": with every field filled, stores them, closes the form and launches the
  // command again; otherwise says so and keeps the form.
  Q_INVOKABLE void submit();

private:
  std::shared_ptr<AbstractCmd> m_command;
  MissingPreferenceFormModel *m_prefModel;
  QString m_commandIconSource;
};
