// The rows of a form of preference declarations, as the form's QML editors read them: each row
// the editor type, the declaration's texts, the value, the choices of a dropdown or application
// picker and what a path picker may choose. The settings' preference form and the form that asks
// for a command's missing preferences are both one of these; each fills the values its own way.
//
// A dropdown's choices are a model of the row's own, an application picker's the one model that
// every such row shares, made on first use; rows that are replaced let theirs go.
//
// GUI thread only.
#pragma once

#include "server/commands/preference.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <vector>

class AppSelectorModel;
class AppService;
class CompletionModel;

class PreferenceRowsModel : public QAbstractListModel {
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
    // Only in a form that offers its path locks and custom sub-pages.
    LockedPathsRole,
    ComponentRole,
    // A long text too long to edit in its dialog: {"shown", "note"}, else nothing
    // (core/text_preview.h).
    HeldRole,
  };

  struct Row {
    QString type; // the editor: "text", "password", "checkbox", "dropdown", "filepicker", ...
    QString fieldId;
    QString label;
    QString checkboxLabel;
    QString description;
    QString placeholder;
    QVariant value;
    QPointer<CompletionModel> dropdownModel; // not owned by the row
    bool readOnly = false;
    bool multiple = false;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    QStringList lockedPaths;
    QUrl component;
  };

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // The choices of every application-picker row: one model over the application service, made on
  // first use.
  CompletionModel *appPickerModel();
  // The application service the pickers list (none: no applications); it outlives the model. The
  // rows made before it was handed list its applications from now on.
  void setAppService(AppService *apps);

protected:
  // `pathsAndComponents`: the form offers the lockedPaths and component roles.
  explicit PreferenceRowsModel(bool pathsAndComponents, QObject *parent = nullptr);

  // The row of `declaration` without a value: its editor is the declaration's form type, a dropdown
  // gets its choices, and, in a form that offers them, a path picker its locks and a custom row its
  // sub-page.
  Row makeRow(const Preference &declaration);
  // Lets the dropdown models of the present rows go; the caller replaces the rows within a reset.
  void releaseDropdownModels();

  std::vector<Row> m_rows;

private:
  bool m_pathsAndComponents;
  AppSelectorModel *m_appSelector = nullptr;
  AppService *m_apps = nullptr;
};
