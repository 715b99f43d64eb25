// The list model behind a form that an extension renders: one row per child of the rendered form
// (fields, descriptions, separators, in payload order). It turns what the user does in the form
// view into handler activations for the extension, keeps the user's edits across renders, and
// assembles the values that a submit sends.
//
// A render touches the view as little as it can: rows that keep their kind and field id are
// updated in place, a row whose kind or id changed is rebuilt in place (the user's edit follows its
// field id), rows are removed or appended only at the end, and one dataChanged covers every kept
// row. A dropdown's completion model is handed new sections only when its items really changed.
//
// Controlled values: a field's value from the extension may carry the number of user changes the
// extension had seen when it rendered. Such a value replaces the user's edit only when that count
// is not below the row's own (compared as unsigned 32-bit numbers); a bare value (count -1) always
// replaces it.
//
// Every field's value is submitted; one that holds nothing submits the empty value of its kind ("",
// false, no paths, null for a date or a dropdown without items). A field marked storeValue keeps its value from a submit for the
// command's next launch (stored_values.h), where it stands in for the field's default; a value of
// the extension's own still comes first.
//
// A date picker's row shows what the user types, as typed, while it is incomplete; its value is
// the moment the text names ("YYYY-MM-DD", the local day, or with "HH:mm" a local minute) as
// ISO 8601 UTC text, or null until the text names one, and the extension hears of it only when it
// changes. A date the extension hands in shows in the input's own form, in local time.
//
// Validation is the extension's: a submit is refused while a field shows an error, and the form
// then names the first such field (submitRefused), and takes the focus there next.
//
// GUI thread only; notify is called synchronously from the invokable methods.
#pragma once

#include "server/extensions/render/render_models.h"
#include "server/extensions/views/extension_actions.h"
#include "server/extensions/views/stored_values.h"

#include <QAbstractListModel>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

class CompletionModel;

// The sections that CompletionModel::setSections takes, for the entries of a dropdown (a form's
// or the search bar's): loose items between sections are gathered into untitled sections, a
// section is kept also when it has no items. Each item is {"id": its value, "displayName": its
// title, "iconSource": its icon's URL text, "" without one}. Resolves icons under the current
// theme.
QVariantList buildDropdownSections(const std::vector<render::DropdownEntry> &entries);

// The value of the first item in payload order: a top-level one, or the first of the first
// section that has items. A dropdown without a value of its own starts on it.
std::optional<std::string> firstDropdownValue(const std::vector<render::DropdownEntry> &entries);

class ExtensionFormModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int editBound READ editBound CONSTANT)

