// The extension form model: how renders reconcile with the rows and the user's edits, what the
// form view's calls send to the extension, the submitted values, and what each row offers the view.
// Forms come from render payloads read by the real reader; every model runs under the item model
// tester.
#include "server/core/local_storage_service.h"
#include "server/extensions/views/extension_form_model.h"
#include "server/extensions/views/tests/views_test_support.h"
#include "server/views/completion_model.h"
#include "tests/support/scoped_state.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace viewstest;

// Named, so that the helpers never meet the other test files' in a unity unit.
namespace formtest {
namespace {

using Strings = std::vector<std::string>;

// The form of a one-view payload whose root is a form with these children (JSON, comma-separated).
render::FormModel parseForm(std::string_view children) {
  // The children go in verbatim, so they have to be valid JSON already. An empty string gives an
  // empty children array, which is a form without rows.
  const std::string payload =
      std::string(R"({"views":[{"dirty":true,"root":{"$t":"form","children":[)") + std::string(children) + "]}}]}";
  // QByteArrayView does not own its bytes. The payload is a named string so that they stay valid
  // throughout the parse.
  const render::ParsedRenderData data =
      render::parseRenderPayload(QByteArrayView(payload.data(), qsizetype(payload.size())));
  if (data.views.size() != 1 || !std::holds_alternative<render::FormModel>(data.views[0].model)) {
    // A function that returns a value can't use the ASSERT macros, so the failure is recorded and
    // an empty form is returned. The test goes on and is reported as failed.
    ADD_FAILURE() << "no form in " << payload;
    return {};
  }
  return std::get<render::FormModel>(data.views[0].model);
}

// QJsonDocument holds an array or an object at its top, so the value is wrapped in an array and
// the two brackets are cut off again: ["typed"] becomes "typed".
std::string json(const QJsonValue &value) {
  const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2).toStdString();
}

// A variant without a value comes out as null, which is how a field that holds nothing appears in
// the expected rows.
std::string json(const QVariant &value) { return json(QJsonValue::fromVariant(value)); }

// An empty list prints as []. In a dataChanged signal that means that any role may have changed,
// so the view reads the whole row again.
std::string roles(const QList<int> &list) {
  std::string text = "[";
  for (qsizetype i = 0; i < list.size(); ++i)
    text += (i ? "," : "") + std::to_string(list[i]);
  return text + "]";
}

// The model under the item model tester, with its signals written down.
struct Form {
  // Members are initialised in the order they are declared: the model needs the sender of
  // handlers, and the tester needs the model. With the Fatal mode a signal or index that breaks
  // the item model's rules ends the test program instead of adding a failure.
  Form() : model(handlers.sender()), tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal) {
    // Both ends of the range are included, so "removed 1-2" stands for two rows. The signals share
    // one log, which lets a test check their order as well as their content.
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int first, int last) {
      log.push_back("removed " + std::to_string(first) + "-" + std::to_string(last));
    });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int first, int last) {
      log.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last));
    });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex &first, const QModelIndex &last, const QList<int> &changed) {
                       log.push_back("changed " + std::to_string(first.row()) + "-" + std::to_string(last.row()) +
                                     " " + roles(changed));
                     });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { log.push_back("reset"); });
    QObject::connect(&model, &ExtensionFormModel::autoFocusRequested,
                     [this](int index) { log.push_back("autofocus " + std::to_string(index)); });
  }

  // Goes through the payload reader on each call, so a second render brings a newly parsed model
  // and shares nothing with the first.
  void render(std::string_view children) { model.setFormModel(parseForm(children)); }

  QVariant at(int row, int role) const { return model.data(model.index(row), role); }

  // "type:id=value", " dirty" added while the user's edit is the current value.
  Strings rows() const {
    Strings result;
    for (int i = 0; i < model.rowCount(); ++i) {
      // The flag is taken from the row itself. The type, id and value beside it come through
      // data(), as a view would read them.
      const bool dirty = model.rows()[std::size_t(i)].dirty;
      result.push_back(at(i, ExtensionFormModel::TypeRole).toString().toStdString() + ":" +
                       at(i, ExtensionFormModel::FieldIdRole).toString().toStdString() + "=" +
                       json(at(i, ExtensionFormModel::ValueRole)) + (dirty ? " dirty" : ""));
    }
    return result;
  }

  // Hands over the entries and leaves the log empty, so each check covers what happened since the
  // one before.
  Strings takeLog() { return std::exchange(log, {}); }
  Strings takeSent() { return std::exchange(handlers.sent, {}); }

  SentHandlers handlers;
  ExtensionFormModel model;
  QAbstractItemModelTester tester;
  Strings log;
};

// deleteLater waits for an event loop, and these tests run none. This delivers the pending
// deletions at once.
void releaseDeleted() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Local time nine hours east of UTC while it lives, where a local day and its UTC day differ.
struct EastOfUtc {
  // The member below has its initialiser run before this body, so TZ is already set when tzset
  // reads it.
  EastOfUtc() { tzset(); }
  // Members are destroyed after the destructor's body. The variable is therefore given up by hand
  // first; otherwise tzset would read the nine hour offset again and leave it to the tests that
  // follow.
  ~EastOfUtc() {
    zone.reset();
    tzset();
  }
  // The sign in a POSIX TZ value is the reverse of the usual one: -9 means nine hours ahead of
  // UTC.
  std::unique_ptr<testsupport::ScopedVariable> zone =
      std::make_unique<testsupport::ScopedVariable>("TZ", QStringLiteral("JST-9"));
};

// Field children of a payload.
std::string text(std::string_view id, std::string_view more = {}) {
  // The extra properties are pasted in behind the id, so they must start with a comma. Nothing is
  // escaped, so quotes in an id would break the payload. The helpers below work the same way.
  return R"({"$t":"text-field","id":")" + std::string(id) + "\"" + std::string(more) + "}";
}
std::string checkbox(std::string_view id, std::string_view more = {}) {
  return R"({"$t":"checkbox-field","id":")" + std::string(id) + "\"" + std::string(more) + "}";
}
std::string filePicker(std::string_view id, std::string_view more = {}) {
  return R"({"$t":"file-picker-field","id":")" + std::string(id) + "\"" + std::string(more) + "}";
}
// The items go into the children array, separated by commas as join makes them. Left out, they
// give a dropdown with nothing to choose.
std::string dropdown(std::string_view id, std::string_view more = {}, std::string_view items = {}) {
  return R"({"$t":"dropdown-field","id":")" + std::string(id) + "\"" + std::string(more) + R"(,"children":[)" +
         std::string(items) + "]}";
}
std::string datePicker(std::string_view id, std::string_view more = {}) {
  return R"({"$t":"date-picker-field","id":")" + std::string(id) + "\"" + std::string(more) + "}";
}
std::string item(std::string_view title, std::string_view value) {
  return R"({"$t":"dropdown-item","title":")" + std::string(title) + R"(","value":")" + std::string(value) + "\"}";
}
// The comma is left out as long as nothing has been joined, so the list neither starts nor ends
// with one. It serves for a form's children as well as for a dropdown's items.
std::string join(std::initializer_list<std::string> children) {
  std::string joined;
  for (const std::string &child : children)
    joined += (joined.empty() ? "" : ",") + child;
  return joined;
}
const std::string kSeparator = R"({"$t":"separator"})";
std::string description(std::string_view textValue) {
  return R"({"$t":"form-description","text":")" + std::string(textValue) + "\"}";
}

