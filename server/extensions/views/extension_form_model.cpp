#include "server/extensions/views/extension_form_model.h"

#include "server/core/text_preview.h"
#include "server/images/image_url.h"
#include "server/views/completion_model.h"

#include <QDateTime>
#include <QHash>
#include <QJSValue>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace {

QString formText(const std::string &text) { return QString::fromStdString(text); }
QString formText(const std::optional<std::string> &text) { return text ? QString::fromStdString(*text) : QString(); }

// Texts the form shows, cut to what their place shows: one line for labels, placeholders and
// items, the start of a help or error text, which wraps. The extension may send a megabyte of each.
QString lineText(const std::string &text) { return core::shownLine(text); }
QString lineText(const std::optional<std::string> &text) { return text ? core::shownLine(*text) : QString(); }
QString wrappedText(const std::optional<std::string> &text) {
  return text ? core::shownParagraphs(*text, ExtensionFormModel::kMaxWrappedLength) : QString();
}

// Leaves the key out when the prop is absent.
void putOptionalText(QVariantMap &map, const char *key, const std::optional<std::string> &text) {
  if (text)
    map.insert(QLatin1String(key), QString::fromStdString(*text));
}
void putOptionalLine(QVariantMap &map, const char *key, const std::optional<std::string> &text) {
  if (text)
    map.insert(QLatin1String(key), core::shownLine(*text));
}

QVariantMap formDropdownItem(const render::DropdownItemModel &item) {
  QString icon = item.icon ? ImageURL::fromImageLike(*item.icon).toUrl().toString() : QString();
  QVariantMap map{{QStringLiteral("id"), formText(item.value)},
                  {QStringLiteral("displayName"), lineText(item.title)},
                  {QStringLiteral("iconSource"), std::move(icon)}};
  // What the filter finds the choice by besides its title.
  if (!item.keywords.empty()) {
    QStringList keywords;
    keywords.reserve(qsizetype(item.keywords.size()));
    for (const std::string &keyword : item.keywords)
      keywords.append(QString::fromStdString(keyword));
    map.insert(QStringLiteral("keywords"), keywords);
  }
  return map;
}

QVariantMap formDropdownSection(QString title, QVariantList items) {
  return {{QStringLiteral("title"), std::move(title)}, {QStringLiteral("items"), std::move(items)}};
}

// The kind and id a child would give its row; descriptions and separators have no id.
std::pair<ExtensionFormModel::FormRowType, std::string_view> formRowIdentity(const render::FormRow &child) {
  if (const auto *field = std::get_if<render::FormFieldModel>(&child))
    return {ExtensionFormModel::FormRowType(field->kind.index()), field->id};
  if (std::holds_alternative<render::FormDescriptionModel>(child))
    return {ExtensionFormModel::FormRowType::Description, {}};
  return {ExtensionFormModel::FormRowType::Separator, {}};
}

// --- dates ---

bool includesTime(const ExtensionFormModel::FormRow &row) {
  return row.fieldData.value(QStringLiteral("includeTime")).toBool();
}

// The moment a typed text names: "YYYY-MM-DD", the local day's start, or with the time picker also
// "YYYY-MM-DD HH:mm", a local minute; nothing for anything else, an unfinished text among it.
std::optional<QDateTime> typedMoment(const QString &text, bool includeTime) {
  static const QRegularExpression pattern(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?: (\d{2}):(\d{2}))?$)"));
  const QRegularExpressionMatch match = pattern.match(text.trimmed());
  if (!match.hasMatch() || (!includeTime && match.hasCaptured(4)))
    return std::nullopt;
  const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
  const QTime time = match.hasCaptured(4) ? QTime(match.captured(4).toInt(), match.captured(5).toInt()) : QTime(0, 0);
  if (!day.isValid() || !time.isValid())
    return std::nullopt;
  return QDateTime(day, time);
}