public:
  // The first seven follow the field kinds of render::FormFieldKind.
  enum FormRowType {
    Text = 0,
    Password = 1,
    Checkbox = 2,
    Dropdown = 3,
    TextArea = 4,
    FilePicker = 5,
    DatePicker = 6,
    Description = 7,
    Separator = 8,
  };
  Q_ENUM(FormRowType)

  enum Role {
    TypeRole = Qt::UserRole + 1,
    FieldIdRole,
    LabelRole,
    ErrorRole,
    InfoRole,
    PlaceholderRole,
    ValueRole,
    AutoFocusRole,
    FieldDataRole,
    DropdownModelRole,
    CurrentDropdownItemRole,
    // A text value too long for its field: {"shown", "note"}, else nothing (text_preview.h).
    HeldRole,
  };

  struct FormRow {
    FormRowType type = Text;
    QString fieldId; // empty for descriptions and separators
    QString label;
    QString error;
    QString info;
    QString placeholder;
    bool autoFocus = false;
    bool storeValue = true;
    // The extension's: its value, else what the field kept, else its default, else a dropdown's
    // first item, else null.
    QJsonValue value;
    QJsonValue editedValue; // the last one the form view set; a date picker's typed text
    bool dirty = false;     // editedValue is the current value
    std::optional<QJsonValue> submitted; // what the last submit that went ahead sent of it
    // setFieldValue calls on this row; on a date picker the changes sent, one per new date.
    std::int32_t eventCount = 0;
    std::optional<std::string> onChange;
    std::optional<std::string> onBlur;
    std::optional<std::string> onFocus;
    QVariantMap fieldData;
    QVariantList dropdownSections;
    CompletionModel *dropdownModel = nullptr; // dropdown rows only; a child of the form model

    bool isField() const { return type != Description && type != Separator; }
    const QJsonValue &current() const { return dirty ? editedValue : value; }
  };

  // The most of a field's help or error text that its row shows; a description shows
  // core::kDetailPreviewLength, labels, placeholders and dropdown items a line's worth.
  static constexpr qsizetype kMaxWrappedLength = 2048;
  // The longest value a field is handed to edit; past it, or past core::kMaxEditedLineLength on
  // one line, the extension's value is held (shown from its start, read-only), and the person's
  // edits are refused past it, never held (editBound). Lower than the edit forms' bound: an
  // extension's form may hold many such fields, and each is made in one turn of the event loop,
  // some 20 ms for this length under the software renderer.
  static constexpr qsizetype kMaxEditedLength = 32768;
  // What the view's editors keep a field's text within, as they refuse a key or a paste past it.
  int editBound() const { return int(kMaxEditedLength); }

  explicit ExtensionFormModel(HandlerSender notify, QObject *parent = nullptr);
  ~ExtensionFormModel() override;

  // Where the fields marked storeValue are restored from and kept; nothing by default. Applies to
  // the rows built from then on.
  void setStoredValues(StoredValues stored) { m_stored = std::move(stored); }

  // Called for every form render, the first one included.
  void setFormModel(const render::FormModel &form);
  // The values of a submit keyed by field id, every field's, or "One or more fields have errors"
  // while a field carries an error.
  std::expected<QJsonObject, QString> collectValues() const;
  // collectValues for a submit that goes ahead with them: the fields marked storeValue keep their
  // values. A refusal emits submitRefused, and the focus goes to the first field with an error
  // until a submit goes through.
  std::expected<QJsonObject, QString> submitValues();
  // The first row that is a field showing an error; -1 when none is.
  int firstErrorRow() const;

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  const std::vector<FormRow> &rows() const { return m_rows; }

  // Each does nothing for an index outside the rows.
  // Not for descriptions and separators. Sends onChange with [value, the row's new event count].
  Q_INVOKABLE void setFieldValue(int index, const QVariant &value);
  // File pickers only. The selection shows only while the extension does not supply the value;
  // onChange gets the paths as one argument, an array (empty when the selection was cleared).
  Q_INVOKABLE void setFilePaths(int index, const QVariantList &paths);
  // Send onFocus / onBlur with [the current value].
  Q_INVOKABLE void fieldFocused(int index);
  Q_INVOKABLE void fieldBlurred(int index);
  // Sends the dropdown's search handler, when it has one, [text]; no throttling here.
  Q_INVOKABLE void dropdownSearchTextChanged(int index, const QString &text);

  // For a view that makes only the rows in view, which can ask no delegate of the others.
  // The row the first focus goes to: after a refused submit the first field with an error, else
  // the first marked autoFocus, else the first field; -1 for a form of descriptions and separators.
  Q_INVOKABLE int autoFocusRow() const;
  // The next row after `index` (before it, backwards) whose input takes the keyboard: a field
  // whose value is not held read-only; -1 when there is none.
  Q_INVOKABLE int nextFocusRow(int index, bool forward) const;
  // The form's one field is a single-line text field that takes the keyboard.
  Q_INVOKABLE bool singleTextField() const;
  // A field holds a value the person changed and has not submitted since.
  bool hasEdits() const;

signals:
  // Once, at the first render that has a field: for the first row marked autoFocus, or for the
  // first field when renders without one came before it.
  void autoFocusRequested(int index);
  // A submit was refused for the error of the field at `index`.
  void submitRefused(int index);

private:
  FormRow buildRow(const render::FormRow &child);
  bool validIndex(int index) const { return index >= 0 && index < int(m_rows.size()); }
  void sendCurrentValue(int index, const std::optional<std::string> FormRow::*handler);
  void send(const std::optional<std::string> &handler, const QJsonArray &arguments);

  HandlerSender m_notify;
  std::vector<FormRow> m_rows;
  StoredValues m_stored;
  bool m_autoFocusPending = true;
  bool m_renderedWithoutField = false;
  bool m_submitRefused = false;
};
