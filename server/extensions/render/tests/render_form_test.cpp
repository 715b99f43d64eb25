// Form models: rows, field kinds, the link accessory and the dropdown field's filtering.
#include "server/extensions/render/tests/render_test_support.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>

using namespace render;
using rendertest::rootOf;

namespace {

// Wraps small JSON snippets in a form payload, parses them and checks the FormModel that comes
// out. The tests get their form through formOf when only the children matter, and straight from
// rootOf when the form's own properties are under test as well. Both go through modelOf, which
// records a failure and hands back a default-made model when the root is no form, so a test then
// runs on with an empty form. rowsOf flattens the rows into strings to compare order and kind at
// once, while fieldAt picks one row for a closer look.
FormModel formOf(const std::string &children) {
  return rootOf<FormModel>(std::string(R"({"$t":"form","children":[)") + children + "]}");
}

// "field:<kind index>:<id>", "separator" or "description" per row.
std::vector<std::string> rowsOf(const FormModel &form) {
  std::vector<std::string> rows;
  for (const FormRow &row : form.items) {
    // The kind is written as its variant index, so the expected strings rest on the order of the
    // alternatives: text 0, password 1, checkbox 2, dropdown 3, text area 4, file picker 5, date
    // picker 6. Reordering the variant breaks the comparison even when parsing still works.
    if (const auto *field = std::get_if<FormFieldModel>(&row))
      rows.push_back("field:" + std::to_string(field->kind.index()) + ":" + field->id);
    else if (std::holds_alternative<FormSeparatorModel>(row))
      rows.push_back("separator");
    else
      rows.push_back("description");
  }
  return rows;
}

// The result refers into `form`, so callers keep the form in a named variable for as long as they
// use the field.
const FormFieldModel &fieldAt(const FormModel &form, std::size_t index) {
  // Static because it is returned by reference after a failure: ADD_FAILURE does not end the test,
  // and the caller still reads a field.
  static const FormFieldModel none;
  if (index >= form.items.size() || !std::holds_alternative<FormFieldModel>(form.items[index])) {
    ADD_FAILURE() << "no field at " << index;
    return none;
  }
  return std::get<FormFieldModel>(form.items[index]);
}

TEST(FormModel, RowsInPayloadOrderWithoutTagPickers) {
  const FormModel form = formOf(
      R"({"$t":"text-field","id":"t"},{"$t":"separator"},{"$t":"form-description","title":"T","text":"D"},)"
      R"({"$t":"checkbox-field","id":"c"},{"$t":"tag-picker-field","id":"tags","children":[{"$t":"tag-picker-item"}]},)"
      R"({"$t":"password-field","id":"p"},{"$t":"dropdown-field","id":"d"},{"$t":"text-area-field","id":"a"},)"
      R"({"$t":"file-picker-field","id":"f"},{"$t":"date-picker-field","id":"w"},{"$t":"action-panel","title":"P"})");
  // Eleven children give nine rows: the tag picker is dropped together with its item, and the
  // action panel moves to form.actions.
  EXPECT_EQ(rowsOf(form), (std::vector<std::string>{"field:0:t", "separator", "description", "field:2:c", "field:1:p",
                                                    "field:3:d", "field:4:a", "field:5:f", "field:6:w"}));
  const auto &description = std::get<FormDescriptionModel>(form.items[2]);
  EXPECT_EQ(description.title, "T");
  EXPECT_EQ(description.text, "D");
  ASSERT_TRUE(form.actions);
  EXPECT_EQ(form.actions->title, "P");
}

TEST(FormModel, TheLastLinkAccessoryWins) {
  // Without an accessory child the optional stays empty; with two, the later one replaces the
  // earlier instead of being added to it.
  EXPECT_FALSE(formOf(R"({"$t":"text-field","id":"t"})").searchBarAccessory);
  const FormModel form = formOf(R"({"$t":"link-accessory","text":"one","target":"https://a"},)"
                                R"({"$t":"link-accessory","text":"two","target":"https://b"})");
  ASSERT_TRUE(form.searchBarAccessory);
  const auto &link = std::get<LinkAccessoryModel>(*form.searchBarAccessory);
  EXPECT_EQ(link.text, "two");
  EXPECT_EQ(link.target, "https://b");
}

TEST(FormModel, CommonFieldPart) {
  const FormModel form = rootOf<FormModel>(
      R"({"$t":"form","isLoading":true,"enableDrafts":true,"navigationTitle":"N","children":[)"
      R"({"$t":"text-field","id":"name","autoFocus":true,"defaultValue":{"b":[1,"x",null],"a":true},"error":"E",)"
      R"("info":"I","onBlur":"b","onChange":"c","onFocus":"f","title":"T","value":{"value":"Ann","eventCount":4},)"
      R"("storeValue":false,"placeholder":"P"},)"
      R"({"$t":"password-field","id":"secret","value":"plain"},{"$t":"checkbox-field","id":"c","label":"L"}]})");
  EXPECT_TRUE(form.isLoading);
  EXPECT_TRUE(form.enableDrafts);
  EXPECT_EQ(form.navigationTitle, "N");

  const FormFieldModel &text = fieldAt(form, 0);
  EXPECT_EQ(text.id, "name");
  EXPECT_TRUE(text.autoFocus);
  ASSERT_TRUE(text.defaultValue);
  // The default is kept as the JSON it was, nested array and null included. Objects compare by
  // key, so "b" coming before "a" in the payload makes no difference.
  EXPECT_EQ(*text.defaultValue,
            QJsonValue(QJsonObject{{"a", true}, {"b", QJsonArray{1.0, QStringLiteral("x"), QJsonValue::Null}}}));
  EXPECT_EQ(text.error, "E");
  EXPECT_EQ(text.info, "I");
  EXPECT_EQ(text.onBlur, "b");
  EXPECT_EQ(text.onChange, "c");
  EXPECT_EQ(text.onFocus, "f");
  EXPECT_EQ(text.title, "T");
  ASSERT_TRUE(text.value);
  EXPECT_EQ(text.value->value, QJsonValue(QStringLiteral("Ann")));
  // An object holding "value" and "eventCount" is taken apart: the field's value is "Ann" and not
  // the whole object.
  EXPECT_EQ(text.value->eventCount, 4);
  EXPECT_FALSE(text.storeValue);
  EXPECT_EQ(std::get<TextFieldModel>(text.kind).placeholder, "P");

  // A bare value carries no event count.
  const FormFieldModel &password = fieldAt(form, 1);
  ASSERT_TRUE(password.value);
  EXPECT_EQ(password.value->value, QJsonValue(QStringLiteral("plain")));
  EXPECT_EQ(password.value->eventCount, -1);
  EXPECT_FALSE(password.defaultValue);
  // A field stores its value unless told otherwise, which is why the text field above sends an
  // explicit false.
  EXPECT_TRUE(password.storeValue);
  EXPECT_EQ(std::get<CheckboxFieldModel>(fieldAt(form, 2).kind).label, "L");
}

TEST(FormModel, KindParts) {
  struct Case {
    const char *props;
    bool filtering;
  };
  // An explicit "filtering" decides. Without it the dropdown filters itself only when there is no
  // search handler, so a handler alone turns filtering off.
  const Case cases[] = {
      {"", true},
      {R"(,"onSearchTextChange":"h")", false},
      {R"(,"onSearchTextChange":"h","filtering":true)", true},
      {R"(,"filtering":false)", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.props);
    const FormModel form = formOf(std::string(R"({"$t":"dropdown-field","id":"d")") + c.props + "}");
    EXPECT_EQ(std::get<DropdownFieldModel>(fieldAt(form, 0).kind).filtering, c.filtering);
  }

  const FormModel form = formOf(
      R"({"$t":"dropdown-field","id":"d","placeholder":"P","tooltip":"T","isLoading":true,"throttle":true,"children":[)"
      R"({"$t":"dropdown-item","title":"A","value":"a"},{"$t":"dropdown-section","title":"S","children":[)"
      R"({"$t":"dropdown-item","title":"B","value":"b"}]}]},)"
      R"({"$t":"file-picker-field","id":"f","allowMultipleSelection":true,"canChooseFiles":false},)"
      R"({"$t":"date-picker-field","id":"w","min":"2024-01-01","type":"date"})");
  const auto &dropdown = std::get<DropdownFieldModel>(fieldAt(form, 0).kind);
  EXPECT_EQ(dropdown.placeholder, "P");
  EXPECT_EQ(dropdown.tooltip, "T");
  EXPECT_TRUE(dropdown.isLoading);
  EXPECT_TRUE(dropdown.throttle);
  // Items and sections share one list in payload order, whereas a section holds plain items and
  // needs no variant access.
  ASSERT_EQ(dropdown.items.size(), 2u);
  EXPECT_EQ(std::get<DropdownItemModel>(dropdown.items[0]).value, "a");
  EXPECT_EQ(std::get<DropdownSectionModel>(dropdown.items[1]).items.at(0).value, "b");

  const auto &files = std::get<FilePickerFieldModel>(fieldAt(form, 1).kind);
  EXPECT_TRUE(files.allowMultipleSelection);
  // Directories and hidden files are not in the payload and come out false; canChooseFiles is sent
  // as false, so that check shows a given value being read.
  EXPECT_FALSE(files.canChooseDirectories);
  EXPECT_FALSE(files.canChooseFiles);
  EXPECT_FALSE(files.showHiddenFiles);

  const auto &date = std::get<DatePickerFieldModel>(fieldAt(form, 2).kind);
  EXPECT_EQ(date.min, "2024-01-01");
  EXPECT_FALSE(date.max);
  EXPECT_EQ(date.type, "date");
}

} // namespace