// A date as the extension's runtime writes one: ISO 8601 in UTC, with milliseconds.
QString isoText(const QDateTime &moment) { return moment.toUTC().toString(Qt::ISODateWithMs); }

// The moment that a value of the extension's names: an ISO 8601 text with a time; none for a bare
// day or anything else.
std::optional<QDateTime> valueMoment(const QJsonValue &value) {
  if (!value.isString() || !value.toString().contains(u'T'))
    return std::nullopt;
  const QDateTime moment = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
  return moment.isValid() ? std::optional(moment) : std::nullopt;
}

// What a date picker shows of the extension's value: a moment in the input's own form, in local
// time, and the day alone for a date-only picker; any other text as it is.
QJsonValue shownDate(const QJsonValue &value, bool includeTime) {
  const std::optional<QDateTime> moment = valueMoment(value);
  if (!moment)
    return value;
  return moment->toLocalTime().toString(includeTime ? QStringLiteral("yyyy-MM-dd HH:mm") : QStringLiteral("yyyy-MM-dd"));
}

// Two date values that name the same moment (or are both no date) are one value.
bool sameDate(const QJsonValue &a, const QJsonValue &b) {
  if (a == b)
    return true;
  const std::optional<QDateTime> first = valueMoment(a);
  const std::optional<QDateTime> second = valueMoment(b);
  return first && second && *first == *second;
}

// The value a field stands for: what it submits, what its focus and blur send. A date picker's
// typed text is the moment it names, or null. A field that holds nothing stands for the empty
// value of its kind, as the extension's types have it: a text, a box left unticked, no paths.
QJsonValue fieldValue(const ExtensionFormModel::FormRow &row) {
  using Model = ExtensionFormModel;
  if (row.type == Model::DatePicker && row.dirty) {
    const std::optional<QDateTime> moment = typedMoment(row.editedValue.toString(), includesTime(row));
    return moment ? QJsonValue(isoText(*moment)) : QJsonValue(QJsonValue::Null);
  }
  const QJsonValue &value = row.current();
  if (!value.isNull() && !value.isUndefined())
    return value;
  switch (row.type) {
  case Model::Text:
  case Model::Password:
  case Model::TextArea:
    return QString();
  case Model::Checkbox:
    return false;
  case Model::FilePicker:
    return QJsonArray();
  default:
    return QJsonValue::Null;
  }
}

// A description past kDetailPreviewLength shows its start and a note of its length.
QVariantMap formDescriptionData(const render::FormDescriptionModel &description) {
  QVariantMap data{{QStringLiteral("text"), core::shownParagraphs(description.text)}};
  if (const qsizetype length = core::utf16Length(description.text); length > core::kDetailPreviewLength)
    data.insert(QStringLiteral("note"), core::cutNote(length, core::kDetailPreviewLength - 1));
  return data;
}

struct FormFieldData {
  QVariantMap map;
  QString placeholder;
};

FormFieldData formFieldDataOf(const render::FormFieldKind &kind) {
  FormFieldData data;
  std::visit(
      [&data](const auto &field) {
        using Kind = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Kind, render::TextFieldModel> ||
                      std::is_same_v<Kind, render::PasswordFieldModel> ||
                      std::is_same_v<Kind, render::TextAreaFieldModel>) {
          data.placeholder = lineText(field.placeholder);
        } else if constexpr (std::is_same_v<Kind, render::CheckboxFieldModel>) {
          putOptionalLine(data.map, "label", field.label);
        } else if constexpr (std::is_same_v<Kind, render::DropdownFieldModel>) {
          data.placeholder = lineText(field.placeholder);
          data.map.insert(QStringLiteral("isLoading"), field.isLoading);
          data.map.insert(QStringLiteral("filtering"), field.filtering);
          data.map.insert(QStringLiteral("hasRemoteSearch"), field.onSearchTextChange.has_value());
          putOptionalText(data.map, "onSearchTextChange", field.onSearchTextChange);
          putOptionalLine(data.map, "placeholder", field.placeholder);
          putOptionalLine(data.map, "tooltip", field.tooltip);
        } else if constexpr (std::is_same_v<Kind, render::FilePickerFieldModel>) {
          data.map.insert(QStringLiteral("multiple"), field.allowMultipleSelection);
          data.map.insert(QStringLiteral("canChooseFiles"), field.canChooseFiles);
          data.map.insert(QStringLiteral("canChooseDirectories"), field.canChooseDirectories);
          data.map.insert(QStringLiteral("showHidden"), field.showHiddenFiles);
        } else if constexpr (std::is_same_v<Kind, render::DatePickerFieldModel>) {
          putOptionalLine(data.map, "min", field.min);
          putOptionalLine(data.map, "max", field.max);
          data.map.insert(QStringLiteral("includeTime"), field.type.value_or("date") == "dateTime");
        }
      },
      kind);
  return data;
}

