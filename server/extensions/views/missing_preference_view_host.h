// The form that asks for an extension command's required preferences before the command starts:
// when one has neither a stored value nor a default, the launcher pushes this form instead of the
// command. It lists only the missing preferences; saving stores what was entered for the command,
// closes the form and launches the command again with the current argument values.
//
// GUI thread only.
#pragma once

#include "server/commands/preference.h"
#include "server/views/form_view_base.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class AbstractCmd;
class AppSelectorModel;
class CompletionModel;

// Whether a command may not start without a value for `preference`: it is required, has no
// default, and `values` hold nothing or null for it. An empty text is a value.
bool isMissingPreference(const Preference &preference, const PreferenceValues &values);

struct MissingPreferenceRow {
  QString type; // the editor: "text", "password", "checkbox", "dropdown", "filepicker", ...
  QString fieldId;
  QString label;
  QString checkboxLabel;
  QString description;
  QString placeholder;
  QVariant value; // invalid until entered; false for a checkbox
  QPointer<CompletionModel> dropdownModel;
  bool multiple = false;
  bool canChooseFiles = true;
  bool canChooseDirectories = false;
};

class MissingPreferenceFormModel : public QAbstractListModel {
  Q_OBJECT

public:
  enum Role {
    TypeRole = Qt::UserRole + 1,
    FieldIdRole,
    LabelRole,
    CheckboxLabelRole,
    DescriptionRole,
    PlaceholderRole,
    ValueRole,
    DropdownModelRole,
    CurrentDropdownItemRole,
    ReadOnlyRole,
    MultipleRole,
    CanChooseFilesRole,
    CanChooseDirectoriesRole,
  };

  explicit MissingPreferenceFormModel(QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // One row per missing declaration, in order; replaces what was there.
  void fill(const std::vector<Preference> &declarations, const PreferenceValues &values);
  // Out of range: nothing happens.
  Q_INVOKABLE void setFieldValue(int row, const QVariant &value);

  // The choices of every application-picker row: one model, made on first use.
  CompletionModel *appPickerModel();

  const std::vector<MissingPreferenceRow> &rows() const { return m_rows; }
  // What was entered so far (checkboxes start as false).
  const PreferenceValues &values() const { return m_values; }
  // Every row holds a value that is not null, "" or [].
  bool isComplete() const;

private:
  void releaseDropdownModels();

  std::vector<MissingPreferenceRow> m_rows;
  AppSelectorModel *m_appSelector = nullptr;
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