using Edit = std::function<void(ExtensionFormModel &)>;

// The edit is kept in a table and applied later, so it holds copies of the index and the value. It
// takes the same path as input from the view.
Edit setValue(int index, QVariant value) {
  return [index, value](ExtensionFormModel &model) { model.setFieldValue(index, value); };
}

// The extension renders the form anew, as it does after each change it hears of.
Edit rendered(std::string children) {
  return [children = std::move(children)](ExtensionFormModel &model) { model.setFormModel(parseForm(children)); };
}

// Rows are matched by position, edits by field id. Rows beyond the new length are removed first,
// the remaining ones are reported in a single dataChanged, and new rows are inserted last.
TEST(ExtensionFormReconcile, RowsKeptRebuiltRemovedAndAppended) {
  struct Case {
    const char *name;
    std::string first;
    std::vector<Edit> edits;
    std::string second;
    Strings rows;
    Strings log;
  };
  // For example, going from rows a, b to b, c, a keeps two rows, reported as "changed 0-1", and
  // inserts the third as "inserted 2-2". The edit made at row 0 belongs to id a, so it turns up at
  // row 2 and leaves b at null. An edit is carried over unconverted, so a checkbox can end up
  // holding "x".
  const Case cases[] = {
      {"swapped kinds rebuild both rows; the edit follows its id",
       join({text("a"), checkbox("b")}),
       {setValue(0, "typed")},
       join({checkbox("b"), text("a")}),
       {"checkbox:b=null", R"(text:a="typed" dirty)"},
       {"changed 0-1 []"}},
      {"three rows become one", join({text("a"), dropdown("x"), dropdown("y")}), {}, text("a"), {"text:a=null"},
       {"removed 1-2", "changed 0-0 []"}},
      {"one row becomes three", text("a"), {setValue(0, "kept")}, join({text("a"), checkbox("b"), kSeparator}),
       {R"(text:a="kept" dirty)", "checkbox:b=null", "separator:=null"}, {"changed 0-0 []", "inserted 1-2"}},
      {"the edit of a removed row reaches the row that now has its id",
       join({text("a"), text("b")}),
       {setValue(1, "mine")},
       text("b"),
       {R"(text:b="mine" dirty)"},
       {"removed 1-1", "changed 0-0 []"}},
      {"an appended row takes the saved edit of its id", join({text("a"), text("b")}), {setValue(0, "mine")},
       join({text("b"), text("c"), text("a")}), {"text:b=null", "text:c=null", R"(text:a="mine" dirty)"},
       {"changed 0-1 []", "inserted 2-2"}},
      {"the same id under another kind is rebuilt with the edit", text("a"), {setValue(0, "x")}, checkbox("a"),
       {R"(checkbox:a="x" dirty)"}, {"changed 0-0 []"}},
      {"descriptions and separators are kept in place", join({description("one"), kSeparator}), {},
       join({description("two"), kSeparator}), {"description:=null", "separator:=null"}, {"changed 0-1 []"}},
      {"a form emptied: no row kept, no dataChanged", text("a"), {}, "", {}, {"removed 0-0"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Form form;
    form.render(c.first);
    for (const Edit &edit : c.edits)
      edit(form.model);
    // Drops the signals of the first render and of the edits, so the log below is that of the
    // second render alone.
    form.takeLog();
    form.render(c.second);
    EXPECT_EQ(form.rows(), c.rows);
    EXPECT_EQ(form.takeLog(), c.log);
  }
}

TEST(ExtensionFormReconcile, InPlaceUpdateReplacesPropsAndClearsAbsentHandlers) {
  Form form;
  // The first render sets many properties so that the second can leave them out. The absent ones
  // must end up empty, not keep their old text.
  form.render(text("a", R"(,"title":"Old","error":"bad","info":"i","onChange":"h1","onFocus":"f1","autoFocus":true)"));
  form.model.setFieldValue(0, "x");
  // The count is raised before the change is sent, so the first edit carries 1.
  EXPECT_EQ(form.takeSent(), Strings{R"(h1 ["x",1])"});
  form.takeLog();

  form.render(text("a", R"(,"title":"New","placeholder":"p","autoFocus":false,"storeValue":false)"));
  EXPECT_EQ(form.takeLog(), Strings{"changed 0-0 []"});
  EXPECT_EQ(form.at(0, ExtensionFormModel::LabelRole), "New");
  EXPECT_EQ(form.at(0, ExtensionFormModel::ErrorRole), "");
  EXPECT_EQ(form.at(0, ExtensionFormModel::InfoRole), "");
  EXPECT_EQ(form.at(0, ExtensionFormModel::PlaceholderRole), "p");
  // Kept from the first build.
  EXPECT_EQ(form.at(0, ExtensionFormModel::AutoFocusRole), true);
  // The first payload did not mention storeValue and the row was built with true. The false in the
  // second does not reach a row that is updated in place.
  EXPECT_TRUE(form.model.rows()[0].storeValue);
  // The edit and its count survive; the removed handlers are gone.
  form.model.setFieldValue(0, "xy");
  form.model.fieldFocused(0);
  EXPECT_EQ(form.takeSent(), Strings{});
  // An edit is counted even when no handler is there to hear of it: "x" made it 1 and "xy" made it
  // 2.
  EXPECT_EQ(form.model.rows()[0].eventCount, 2);

  // A rebuilt row starts counting afresh.
  form.render(join({checkbox("c"), text("a", R"(,"onChange":"h2")")}));
  // Row 0 turned from a text field into a checkbox, and field a came in as a new row 1. Its count
  // starts from zero again, so this change is sent as 1 and not as 3.
  form.model.setFieldValue(1, "xyz");
  EXPECT_EQ(form.takeSent(), Strings{R"(h2 ["xyz",1])"});
}

// The form model is the parent of the completion models, so without an explicit release they would
// pile up until the form itself goes. The test covers both ways a dropdown can disappear: its row
// is rebuilt as another kind, or its row is removed.
TEST(ExtensionFormReconcile, CompletionModelsAreReleasedWithTheirRows) {
  Form form;
  form.render(join({dropdown("x", "", item("A", "a")), text("t"), dropdown("y", "", item("B", "b"))}));
  // A QPointer turns null when its object is deleted, so the deletion can be checked without
  // touching freed memory.
  const QPointer<CompletionModel> first = form.model.rows()[0].dropdownModel;
  const QPointer<CompletionModel> third = form.model.rows()[2].dropdownModel;
  ASSERT_TRUE(first && third);
  EXPECT_EQ(first->parent(), &form.model);
  // A row that is no dropdown answers with a null pointer.
  EXPECT_EQ(form.at(1, ExtensionFormModel::DropdownModelRole).value<CompletionModel *>(), nullptr);

  // Row 0 is rebuilt as a text field, rows 1-2 go.
  form.render(text("t"));
  releaseDeleted();
  EXPECT_FALSE(first);
  EXPECT_FALSE(third);
  EXPECT_EQ(form.model.rows()[0].dropdownModel, nullptr);
}

// A reset throws away the filter the user has typed, so a render that brings the same items again
// must leave the completion model alone.
TEST(ExtensionFormReconcile, DropdownSectionsResetOnlyWhenTheyChange) {
  struct Case {
    const char *name;
    std::string items;
    int resets;
    int shownRows; // the filter "zz" survives only an untouched model; a titled section has a header
  };
  const std::string items = join({item("Apple", "a"), item("Banana", "b")});
  // After a reset the filter is gone and the rows are counted in full: two items give 2, three
  // give 3, and two items under a titled section give 3 because the header is a row too.
  const Case cases[] = {
      {"identical items", items, 0, 0},
      {"a changed title", join({item("Apple", "a"), item("Cherry", "b")}), 1, 2},
      {"one item more", join({items, item("Cherry", "c")}), 1, 3},
      {"the same items in a section", R"({"$t":"dropdown-section","title":"Fruit","children":[)" + items + "]}", 1, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Form form;
    form.render(dropdown("d", "", items));
    CompletionModel *completions = form.model.rows()[0].dropdownModel;
    completions->setFilter("zz");
    ASSERT_EQ(completions->rowCount(), 0);
    int resets = 0;
    // Connected after the first render and after the filter was set, so the resets those may cause
    // are not counted.
    QObject::connect(completions, &QAbstractItemModel::modelReset, [&resets] { ++resets; });

    // The placeholder is new in this render, so the row itself does change in each case. Only a
    // difference in the items may reset the completions, and the model object has to stay the same
    // one.
    form.render(dropdown("d", R"(,"placeholder":"Pick")", c.items));
    EXPECT_EQ(form.model.rows()[0].dropdownModel, completions);
    EXPECT_EQ(resets, c.resets);
    EXPECT_EQ(completions->rowCount(), c.shownRows);
  }
}

// An extension's value may answer an older state than the one on screen. The eventCount sent along
// with it tells which change it answers; a bare value carries no count and is taken as it is when
// the row is updated in place.
TEST(ExtensionFormValueEcho, ExtensionValuesAgainstTheUsersEdits) {
  struct Case {
    const char *name;
    std::string first;
    std::vector<Edit> edits;
    std::string second;
    int row;
    std::string value;
    bool dirty;
  };
  // Three edits bring the row's count to 3, the number that the eventCount values 2, 3 and 5 below
  // are measured against.
  const std::vector<Edit> threeEdits = {setValue(0, "e1"), setValue(0, "e2"), setValue(0, "e3")};
  const std::string controlled = text("a", R"(,"value":{"value":"x","eventCount":0})");
  // With the count at 3, an echo of 2 is out of date and "e3" stays dirty, while 3 and 5 replace
  // it with "x" and clear the flag. A null that is written out counts as a value; a property that
  // is left out does not, so the edit stays. In the last case the second render has neither value
  // nor default, and the row still holds "v".
  const Case cases[] = {
      {"a count below the user's keeps the edit", controlled, threeEdits,
       text("a", R"(,"value":{"value":"x","eventCount":2})"), 0, R"("e3")", true},
      {"the same count takes the extension's value", controlled, threeEdits,
       text("a", R"(,"value":{"value":"x","eventCount":3})"), 0, R"("x")", false},
      {"a higher count takes it too", controlled, threeEdits, text("a", R"(,"value":{"value":"x","eventCount":5})"),
       0, R"("x")", false},
      {"a bare value wins over a toggle in place", checkbox("b", R"(,"value":true)"), {setValue(0, false)},
       checkbox("b", R"(,"value":true)"), 0, "true", false},
      {"a present null is a bare value too", text("a", R"(,"value":"v")"), {setValue(0, "e")},
       text("a", R"(,"value":null)"), 0, "null", false},
      {"a rebuilt row keeps the saved edit over a bare value", join({checkbox("b", R"(,"value":true)"), text("c")}),
       {setValue(0, false)}, join({text("c"), checkbox("b", R"(,"value":true)")}), 1, "false", true},
      {"without a value the edit stays", text("a", R"(,"defaultValue":"d")"), {setValue(0, "e")},
       text("a", R"(,"defaultValue":"d2")"), 0, R"("e")", true},
      {"a default applies only when the row is built", text("a", R"(,"defaultValue":"d")"), {},
       text("a", R"(,"defaultValue":"d2")"), 0, R"("d")", false},
      {"a value wins over the default", text("a", R"(,"defaultValue":"d","value":"v")"), {}, text("a"), 0, R"("v")",
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Form form;
    form.render(c.first);
    for (const Edit &edit : c.edits)
      edit(form.model);
    form.render(c.second);
    EXPECT_EQ(json(form.at(c.row, ExtensionFormModel::ValueRole)), c.value);
    // The flag has to go together with the edit. If it stayed set, the extension's value would be
    // treated as something the user typed.
    EXPECT_EQ(form.model.rows()[std::size_t(c.row)].dirty, c.dirty);
  }
}

// Each case renders a form, makes the calls a view would make, and compares three things: the
// messages to the extension, the model's signals and the rows afterwards.
TEST(ExtensionFormNotify, WhatTheViewsCallsSend) {
  struct Case {
    const char *name;
    std::string children;
    Edit calls;
    Strings sent;
    Strings log;
    Strings rows;
  };
  // Text and checkbox changes carry the value and the count; file paths carry one array and no
  // count; focus and blur carry the value alone. A value equal to the one the row holds is sent
  // and counted, but raises no signal and does not make the row dirty, so the edit after it goes
  // out as 2.
  const Case cases[] = {
      {"a change sends the value and the count after the increment", text("a", R"(,"onChange":"h")"),
       [](ExtensionFormModel &m) {
         m.setFieldValue(0, "a");
         m.setFieldValue(0, "ab");
       },
       {R"(h ["a",1])", R"(h ["ab",2])"}, {"changed 0-0 [263,267,268]", "changed 0-0 [263,267,268]"},
       {R"(text:a="ab" dirty)"}},
      // The extension's own new value, as the input takes it and tells it back.
      {"the value the row holds is told and counted, and is no edit", text("a", R"(,"onChange":"h","value":"v")"),
       setValue(0, "v"), {R"(h ["v",1])"}, {}, {R"(text:a="v")"}},
      {"then an edit is one", text("a", R"(,"onChange":"h","value":"v")"),
       [](ExtensionFormModel &m) {
         m.setFieldValue(0, "v");
         m.setFieldValue(0, "w");
       },
       {R"(h ["v",1])", R"(h ["w",2])"}, {"changed 0-0 [263,267,268]"}, {R"(text:a="w" dirty)"}},
      {"a checkbox sends a bool", checkbox("c", R"(,"onChange":"h")"), setValue(0, true), {"h [true,1]"},
       {"changed 0-0 [263,267,268]"}, {"checkbox:c=true dirty"}},
      {"file paths go as one argument", filePicker("f", R"(,"onChange":"h")"),
       [](ExtensionFormModel &m) { m.setFilePaths(0, {"/a", "/b"}); }, {R"(h [["/a","/b"]])"}, {"changed 0-0 [263]"},
       {R"(filepicker:f=["/a","/b"] dirty)"}},
      {"an emptied selection sends an empty array", filePicker("f", R"(,"onChange":"h")"),
       [](ExtensionFormModel &m) {
         m.setFilePaths(0, {"/a"});
         // An emptied selection is still one argument, an empty list, so the message reads [[]]
         // and not [].
         m.setFilePaths(0, {});
       },
       {R"(h [["/a"]])", "h [[]]"}, {"changed 0-0 [263]", "changed 0-0 [263]"}, {"filepicker:f=[] dirty"}},
      {"a selection the extension supplies stays as shown", filePicker("f", R"(,"onChange":"h","value":["/x"])"),
       [](ExtensionFormModel &m) { m.setFilePaths(0, {"/a"}); }, {R"(h [["/a"]])"}, {}, {R"(filepicker:f=["/x"])"}},
      {"focus and blur send the current value", text("a", R"(,"value":"v","onFocus":"f","onBlur":"b")"),
       [](ExtensionFormModel &m) {
         // Focus goes out with "v" and blur with "w", so the value is read at the moment of the
         // call. The edit between them sends nothing, as the field has no onChange.
         m.fieldFocused(0);
         m.setFieldValue(0, "w");
         m.fieldBlurred(0);
       },
       {R"(f ["v"])", R"(b ["w"])"}, {"changed 0-0 [263,267,268]"}, {R"(text:a="w" dirty)"}},
      {"dropdown search text with the handler", dropdown("d", R"(,"onSearchTextChange":"s")"),
       [](ExtensionFormModel &m) {
         // The same text twice is sent twice: the model does not compare a dropdown's search text
         // with the previous one.
         m.dropdownSearchTextChanged(0, "te");
         m.dropdownSearchTextChanged(0, "te");
       },
       {R"(s ["te"])", R"(s ["te"])"}, {}, {"dropdown:d=null"}},
      {"dropdown search text without a handler", dropdown("d"),
       [](ExtensionFormModel &m) { m.dropdownSearchTextChanged(0, "te"); }, {}, {}, {"dropdown:d=null"}},
      {"no handler: the value still changes", text("a"), setValue(0, "x"), {}, {"changed 0-0 [263,267,268]"},
       {R"(text:a="x" dirty)"}},
      {"descriptions and separators take no value", join({description("d"), kSeparator}),
       [](ExtensionFormModel &m) {
         m.setFieldValue(0, "x");
         m.setFieldValue(1, "x");
       },
       {}, {}, {"description:=null", "separator:=null"}},
      {"file paths only for file pickers", text("a", R"(,"onChange":"h")"),
       [](ExtensionFormModel &m) { m.setFilePaths(0, {"/a"}); }, {}, {}, {"text:a=null"}},
      {"indexes outside the rows",
       join({text("a", R"(,"onChange":"h","onFocus":"f","onBlur":"b")"),
             dropdown("d", R"(,"onSearchTextChange":"s")")}),
       [](ExtensionFormModel &m) {
         // The form has two rows, so -1 and 2 are the nearest indexes outside it on either side.
         // Each of the five calls has to return without a message, a signal or a change.
         for (int index : {-1, 2}) {
           m.setFieldValue(index, "x");
           m.setFilePaths(index, {"/a"});
           m.fieldFocused(index);
           m.fieldBlurred(index);
           m.dropdownSearchTextChanged(index, "x");
         }
       },
       {}, {}, {"text:a=null", "dropdown:d=null"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Form form;
    form.render(c.children);
    // Rendering inserts rows and may ask for focus. Those entries are dropped so that the log
    // holds what the calls caused.
    form.takeLog();
    c.calls(form.model);
    EXPECT_EQ(form.takeSent(), c.sent);
    EXPECT_EQ(form.takeLog(), c.log);
    EXPECT_EQ(form.rows(), c.rows);
  }
}

TEST(ExtensionFormNotify, FilePathsLeaveTheEventCount) {
  Form form;
  form.render(filePicker("f", R"(,"onChange":"h")"));
  form.model.setFilePaths(0, {"/a"});
  // File paths are sent without a count, so an extension has none to answer with. The row's count
  // must therefore stay at 0.
  EXPECT_EQ(form.model.rows()[0].eventCount, 0);
  // So a bare value the extension renders afterwards replaces the selection.
  form.render(filePicker("f", R"(,"onChange":"h","value":["/b"])"));
  EXPECT_EQ(form.rows(), Strings{R"(filepicker:f=["/b"])"});
}

// One field with a non-empty error refuses the whole submit, whether or not the field is marked
// for storing. Otherwise every field with an id appears in the result, also when it holds nothing.
TEST(ExtensionFormCollect, SubmittedValues) {
  struct Case {
    const char *name;
    std::string children;
    std::vector<Edit> edits;
    std::string values; // compact JSON, or the error text
  };
  // The object's keys are sorted, so the expected text is alphabetical and not in row order.
  // Without a value, the text kinds send "", a checkbox false, a file picker [], and a date picker
  // or a dropdown without items null. The typed day 2024-05-06 starts at 15:00 UTC on May 5. The
  // unfinished text "2024-05-0" sends null even though the extension had supplied a full date.
  const Case cases[] = {
      {"a field not kept for the next launch is submitted all the same",
       join({text("a", R"(,"value":"1")"), text("b", R"(,"storeValue":false,"value":"2")")}),
       {},
       R"({"a":"1","b":"2"})"},
      {"and its error refuses", join({text("a"), text("b", R"(,"storeValue":false,"error":"bad")")}), {},
       "One or more fields have errors"},
      {"an error elsewhere refuses", join({text("a", R"(,"value":"1")"), checkbox("b", R"(,"error":"Required")")}),
       {},
       "One or more fields have errors"},
      {"an empty error does not", text("a", R"(,"error":"")"), {}, R"({"a":""})"},
      {"fields that hold nothing send their kind's empty value; descriptions and separators nothing",
       join({text("a"), description("d"), kSeparator, checkbox("b"), R"({"$t":"password-field","id":"p","value":null})",
             R"({"$t":"text-area-field","id":"t"})", filePicker("f"), datePicker("dt"), dropdown("dd")}),
       {},
       R"({"a":"","b":false,"dd":null,"dt":null,"f":[],"p":"","t":""})"},
      {"a repeated id keeps the later row", join({text("a", R"(,"value":"first")"), text("a", R"(,"value":"second")")}),
       {},
       R"({"a":"second"})"},
      {"each kind's value form",
       join({text("t"), checkbox("c"), dropdown("d", "", item("Two", "v2")), filePicker("f"),
             R"({"$t":"date-picker-field","id":"dt"})", text("x", R"(,"value":{"k":[1,2]})")}),
       {setValue(0, "typed"), setValue(1, true), setValue(2, "v2"),
        [](ExtensionFormModel &m) { m.setFilePaths(3, {"/a", "/b"}); }, setValue(4, "2024-05-06")},
       R"({"c":true,"d":"v2","dt":"2024-05-05T15:00:00.000Z","f":["/a","/b"],"t":"typed","x":{"k":[1,2]}})"},
      {"a date not yet typed whole is none", R"({"$t":"date-picker-field","id":"dt","value":"2024-05-06T01:00:00.000Z"})",
       {setValue(0, "2024-05-0")}, R"({"dt":null})"},
  };
  // A day in Tokyo starts the day before in UTC.
  const EastOfUtc tokyo;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Form form;
    form.render(c.children);
    for (const Edit &edit : c.edits)
      edit(form.model);
    const auto values = form.model.collectValues();
    // Values and the error text go into one string, so a table entry can expect either of them. A
    // refusal where values were expected then shows its reason in the failure.
    const std::string got = values ? QJsonDocument(*values).toJson(QJsonDocument::Compact).toStdString()
                                   : values.error().toStdString();
    EXPECT_EQ(got, c.values);
  }
}

// Each kind is rendered alone in its simplest form or with its options set, which shows both the
// defaults and how the payload's names turn into those the view reads.
TEST(ExtensionFormRows, TypeFieldDataAndPlaceholderPerKind) {
  struct Case {
    std::string child;
    std::string type;
    std::string fieldData;
    std::string placeholder;
    std::string label = "";
  };
  // A dropdown filters locally unless the extension handles the search text: with neither property
  // filtering is true, with onSearchTextChange alone it is false, and a filtering value that is
  // written out wins. The time is included for the type "dateTime" and not for "date" or for no
  // type. Properties such as min, max and tooltip are left out when the payload lacks them. A
  // checkbox's label is part of its field data, while a text field's title is the row's label.
  const Case cases[] = {
      {text("a", R"(,"placeholder":"p","title":"Name")"), "text", "{}", "p", "Name"},
      {R"({"$t":"password-field","id":"a","placeholder":"p"})", "password", "{}", "p"},
      {R"({"$t":"text-area-field","id":"a","placeholder":"p"})", "textarea", "{}", "p"},
      {checkbox("a", R"(,"label":"Agree")"), "checkbox", R"({"label":"Agree"})", ""},
      {checkbox("a"), "checkbox", "{}", ""},
      {dropdown("a", R"(,"onSearchTextChange":"s","placeholder":"Pick","tooltip":"tip","isLoading":true)"), "dropdown",
       R"({"filtering":false,"hasRemoteSearch":true,"isLoading":true,"onSearchTextChange":"s",)"
       R"("placeholder":"Pick","tooltip":"tip"})",
       "Pick"},
      {dropdown("a", R"(,"filtering":true,"onSearchTextChange":"s")"), "dropdown",
       R"({"filtering":true,"hasRemoteSearch":true,"isLoading":false,"onSearchTextChange":"s"})", ""},
      {dropdown("a"), "dropdown", R"({"filtering":true,"hasRemoteSearch":false,"isLoading":false})", ""},
      {filePicker("a"), "filepicker",
       R"({"canChooseDirectories":false,"canChooseFiles":true,"multiple":false,"showHidden":false})", ""},
      {filePicker("a", R"(,"allowMultipleSelection":true,"canChooseDirectories":true,)"
                       R"("canChooseFiles":false,"showHiddenFiles":true)"),
       "filepicker", R"({"canChooseDirectories":true,"canChooseFiles":false,"multiple":true,"showHidden":true})", ""},
      {R"({"$t":"date-picker-field","id":"a","type":"dateTime","min":"2024-01-01","max":"2024-12-31"})", "datepicker",
       R"({"includeTime":true,"max":"2024-12-31","min":"2024-01-01"})", ""},
      {R"({"$t":"date-picker-field","id":"a","type":"date"})", "datepicker", R"({"includeTime":false})", ""},
      {R"({"$t":"date-picker-field","id":"a"})", "datepicker", R"({"includeTime":false})", ""},
      {R"({"$t":"form-description","title":"About","text":"Hello"})", "description", R"({"text":"Hello"})", "",
       "About"},
      {kSeparator, "separator", "{}", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.child);
    Form form;
    form.render(c.child);
    ASSERT_EQ(form.model.rowCount(), 1);
    EXPECT_EQ(form.at(0, ExtensionFormModel::TypeRole).toString().toStdString(), c.type);
    EXPECT_EQ(json(form.at(0, ExtensionFormModel::FieldDataRole)), c.fieldData);
    EXPECT_EQ(form.at(0, ExtensionFormModel::PlaceholderRole).toString().toStdString(), c.placeholder);
    EXPECT_EQ(form.at(0, ExtensionFormModel::LabelRole).toString().toStdString(), c.label);
  }
}

// A dropdown without a value of its own starts on its first item, as the search bar's does, and
// submits it; the extension's value, its default and the user's pick come first.
TEST(ExtensionFormValues, DropdownWithoutValueStartsOnItsFirstItem) {
  // The empty section comes first on purpose: the search for a first item must pass over it and
  // reach "pear".
  const std::string section = R"({"$t":"dropdown-section","title":"Empty","children":[]},)"
                              R"({"$t":"dropdown-section","title":"Fruit","children":[)" +
                              item("Pear", "pear") + "," + item("Fig", "fig") + "]}";
  struct Case {
    const char *name;
    std::vector<std::string> renders; // the dropdown's render, one after the other
    std::vector<Edit> edits;          // after the first render
    std::string values;
  };
  const std::string ab = join({item("A", "a"), item("B", "b")});
  // The first item is taken once and then held like a value. When the items change from A to Z, A
  // the field stays on "a", although "z" is now first. A dropdown that was rendered empty takes
  // its first item as soon as a render brings some.
  const Case cases[] = {
      {"loose items", {dropdown("d", "", ab)}, {}, R"({"d":"a"})"},
      {"the first section with items", {dropdown("d", "", section)}, {}, R"({"d":"pear"})"},
      {"a default wins", {dropdown("d", R"(,"defaultValue":"b")", ab)}, {}, R"({"d":"b"})"},
      {"a value wins", {dropdown("d", R"(,"value":"b")", ab)}, {}, R"({"d":"b"})"},
      {"no items, no value", {dropdown("d")}, {}, R"({"d":null})"},
      {"items loaded after the first render", {dropdown("d"), dropdown("d", "", ab)}, {}, R"({"d":"a"})"},
      {"the first item stays when the items change",
       {dropdown("d", "", item("A", "a")), dropdown("d", "", join({item("Z", "z"), item("A", "a")}))},
       {},
       R"({"d":"a"})"},
      {"the user's pick stays over a re-render", {dropdown("d", "", ab), dropdown("d", "", ab)}, {setValue(0, "b")},
       R"({"d":"b"})"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Form form;
    form.render(c.renders.front());
    for (const Edit &edit : c.edits)
      edit(form.model);
    for (std::size_t i = 1; i < c.renders.size(); ++i)
      form.render(c.renders[i]);
    const auto values = form.model.collectValues();
    // The error is printed with the failure because a refused submit has no values that the next
    // line could compare.
    ASSERT_TRUE(values) << values.error().toStdString();
    EXPECT_EQ(QJsonDocument(*values).toJson(QJsonDocument::Compact).toStdString(), c.values);
  }
  // The same choice has to be visible in the row, or the user would submit an item the form never
  // showed.
  Form shown;
  shown.render(dropdown("d", "", section));
  EXPECT_EQ(shown.at(0, ExtensionFormModel::CurrentDropdownItemRole).toMap().value("displayName"), "Pear");
}

TEST(ExtensionFormRows, CurrentDropdownItemFollowsTheValue) {
  Form form;
  // The chosen item sits inside a section, behind a loose one, so the lookup has to go through
  // both. The text field holds the same "b" but is no dropdown and gets no item.
  form.render(join({dropdown("d", R"(,"value":"b")",
                             join({item("A", "a"), R"({"$t":"dropdown-section","title":"More","children":[)" +
                                                       item("B", "b") + "]}"})),
                    text("t", R"(,"value":"b")")}));
  EXPECT_EQ(json(form.at(0, ExtensionFormModel::CurrentDropdownItemRole)),
            R"({"displayName":"B","iconSource":"","id":"b"})");
  EXPECT_FALSE(form.at(1, ExtensionFormModel::CurrentDropdownItemRole).isValid());

  // A value that the dropdown does not offer is accepted, but there is no item to show for it, so
  // the role is invalid until the value matches again.
  form.model.setFieldValue(0, "gone");
  EXPECT_FALSE(form.at(0, ExtensionFormModel::CurrentDropdownItemRole).isValid());
  form.model.setFieldValue(0, "a");
  EXPECT_EQ(form.at(0, ExtensionFormModel::CurrentDropdownItemRole).toMap().value("displayName"), "A");

  EXPECT_FALSE(form.at(0, Qt::DisplayRole).isValid());
  EXPECT_EQ(form.model.roleNames().value(ExtensionFormModel::CurrentDropdownItemRole), "currentDropdownItem");
  // The notification test above spells out role numbers, 267 among them. Moving this role within
  // the enum breaks those expectations, and this line names the cause.
  EXPECT_EQ(ExtensionFormModel::CurrentDropdownItemRole, 267);
}

// The request must come once in a form's life. A later render that repeated it would pull the
// cursor away from the field the user is typing in.
TEST(ExtensionFormRows, AutoFocusIsRequestedOnceAtTheFirstRenderWithAField) {
  {
    SCOPED_TRACE("marked rows");
    Form form;
    form.render(join({text("a"), text("b", R"(,"autoFocus":true)"), text("c", R"(,"autoFocus":true)")}));
    // Rows 1 and 2 are both marked and the first of them wins. The request follows the insertion,
    // so the row exists by the time the view hears of it.
    EXPECT_EQ(form.takeLog(), (Strings{"inserted 0-2", "autofocus 1"}));
    form.render(join({text("z", R"(,"autoFocus":true)"), text("b", R"(,"autoFocus":true)")}));
    EXPECT_EQ(form.takeLog(), (Strings{"removed 2-2", "changed 0-1 []"}));
  }
  {
    SCOPED_TRACE("no marked row, then one");
    Form form;
    form.render(text("a"));
    // A first render with an unmarked field raises no request. It still uses up the one chance, so
    // the marked row that arrives next gets none either.
    EXPECT_EQ(form.takeLog(), Strings{"inserted 0-0"});
    form.render(join({text("a"), text("b", R"(,"autoFocus":true)")}));
    EXPECT_EQ(form.takeLog(), (Strings{"changed 0-0 []", "inserted 1-1"}));
  }
  // A first render with no field (empty, or loading) had nothing to focus: the first render with
  // one does, its marked row or else its first field, and once only.
  {
    SCOPED_TRACE("an empty first form, then a marked row");
    Form form;
    form.render("");
    form.render(text("b", R"(,"autoFocus":true)"));
    // The log was not emptied in between, so it also shows that rendering the empty form raised no
    // signal.
    EXPECT_EQ(form.takeLog(), (Strings{"inserted 0-0", "autofocus 0"}));
  }
  {
    SCOPED_TRACE("an empty first form, then a description and two fields");
    Form form;
    form.render("");
    form.render("");
    form.render(join({R"({"$t":"form-description","text":"Hello"})", text("a"), text("b")}));
    // Two empty renders do not use up the request. With no marked row it goes to the first field,
    // which is row 1, because the description in row 0 takes no input.
    EXPECT_EQ(form.takeLog(), (Strings{"inserted 0-2", "autofocus 1"}));
    form.render(join({R"({"$t":"form-description","text":"Hello"})", text("a"), text("b")}));
    EXPECT_EQ(form.takeLog(), (Strings{"changed 0-2 []"}));
  }
}

// What a view that makes only the rows in view asks of the model: where the first focus goes,
// and which row Tab reaches next, passing over descriptions, separators and held values.
TEST(ExtensionFormRows, FocusRowsForAViewOfRowsInView) {
  // One character longer than the longest value that can be edited, so this is the shortest value
  // that is held.
  const std::string held = R"(,"value":")" + std::string(ExtensionFormModel::kMaxEditedLength + 1, 'h') + "\"";
  const std::string lines = [] {
    std::string text;
    // Each pass adds 81 bytes of JSON, since the line break is written as two characters, and
    // these read as 80 characters. The last pass starts at least 101 below the bound, so the text
    // ends at least 20 below it.
    while (text.size() < std::size_t(ExtensionFormModel::kMaxEditedLength - 100))
      text += std::string(79, 'l') + "\\n";
    return R"(,"value":")" + text + "\"";
  }();
  Form form;
  // The rows are: 0 description, 1 field a, 2 separator, 3 held value, 4 checkbox, 5 edited text,
  // 6 description. That leaves 1, 4 and 5 for the focus.
  form.render(join({description("intro"), text("a"), kSeparator, text("held", held), checkbox("b"),
                    text("edited", lines), description("outro")}));
  ExtensionFormModel &m = form.model;
  EXPECT_EQ(m.autoFocusRow(), 1);
  struct Step {
    int from;
    bool forward;
    int expected;
  };
  // From row 1 forward, the separator at 2 and the held value at 3 are passed over and 4 is next.
  // A start of -1 going forward, or of 7, the row count, going back, enters the form from outside.
  // Past the last field in either direction the answer is -1; the search does not wrap around.
  const Step steps[] = {{-1, true, 1}, {1, true, 4}, {4, true, 5}, {5, true, -1}, {7, false, 5},
                        {5, false, 4}, {4, false, 1}, {1, false, -1}};
  for (const Step &step : steps) {
    SCOPED_TRACE(std::to_string(step.from) + (step.forward ? " forward" : " back"));
    EXPECT_EQ(m.nextFocusRow(step.from, step.forward), step.expected);
  }
  // The held value is shown read-only; one within the bound is edited.
  EXPECT_TRUE(form.at(3, ExtensionFormModel::HeldRole).isValid());
  EXPECT_FALSE(form.at(5, ExtensionFormModel::HeldRole).isValid());

  Form marked;
  marked.render(join({description("intro"), text("a"), text("b", R"(,"autoFocus":true)")}));
  EXPECT_EQ(marked.model.autoFocusRow(), 2);
  Form textOnly;
  textOnly.render(join({description("intro"), kSeparator}));
  EXPECT_EQ(textOnly.model.autoFocusRow(), -1);
  // With nothing to focus both calls answer -1, so a view has to check for it before using the
  // result as a row.
  EXPECT_EQ(textOnly.model.nextFocusRow(-1, true), -1);
}

// The completion model works with sections, so loose items have to be given one. Each unbroken run
// of them becomes an untitled section in its place, which keeps the extension's order.
TEST(ExtensionFormDropdownSections, LooseItemsAndSections) {
  const auto dropItem = [](std::string title, std::string value) {
    return render::DropdownEntry(render::DropdownItemModel{std::move(title), std::move(value), {}, {}});
  };
  // Each string serves as both title and value of its item, as only the ids are compared below.
  const auto dropSection = [&](std::string title, std::vector<std::string> values) {
    render::DropdownSectionModel section{std::move(title), {}};
    for (std::string &value : values)
      section.items.push_back({value, value, {}, {}});
    return render::DropdownEntry(std::move(section));
  };
  struct Case {
    const char *name;
    std::vector<render::DropdownEntry> entries;
    std::string sections; // as "title: ids | title: ids"
  };
  // Loose a and b share one section, and the section S ends the run, so the later d starts
  // another: ": a b | S: c | : d". A section without items keeps its place, but no untitled
  // section appears where there are no loose items.
  const Case cases[] = {
      {"nothing", {}, ""},
      {"loose items only", {dropItem("A", "a"), dropItem("B", "b")}, ": a b"},
      {"loose items around a section",
       {dropItem("A", "a"), dropItem("B", "b"), dropSection("S", {"c"}), dropItem("D", "d")},
       ": a b | S: c | : d"},
      {"an empty section is kept", {dropSection("S", {}), dropSection("T", {"t"})}, "S: | T: t"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string described;
    for (const QVariant &section : buildDropdownSections(c.entries)) {
      const QVariantMap map = section.toMap();
      // The bar goes between sections and not before the first. An untitled section therefore
      // starts with just the colon.
      described += (described.empty() ? "" : " | ") + map.value("title").toString().toStdString() + ":";
      for (const QVariant &entry : map.value("items").toList())
        described += " " + entry.toMap().value("id").toString().toStdString();
    }
    EXPECT_EQ(described, c.sections);
  }

  // An item's map: its value, its title, its icon as the image's URL text, its keywords.
  const render::DropdownItemModel withIcon{
      "Title", "value", ExtensionImageDescription{QStringLiteral("copy-clipboard"), {}, {}, {}}, {"kw", "other"}};
  const QVariantList sections = buildDropdownSections({withIcon});
  const QVariantMap map = sections.value(0).toMap().value("items").toList().value(0).toMap();
  // QVariantMap sorts its keys, so this list is in alphabetical order. Comparing the whole list
  // also catches a key that was added or renamed.
  EXPECT_EQ(map.keys(), (QStringList{"displayName", "iconSource", "id", "keywords"}));
  EXPECT_EQ(map.value("keywords").toStringList(), (QStringList{"kw", "other"}));
  EXPECT_EQ(map.value("id"), "value");
  EXPECT_EQ(map.value("displayName"), "Title");
  EXPECT_EQ(map.value("iconSource"), ImageURL::fromImageLike(*withIcon.icon).toUrl().toString());
  EXPECT_FALSE(map.value("iconSource").toString().isEmpty());
}

// A date picker as the user types into it, the extension rendering anew after each change it hears
// of, as a controlled picker does. East of UTC: a day's start there is the day before in UTC.
TEST(ExtensionFormDates, TypedTextStaysAndEachNewDateIsSentOnce) {
  const std::string picker = datePicker("due", R"(,"onChange":"h","onBlur":"b","value":{"value":null,"eventCount":0})");
  // The value is pasted in as JSON, so a date has to bring its own quotes while null stands
  // without them. The count says which of the user's changes this render answers.
  const auto echo = [](std::string_view value, int count) {
    return rendered(datePicker("due", R"(,"onChange":"h","onBlur":"b","value":{"value":)" + std::string(value) +
                                          R"(,"eventCount":)" + std::to_string(count) + "}"));
  };
  // The start of December 29 nine hours ahead of UTC is 15:00 on December 28 in UTC.
  const std::string dec29 = R"("2026-12-28T15:00:00.000Z")";
  struct Case {
    const char *name;
    std::string children;
    std::vector<Edit> edits;
    Strings sent;
    std::string shown;     // what the input shows
    std::string submitted; // what a submit sends
  };
  // The text shown and the date it stands for are kept apart, and a message goes out when the date
  // changes, not the text. Typing "2", "2026-12-2" and "2026-12-29" sends one message, with count
  // 1. Shortening the text turns the date into null, sent once as 2. With the time, 10:30 local is
  // 01:30 UTC. The extension's 20:00:44.750 shows as 05:00 the next day, yet is submitted
  // unrounded as long as nobody edits it.
  const Case cases[] = {
      {"typing a date sends it once, as the local day's start", picker,
       {setValue(0, "2"), setValue(0, "2026-12-2"), setValue(0, "2026-12-29")}, {"h [" + dec29 + ",1]"},
       R"("2026-12-29")", dec29},
      {"the null the extension feeds back while the date is unfinished leaves the text", picker,
       {setValue(0, "2026-1"), echo("null", 0), setValue(0, "2026-12"), rendered(datePicker("due", R"(,"value":null)"))},
       {}, R"("2026-12")", "null"},
      {"the date handed back leaves the text; leaving the input sends nothing more", picker,
       {setValue(0, "2026-12-29"), echo(dec29, 1), setValue(0, "2026-12-29"),
        [](ExtensionFormModel &m) { m.fieldBlurred(0); }},
       {"h [" + dec29 + ",1]", "b [" + dec29 + "]"}, R"("2026-12-29")", dec29},
      {"unfinishing a date sends null once", picker,
       {setValue(0, "2026-12-29"), echo(dec29, 1), setValue(0, "2026-12-2"), setValue(0, "2026-12-")},
       {"h [" + dec29 + ",1]", "h [null,2]"}, R"("2026-12-")", "null"},
      {"another date of the extension's replaces the text", picker,
       {setValue(0, "2026-12-29"), echo(R"("2027-01-05T03:00:00.000Z")", 1)}, {"h [" + dec29 + ",1]"},
       R"("2027-01-05")", R"("2027-01-05T03:00:00.000Z")"},
      {"a date answering an older change is not taken", picker,
       {setValue(0, "2026-12-29"), setValue(0, "2026-12-30"), echo(dec29, 1)},
       {"h [" + dec29 + ",1]", R"(h ["2026-12-29T15:00:00.000Z",2])"}, R"("2026-12-30")",
       R"("2026-12-29T15:00:00.000Z")"},
      {"a day that no calendar has, or a time in a date-only picker, is no date", picker,
       {setValue(0, "2026-02-30"), setValue(0, "2026-12-29 10:30")}, {}, R"("2026-12-29 10:30")", "null"},
      {"with the time: a local minute, and a day alone its start",
       datePicker("due", R"(,"onChange":"h","type":"dateTime")"),
       {setValue(0, "2026-12-29 10:30"), setValue(0, "2026-12-29")},
       {R"(h ["2026-12-29T01:30:00.000Z",1])", "h [" + dec29 + ",2]"}, R"("2026-12-29")", dec29},
      {"the extension's moment shows as its local day", datePicker("due", R"(,"value":"2026-12-28T20:00:00.000Z")"), {},
       {}, R"("2026-12-29")", R"("2026-12-28T20:00:00.000Z")"},
      {"and with the time as its local minute",
       datePicker("due", R"(,"type":"dateTime","defaultValue":"2026-12-28T20:00:44.750Z")"), {}, {},
       R"("2026-12-29 05:00")", R"("2026-12-28T20:00:44.750Z")"},
      {"a text that is no moment shows as it is", datePicker("due", R"(,"value":"next week")"), {}, {},
       R"("next week")", R"("next week")"},
  };
  // The object lives until the end of the test, because reading and submitting the values below
  // convert dates as well as the edits do.
  const EastOfUtc tokyo;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Form form;
    form.render(c.children);
    for (const Edit &edit : c.edits)
      edit(form.model);
    EXPECT_EQ(form.takeSent(), c.sent);
    // This is the text in the input. The submitted value is compared separately below, since an
    // unfinished date shows as typed but submits null.
    EXPECT_EQ(json(form.at(0, ExtensionFormModel::ValueRole)), c.shown);
    const auto values = form.model.collectValues();
    ASSERT_TRUE(values);
    EXPECT_EQ(json(values->value("due")), c.submitted);
  }
}

// A refused submit says which field to go to: the first with an error, the view's first focus
// until a submit goes through.
TEST(ExtensionFormCollect, ARefusedSubmitNamesTheFirstFieldWithAnError) {
  Form form;
  // Refusals go into the form's own log, so their place among the model's other signals is checked
  // as well.
  QObject::connect(&form.model, &ExtensionFormModel::submitRefused,
                   [&form](int index) { form.log.push_back("refused " + std::to_string(index)); });
  // The rows are: 0 field a, which is marked for focus, 1 description, 2 field b, 3 field c.
  const auto fields = [](std::string_view bError, std::string_view cError) {
    return join({text("a", R"(,"autoFocus":true)"), description("d"), text("b", bError), text("c", cError)});
  };
  form.render(fields(R"(,"error":"Required")", R"(,"error":"Too long")"));
  form.takeLog();
  // An error that is there from the start does not move the focus. Only the refused submit below
  // makes the first error, row 2, take over from the marked row.
  EXPECT_EQ(form.model.autoFocusRow(), 0);
  EXPECT_EQ(form.model.firstErrorRow(), 2);
  EXPECT_FALSE(form.model.submitValues());
  EXPECT_EQ(form.takeLog(), Strings{"refused 2"});
  EXPECT_EQ(form.model.autoFocusRow(), 2);
  // The extension took b's error away: c is the field to go to now.
  form.render(fields("", R"(,"error":"Too long")"));
  EXPECT_EQ(form.model.autoFocusRow(), 3);
  form.render(fields("", ""));
  // No field has an error any more, so the marked row is the first focus again, even before the
  // next submit.
  EXPECT_EQ(form.model.autoFocusRow(), 0);
  ASSERT_TRUE(form.model.submitValues());
  // An error the extension shows after a submit that went through moves no focus.
  form.render(fields("", R"(,"error":"Taken")"));
  EXPECT_EQ(form.model.autoFocusRow(), 0);
  // The three renders since the last check left one dataChanged each. The new error was shown
  // without another refusal or focus request.
  EXPECT_EQ(form.takeLog(), (Strings{"changed 0-3 []", "changed 0-3 []", "changed 0-3 []"}));
}

// What the person typed and a submit that went ahead handed to the extension is not lost when the
// form goes: a form that stays open after it asks nothing, until something is typed again; a
// refused submit handed nothing on.
TEST(ExtensionFormCollect, ASubmitThatWentAheadLeavesNothingUnsaved) {
  Form form;
  form.render(join({text("a"), text("b", R"(,"error":"Required")")}));
  // A freshly rendered form has nothing to lose, so closing it need not ask.
  EXPECT_FALSE(form.model.hasEdits());
  setValue(0, "typed")(form.model);
  EXPECT_TRUE(form.model.hasEdits());
  EXPECT_FALSE(form.model.submitValues());
  EXPECT_TRUE(form.model.hasEdits()) << "a refused submit handed nothing on";
  // Takes the error away so that the submit can go through. The payload has no value for field a,
  // so the typed text stays and is what gets submitted.
  form.render(join({text("a"), text("b")}));
  ASSERT_TRUE(form.model.submitValues());
  EXPECT_FALSE(form.model.hasEdits());
  setValue(1, "more")(form.model);
  EXPECT_TRUE(form.model.hasEdits());
  setValue(1, "")(form.model);
  // The comparison is with what the submit handed on. Field b held nothing then, so emptying it
  // again leaves no edit, even though it was typed into twice.
  EXPECT_FALSE(form.model.hasEdits()) << "back to what was handed on";
}

// What a submit keeps of the fields marked storeValue, and what the form of the command's next
// launch (a new model over the same storage) starts with.
TEST(ExtensionFormStoredValues, ASubmitKeepsTheMarkedFieldsForTheNextLaunch) {
  const std::unique_ptr<LocalStorageService> storage = LocalStorageService::inMemory();
  ASSERT_TRUE(storage);
  // The namespace belongs to the extension and the second argument is the command within it, which
  // is what lets two commands of "acme" keep separate values.
  const StoredValues compose(storage->scope(StoredValues::namespaceFor(QStringLiteral("acme"))),
                             QStringLiteral("compose"));
  const auto fields = [](std::string_view more) {
    // The runtime always writes the flag; only a field it marks true is kept.
    return join({text("title", R"(,"storeValue":true)" + std::string(more)), text("body", R"(,"storeValue":false)"),
                 checkbox("urgent", R"(,"storeValue":true,"defaultValue":false)"),
                 filePicker("files", R"(,"storeValue":true)"), datePicker("due", R"(,"storeValue":true)"),
                 dropdown("kind", R"(,"storeValue":true)", join({item("A", "a"), item("B", "b")}))});
  };
  {
    // The first form is gone at the end of this block, so what the next one starts with can only
    // have come from the storage.
    Form first;
    // Set before the first render, because rows take their starting values when they are built.
    first.model.setStoredValues(compose);
    first.render(fields(R"(,"error":"Required")"));
    for (const Edit &edit : {setValue(0, "Plans"), setValue(1, "Body text"), setValue(2, true),
                             Edit([](ExtensionFormModel &m) { m.setFilePaths(3, {"/a", "/b"}); }),
                             setValue(4, "2026-12-29"), setValue(5, "b")})
      edit(first.model);
    EXPECT_FALSE(first.model.submitValues());
    EXPECT_EQ(storage->listNamespaces(), QStringList{}) << "a refused submit keeps nothing";
    // The same fields without the error. The edits made above are kept across this render and are
    // what the submit stores.
    first.render(fields({}));
    ASSERT_TRUE(first.model.submitValues());
  }
  EXPECT_EQ(storage->listNamespaces(), QStringList{"acme:stored-values"});

  Form next;
  next.model.setStoredValues(compose);
  next.render(fields({}));
  // The body was typed into but is marked false, so it starts at null. The kept true for "urgent"
  // comes before the default of false. None of the rows is dirty: a kept value is a starting value
  // and not an edit.
  EXPECT_EQ(next.rows(), (Strings{R"(text:title="Plans")", "text:body=null", "checkbox:urgent=true",
                                  R"(filepicker:files=["/a","/b"])", R"(datepicker:due="2026-12-29")",
                                  R"(dropdown:kind="b")"}));
  EXPECT_EQ(json(next.at(4, ExtensionFormModel::ValueRole)), R"("2026-12-29")");

  // The extension's own value still comes first; another command of the extension keeps its own.
  Form controlled;
  controlled.model.setStoredValues(compose);
  // The order of precedence for the title is complete here: "Plans" is still in the storage, but
  // the value in the payload is taken.
  controlled.render(fields(R"(,"value":"Mine")"));
  EXPECT_EQ(controlled.rows().front(), R"(text:title="Mine")");
  // A kept pick that the dropdown no longer offers gives way to its first item.
  Form fewer;
  fewer.model.setStoredValues(compose);
  // The storage holds "b" for this field, while the items are now a and c. Keeping "b" would
  // submit a choice the user can no longer see.
  fewer.render(dropdown("kind", R"(,"storeValue":true)", join({item("A", "a"), item("C", "c")})));
  EXPECT_EQ(fewer.rows(), Strings{R"(dropdown:kind="a")"});
  Form other;
  other.model.setStoredValues(
      StoredValues(storage->scope(StoredValues::namespaceFor(QStringLiteral("acme"))), QStringLiteral("other")));
  // Nothing was stored for this command, so the title starts at null and "urgent" falls back to
  // its default of false.
  other.render(fields({}));
  EXPECT_EQ(other.rows().front(), "text:title=null");
  EXPECT_EQ(other.rows()[2], "checkbox:urgent=false");
}

} // namespace
} // namespace formtest