// The props that a render replaces on a field row, whether it is built or updated in place.
void formApplyFieldProps(ExtensionFormModel::FormRow &row, const render::FormFieldModel &field) {
  row.label = lineText(field.title);
  row.error = wrappedText(field.error);
  row.info = field.info ? core::shownStyledText(core::textPrefix(*field.info, ExtensionFormModel::kMaxWrappedLength + 2),
                                                ExtensionFormModel::kMaxWrappedLength)
                        : QString();
  row.onChange = field.onChange;
  row.onBlur = field.onBlur;
  row.onFocus = field.onFocus;
  FormFieldData data = formFieldDataOf(field.kind);
  row.fieldData = std::move(data.map);
  row.placeholder = std::move(data.placeholder);
}

void formUpdateRow(ExtensionFormModel::FormRow &row, const render::FormRow &child) {
  if (const auto *description = std::get_if<render::FormDescriptionModel>(&child)) {
    row.label = lineText(description->title);
    row.fieldData = formDescriptionData(*description);
    return;
  }
  const auto *field = std::get_if<render::FormFieldModel>(&child);
  if (!field)
    return;
  formApplyFieldProps(row, *field);
  if (const auto *dropdown = std::get_if<render::DropdownFieldModel>(&field->kind)) {
    QVariantList sections = buildDropdownSections(dropdown->items);
    // Same length and every entry equal: the completion model keeps its filter and rows.
    if (sections != row.dropdownSections) {
      row.dropdownSections = std::move(sections);
      if (row.dropdownModel)
        row.dropdownModel->setSections(row.dropdownSections);
    }
  }
  // The extension's value wins once it has seen at least as many changes as the user made here; a
  // bare value carries -1, the largest count.
  if (field->value && std::uint32_t(field->value->eventCount) >= std::uint32_t(row.eventCount)) {
    // The date that the typed text names, handed back: the text stays as the user left it.
    const bool sameTypedDate = row.type == ExtensionFormModel::DatePicker && row.dirty &&
                               sameDate(field->value->value, fieldValue(row));
    row.value = field->value->value;
    row.dirty = sameTypedDate;
  }
  // Items that came after the first render: the dropdown starts on the first of them.
  if (const auto *dropdown = std::get_if<render::DropdownFieldModel>(&field->kind); dropdown && !field->value)
    if (row.value.isNull())
      if (const std::optional<std::string> first = firstDropdownValue(dropdown->items))
        row.value = QString::fromStdString(*first);
}

// A text value of the extension's too long for its field: its start, read-only, with a note. What
// the person typed is never held: the field's editor keeps it within the bound.
std::optional<core::HeldText> heldValue(const ExtensionFormModel::FormRow &row) {
  using Model = ExtensionFormModel;
  if ((row.type != Model::Text && row.type != Model::Password && row.type != Model::TextArea) || row.dirty ||
      !row.value.isString())
    return std::nullopt;
  return core::heldText(row.value.toString(),
                        row.type == Model::TextArea ? core::kHeldAreaLength : core::kMaxShownLineChars,
                        Model::kMaxEditedLength);
}

void formReleaseDropdown(ExtensionFormModel::FormRow &row) {
  if (row.dropdownModel)
    row.dropdownModel->deleteLater();
  row.dropdownModel = nullptr;
}

// Field id -> the user's edit; a later row with the same id overwrites an earlier one.
using FormSavedEdits = QHash<QString, QJsonValue>;

void formApplySavedEdit(ExtensionFormModel::FormRow &row, const FormSavedEdits &edits) {
  if (!row.isField())
    return;
  if (const auto found = edits.constFind(row.fieldId); found != edits.cend()) {
    row.editedValue = *found;
    row.dirty = true;
  }
}

} // namespace

std::optional<std::string> firstDropdownValue(const std::vector<render::DropdownEntry> &entries) {
  for (const render::DropdownEntry &entry : entries) {
    if (const auto *item = std::get_if<render::DropdownItemModel>(&entry))
      return item->value;
    const auto &section = std::get<render::DropdownSectionModel>(entry);
    if (!section.items.empty())
      return section.items.front().value;
  }
  return std::nullopt;
}

QVariantList buildDropdownSections(const std::vector<render::DropdownEntry> &entries) {
  QVariantList sections;
  QVariantList pending;
  for (const render::DropdownEntry &entry : entries) {
    if (const auto *item = std::get_if<render::DropdownItemModel>(&entry)) {
      pending.push_back(formDropdownItem(*item));
      continue;
    }
    const auto &section = std::get<render::DropdownSectionModel>(entry);
    if (!pending.isEmpty())
      sections.push_back(formDropdownSection(QString(), std::exchange(pending, {})));
    QVariantList items;
    items.reserve(qsizetype(section.items.size()));
    for (const render::DropdownItemModel &item : section.items)
      items.push_back(formDropdownItem(item));
    sections.push_back(formDropdownSection(lineText(section.title), std::move(items)));
  }
  if (!pending.isEmpty())
    sections.push_back(formDropdownSection(QString(), std::move(pending)));
  return sections;
}

ExtensionFormModel::ExtensionFormModel(HandlerSender notify, QObject *parent)
    : QAbstractListModel(parent), m_notify(std::move(notify)) {}

// The completion models are children and go with the QObject.
ExtensionFormModel::~ExtensionFormModel() = default;

ExtensionFormModel::FormRow ExtensionFormModel::buildRow(const render::FormRow &child) {
  FormRow row;
  if (const auto *description = std::get_if<render::FormDescriptionModel>(&child)) {
    row.type = Description;
    row.label = lineText(description->title);
    row.fieldData = formDescriptionData(*description);
    return row;
  }
  const auto *field = std::get_if<render::FormFieldModel>(&child);
  if (!field) {
    row.type = Separator;
    return row;
  }
  row.type = FormRowType(field->kind.index());
  row.fieldId = formText(field->id);
  row.autoFocus = field->autoFocus;
  row.storeValue = field->storeValue;
  formApplyFieldProps(row, *field);
  if (const auto *dropdown = std::get_if<render::DropdownFieldModel>(&field->kind)) {
    row.dropdownSections = buildDropdownSections(dropdown->items);
    row.dropdownModel = new CompletionModel(this);
    row.dropdownModel->setTitlesLoneSection(true);
    row.dropdownModel->setSections(row.dropdownSections);
  }
  // Only a later in-place update compares event counts: a new row has seen no user change.
  std::optional<QJsonValue> kept;
  if (!field->value && row.storeValue)
    kept = m_stored.value(QStringLiteral("field"), row.fieldId);
  // A dropdown's kept pick counts while its items (when it has any yet) still offer it.
  if (kept && row.dropdownModel && row.dropdownModel->rowCount() > 0 &&
      row.dropdownModel->itemDataById(kept->toString()).isEmpty())
    kept.reset();
  if (field->value)
    row.value = field->value->value;
  else if (kept)
    row.value = *kept;
  else if (field->defaultValue)
    row.value = *field->defaultValue;
  else if (const auto *dropdown = std::get_if<render::DropdownFieldModel>(&field->kind))
    if (const std::optional<std::string> first = firstDropdownValue(dropdown->items))
      row.value = QString::fromStdString(*first);
  return row;
}

void ExtensionFormModel::setFormModel(const render::FormModel &form) {
  FormSavedEdits edits;
  for (const FormRow &row : m_rows)
    if (row.isField() && row.dirty)
      edits.insert(row.fieldId, row.editedValue);

  const int oldCount = int(m_rows.size());
  const int newCount = int(form.items.size());
  if (newCount < oldCount) {
    beginRemoveRows({}, newCount, oldCount - 1);
    for (int i = newCount; i < oldCount; ++i)
      formReleaseDropdown(m_rows[std::size_t(i)]);
    m_rows.erase(m_rows.begin() + newCount, m_rows.end());
    endRemoveRows();
  }

  const int kept = std::min(oldCount, newCount);
  for (int i = 0; i < kept; ++i) {
    const render::FormRow &child = form.items[std::size_t(i)];
    FormRow &row = m_rows[std::size_t(i)];
    const auto [type, id] = formRowIdentity(child);
    if (type == row.type && row.fieldId == QString::fromUtf8(id.data(), qsizetype(id.size()))) {
      formUpdateRow(row, child);
      continue;
    }
    FormRow fresh = buildRow(child);
    formApplySavedEdit(fresh, edits);
    formReleaseDropdown(row);
    row = std::move(fresh);
  }
  if (kept > 0)
    emit dataChanged(index(0), index(kept - 1), {});

  if (newCount > oldCount) {
    beginInsertRows({}, oldCount, newCount - 1);
    m_rows.reserve(std::size_t(newCount));
    for (int i = oldCount; i < newCount; ++i) {
      FormRow fresh = buildRow(form.items[std::size_t(i)]);
      formApplySavedEdit(fresh, edits);
      m_rows.push_back(std::move(fresh));
    }
    endInsertRows();
  }

  // The first focus goes to the first render that has a field: one that came empty or loading
  // before gave the form nothing to focus, and the form's own first-focus rule has run then.
  if (m_autoFocusPending) {
    const auto marked = std::find_if(m_rows.begin(), m_rows.end(), [](const FormRow &row) { return row.autoFocus; });
    const bool hasField = std::ranges::any_of(m_rows, [](const FormRow &row) { return row.isField(); });
    if (hasField) {
      m_autoFocusPending = false;
      if (marked != m_rows.end())
        emit autoFocusRequested(int(marked - m_rows.begin()));
      else if (std::exchange(m_renderedWithoutField, false))
        emit autoFocusRequested(autoFocusRow());
    } else {
      m_renderedWithoutField = true;
    }
  }
}

std::expected<QJsonObject, QString> ExtensionFormModel::collectValues() const {
  if (firstErrorRow() >= 0)
    return std::unexpected(tr("One or more fields have errors"));
  QJsonObject values;
  for (const FormRow &row : m_rows)
    if (row.isField())
      values.insert(row.fieldId, fieldValue(row));
  return values;
}

std::expected<QJsonObject, QString> ExtensionFormModel::submitValues() {
  std::expected<QJsonObject, QString> values = collectValues();
  if (!values) {
    m_submitRefused = true;
    emit submitRefused(firstErrorRow());
    return values;
  }
  m_submitRefused = false;
  for (FormRow &row : m_rows) {
    if (!row.isField())
      continue;
    if (row.storeValue)
      m_stored.keep(QStringLiteral("field"), row.fieldId, values->value(row.fieldId));
    // The extension has what was typed: going back loses none of it.
    row.submitted = values->value(row.fieldId);
  }
  return values;
}

int ExtensionFormModel::firstErrorRow() const {
  const auto found =
      std::find_if(m_rows.begin(), m_rows.end(), [](const FormRow &row) { return row.isField() && !row.error.isEmpty(); });
  return found != m_rows.end() ? int(found - m_rows.begin()) : -1;
}

int ExtensionFormModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant ExtensionFormModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.parent().isValid() || !validIndex(index.row()))
    return {};
  const FormRow &row = m_rows[std::size_t(index.row())];
  switch (role) {
  case TypeRole: {
    static const QString kTypeTexts[] = {
        QStringLiteral("text"),       QStringLiteral("password"),   QStringLiteral("checkbox"),
        QStringLiteral("dropdown"),   QStringLiteral("textarea"),   QStringLiteral("filepicker"),
        QStringLiteral("datepicker"), QStringLiteral("description"), QStringLiteral("separator"),
    };
    return kTypeTexts[row.type];
  }
  case FieldIdRole:
    return row.fieldId;
  case LabelRole:
    return row.label;
  case ErrorRole:
    return row.error;
  case InfoRole:
    return row.info;
  case PlaceholderRole:
    return row.placeholder;
  case ValueRole:
    if (row.type == DatePicker && !row.dirty)
      return shownDate(row.value, includesTime(row)).toVariant();
    return row.current().toVariant();
  case AutoFocusRole:
    return row.autoFocus;
  case FieldDataRole:
    return row.fieldData;
  case DropdownModelRole:
    return QVariant::fromValue(row.dropdownModel);
  case CurrentDropdownItemRole: {
    if (!row.dropdownModel)
      return {};
    const QVariantMap item = row.dropdownModel->itemDataById(row.current().toString());
    return item.isEmpty() ? QVariant() : QVariant(item);
  }
  case HeldRole: {
    // An extension may hand a value of a megabyte; a field lays it out whole on the GUI thread.
    const std::optional<core::HeldText> held = heldValue(row);
    if (!held)
      return {};
    return QVariantMap{{QStringLiteral("shown"), held->shown}, {QStringLiteral("note"), held->note}};
  }
  default:
    return {};
  }
}

int ExtensionFormModel::autoFocusRow() const {
  if (const int refused = m_submitRefused ? firstErrorRow() : -1; refused >= 0)
    return refused;
  const auto marked = std::find_if(m_rows.begin(), m_rows.end(), [](const FormRow &row) { return row.autoFocus; });
  if (marked != m_rows.end())
    return int(marked - m_rows.begin());
  const auto field = std::find_if(m_rows.begin(), m_rows.end(), [](const FormRow &row) { return row.isField(); });
  return field != m_rows.end() ? int(field - m_rows.begin()) : -1;
}

int ExtensionFormModel::nextFocusRow(int index, bool forward) const {
  const int step = forward ? 1 : -1;
  for (int i = index + step; validIndex(i); i += step) {
    const FormRow &row = m_rows[std::size_t(i)];
    if (row.isField() && !heldValue(row))
      return i;
  }
  return -1;
}

bool ExtensionFormModel::singleTextField() const {
  const FormRow *only = nullptr;
  for (const FormRow &row : m_rows) {
    if (!row.isField())
      continue;
    if (only)
      return false;
    only = &row;
  }
  return only && (only->type == Text || only->type == Password) && !heldValue(*only);
}

bool ExtensionFormModel::hasEdits() const {
  return std::ranges::any_of(m_rows, [this](const FormRow &row) {
    return row.isField() && row.dirty && (!row.submitted || *row.submitted != fieldValue(row));
  });
}

QHash<int, QByteArray> ExtensionFormModel::roleNames() const {
  return {{TypeRole, "type"},
          {FieldIdRole, "fieldId"},
          {LabelRole, "label"},
          {ErrorRole, "error"},
          {InfoRole, "info"},
          {PlaceholderRole, "placeholder"},
          {ValueRole, "value"},
          {AutoFocusRole, "autoFocus"},
          {FieldDataRole, "fieldData"},
          {DropdownModelRole, "dropdownModel"},
          {CurrentDropdownItemRole, "currentDropdownItem"},
          {HeldRole, "held"}};
}

void ExtensionFormModel::send(const std::optional<std::string> &handler, const QJsonArray &arguments) {
  if (handler && m_notify)
    m_notify(QString::fromStdString(*handler), arguments);
}

void ExtensionFormModel::setFieldValue(int index, const QVariant &value) {
  if (!validIndex(index))
    return;
  FormRow &row = m_rows[std::size_t(index)];
  if (!row.isField())
    return;
  const QJsonValue before = fieldValue(row);
  const QJsonValue editedBefore = row.editedValue;
  const bool dirtyBefore = row.dirty;
  // A JavaScript object or array may reach us wrapped.
  row.editedValue = QJsonValue::fromVariant(value.metaType() == QMetaType::fromType<QJSValue>()
                                                ? value.value<QJSValue>().toVariant()
                                                : value);
  row.dirty = true;
  const QJsonValue after = fieldValue(row);
  // The value the row holds already is the extension's own new value, told back by the input
  // that takes it: no edit of the person's (leaving the form asks nothing for it), and nothing
  // new to show; telling the view, which is still taking it, would be a binding loop. (A date
  // input tells of what the person typed alone.)
  const bool held = row.type != DatePicker && after == before;
  if (held) {
    row.editedValue = editedBefore;
    row.dirty = dirtyBefore;
  }
  // A date picker tells of a new date, not of every key on the way to it.
  const bool changedValue = row.type != DatePicker || !sameDate(before, after);
  if (changedValue)
    row.eventCount = std::int32_t(std::uint32_t(row.eventCount) + 1);
  if (!held) {
    const QModelIndex changed = this->index(index);
    emit dataChanged(changed, changed, {ValueRole, CurrentDropdownItemRole, HeldRole});
  }
  if (!changedValue)
    return;
  // Copies: the extension may answer before the call returns.
  const std::optional<std::string> handler = m_rows[std::size_t(index)].onChange;
  send(handler, QJsonArray{after, m_rows[std::size_t(index)].eventCount});
}

void ExtensionFormModel::setFilePaths(int index, const QVariantList &paths) {
  if (!validIndex(index) || m_rows[std::size_t(index)].type != FilePicker)
    return;
  FormRow &row = m_rows[std::size_t(index)];
  QJsonArray selection;
  for (const QVariant &path : paths)
    selection.push_back(path.toString());
  if (row.value.isNull() || row.value.isUndefined()) {
    row.editedValue = selection;
    row.dirty = true;
    const QModelIndex changed = this->index(index);
    emit dataChanged(changed, changed, {ValueRole});
  }
  // The runtime spreads the argument list into the handler's arguments: the array goes as one
  // argument, so the handler gets every path, and an empty array when the selection was cleared.
  const std::optional<std::string> handler = row.onChange;
  send(handler, QJsonArray{selection});
}

void ExtensionFormModel::sendCurrentValue(int index, const std::optional<std::string> FormRow::*handler) {
  if (!validIndex(index))
    return;
  const FormRow &row = m_rows[std::size_t(index)];
  const std::optional<std::string> id = row.*handler;
  send(id, QJsonArray{fieldValue(row)});
}

void ExtensionFormModel::fieldFocused(int index) { sendCurrentValue(index, &FormRow::onFocus); }

void ExtensionFormModel::fieldBlurred(int index) { sendCurrentValue(index, &FormRow::onBlur); }

void ExtensionFormModel::dropdownSearchTextChanged(int index, const QString &text) {
  if (!validIndex(index))
    return;
  const QString id = m_rows[std::size_t(index)].fieldData.value(QStringLiteral("onSearchTextChange")).toString();
  if (!id.isEmpty() && m_notify)
    m_notify(id, QJsonArray{text});
}
