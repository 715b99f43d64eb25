// The UI namespace's params as the service receives them: enumerations, the differently spelt
// clear-root keys, images and colours, alert and notification records with their defaults, and
// params that do not read, which are answered with the reading error and never run.
#include "server/extensions/api/tests/fake_ui.h"

#include "server/extensions/api/server.h"
#include "tests/support/recording_transport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <format>
#include <ranges>
#include <memory>
#include <string>

namespace {

using apitest::FakeUI;

// Sends one request as text and looks at both ends: the reply that left through the transport and
// the call that the fake service recorded. The tests pair call() with received(), or with the
// records that `ui` keeps.
class UiParamsTest : public testing::Test {
protected:
  // Sends `method` with `params` (raw JSON; none when empty) and returns the reply's error text,
  // or "ok" for a success.
  std::string call(std::string_view method, std::string_view params) {
    // Drops earlier replies, so that the count below covers this request alone.
    transport.sent.clear();
    // `params` is pasted in unquoted, which lets a test send values that aren't objects, such as
    // [] or null. Doubled braces are std::format's way of writing a single one. Empty `params`
    // leaves the member out, which is a different message from one with {}.
    const std::string message =
        params.empty() ? std::format(R"({{"jsonrpc":"2.0","id":1,"method":"{}"}})", method)
                       : std::format(R"({{"jsonrpc":"2.0","id":1,"method":"{}","params":{}}})", method, params);
    server->handleMessage(message);
    // The reply is expected before handleMessage returns, as no event loop is run here. The text
    // returned for none or several differs from both "ok" and a reading error, so callers can tell
    // them apart.
    if (transport.sent.size() != 1)
      return "no single reply";
    const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(transport.sent.front())).object();
    // The presence of "error" decides, not its text: a failure with an empty text comes back as ""
    // and not as "ok".
    return reply.contains("error") ? reply.value("error").toString().toStdString() : "ok";
  }

  // The one call the service received, or "" when the operation did not run.
  std::string received() {
    // Emptying the list keeps one row's call out of the next. Two or more recorded calls also give
    // "", so an operation that ran twice fails the comparison.
    const auto calls = std::exchange(ui->calls, {});
    return calls.size() == 1 ? calls.front() : std::string();
  }

  // The order of these four members matters: the channel is built on the transport, the fake on
  // the channel, and the server on both. Destruction runs in reverse, so the server goes before
  // the channel and transport it uses.
  testsupport::RecordingTransport transport;
  tsapi::RpcTransport channel{&transport};
  FakeUI *ui = new FakeUI(&channel);
  std::unique_ptr<tsapi::Server> server = std::make_unique<tsapi::Server>(&channel, tsapi::Services{.ui = ui});
};

TEST_F(UiParamsTest, ParamsReachTheOperationAsRead) {
  // `received` is the operation's name, a space, and then its fields joined by "|", with
  // enumerations as numbers.
  struct Row {
    const char *method;
    const char *params;
    const char *received;
  };
  // Toast styles run from Success as 0 to Dynamic as 4, and an absent style also reads as 0. For
  // popToRoot, absent is 0, Immediate 1 and Suspended 2. The clear flag is spelt clear_root for
  // showHud but clearRoot for closeMainWindow.
  const Row rows[] = {
      {"UI/showToast", R"({"id":"toast_1","title":"Saved","message":"","style":"Success"})",
       "showToast toast_1|Saved||0"},
      {"UI/showToast", R"({"style":"Info","title":"t"})", "showToast |t||1"},
      {"UI/showToast", R"({"style":"Warning"})", "showToast |||2"},
      {"UI/showToast", R"({"style":"Error"})", "showToast |||3"},
      {"UI/showToast", R"({"style":"Dynamic"})", "showToast |||4"},
      {"UI/showToast", R"({"title":"no style"})", "showToast |no style||0"},
      {"UI/showHud", R"({"text":"Copied","clear_root":true,"popToRoot":"Immediate"})", "showHud Copied|true|1"},
      {"UI/showHud", R"({"text":"Hi"})", "showHud Hi|false|0"},
      {"UI/closeMainWindow", "{}", "closeMainWindow false|0"},
      {"UI/closeMainWindow", "", "closeMainWindow false|0"}, // no params member reads as {}
      {"UI/closeMainWindow", R"({"clearRoot":true,"popToRoot":"Suspended"})", "closeMainWindow true|2"},
      {"UI/popToRoot", "{}", "popToRoot false"},
      {"UI/popToRoot", R"({"clearSearchBar":true})", "popToRoot true"},
      {"UI/updateToast", R"({"title":"b","id":"a"})", "updateToast a|b"},
      {"UI/hideToast", R"({"id":"toast_ab"})", "hideToast toast_ab"},
      {"UI/setSearchText", R"({"text":""})", "setSearchText "},
      {"UI/setSearchText", R"({ "text" : "caf\u00e9 \ud83d\ude00" })", "setSearchText café 😀"},
      // The render tree arrives as a string and is handed on decoded, unchanged otherwise.
      {"UI/render", R"({"json":"{\"views\":[{\"dirty\":false}]}"})", R"(render {"views":[{"dirty":false}]})"},
      // Or as JSON, as the extension host sends it: handed on as its text, never read here.
      {"UI/render", R"({"json":{"views":[{"dirty":false,"t":"\u00e9\""}]}})", R"(render {"views":[{"dirty":false,"t":"\u00e9\""}]})"},
      {"UI/pushView", "{}", "pushView"},
      {"UI/pushView", "", "pushView"},
      {"UI/popView", " { } ", "popView"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(call(row.method, row.params), "ok") << row.method << " " << row.params;
    // Must follow call(), which is what makes the service record something.
    EXPECT_EQ(received(), row.received) << row.method << " " << row.params;
  }
}

TEST_F(UiParamsTest, ParamsThatDoNotReadAreAnsweredAndNotRun) {
  struct Row {
    const char *method;
    const char *params;
    const char *error; // the start of the reply's error text
  };
  // Enumeration names are case-sensitive: "success" is refused where "Success" is read. An empty
  // `error` matches whatever text the reply carries, so those rows only require that the request
  // fails.
  const Row rows[] = {
      {"UI/showToast", R"({"title":"t","style":"success"})", "unexpected_enum"},
      {"UI/showToast", R"({"style":0})", ""},
      {"UI/showHud", R"({"text":"Copied","clearRoot":true})", "unknown_key"},
      {"UI/closeMainWindow", R"({"clear_root":true})", "unknown_key"},
      // Reading stops at the unknown key: the operation would otherwise run on an empty id.
      {"UI/hideToast", R"({"extra":1,"id":"a"})", "unknown_key"},
      {"UI/hideToast", R"({"id":null})", ""},
      {"UI/hideToast", R"({"id":5})", ""},
      {"UI/popToRoot", R"({"clearSearchBar":"true"})", ""},
      {"UI/popToRoot", R"({"clearSearchBar":1})", ""},
      {"UI/pushView", R"({"a":1})", "unknown_key"},
      {"UI/popView", R"({"animated":false})", "unknown_key"},
      {"UI/getSelectedText", R"({"x":null})", "unknown_key"},
      {"UI/pushView", "[]", ""},
      {"UI/pushView", "null", ""},
      {"UI/confirmAlert", R"({"payload":{"primaryAction":{"title":null}}})", ""},
      {"UI/confirmAlert", R"({"payload":null})", ""},
      {"UI/confirmAlert", R"({"payload":{"icon":{"source":{"raw":"x","size":3}}}})", "unknown_key"},
      {"UI/sendDesktopNotification", R"({"data":{"title":"Done","urgency":"normal"}})", "unexpected_enum"},
      {"UI/sendDesktopNotification", R"({"data":{"icon":{"mask":"Square"}}})", "unexpected_enum"},
      {"UI/sendDesktopNotification", R"({"data":{"icon":{"tintColor":{"dynamic":{"light":null}}}}})", ""},
  };
  for (const Row &row : rows) {
    const std::string error = call(row.method, row.params);
    EXPECT_NE(error, "ok") << row.method << " " << row.params;
    // Needed for the rows with an empty `error`: starts_with("") holds for any text, so a request
    // without a reply would otherwise pass.
    EXPECT_NE(error, "no single reply") << row.method << " " << row.params;
    EXPECT_TRUE(error.starts_with(row.error)) << row.method << " " << row.params << ": " << error;
    EXPECT_EQ(ui->calls, std::vector<std::string>()) << row.method << " " << row.params;
    // Keeps a call that wrongly ran in this row from failing the rows after it as well.
    ui->calls.clear();
  }
}

TEST_F(UiParamsTest, TheIndexKeysAreTheKeysTheRecordsRead) {
  // Each key of the index, given a value no key accepts, fails on its value, not as unknown.
  for (const tsapi::MethodInfo &method : tsapi::kMethods) {
    if (!method.name.starts_with("UI/"))
      continue;
    // The index lists a method's keys in one string, separated by spaces. An empty string gives no
    // pieces, so a method without keys goes straight to the check after this loop.
    for (const auto key : std::views::split(method.paramsKeys, ' ')) {
      const std::string_view name(key.begin(), key.end());
      // For the key "id" this sends {"id":[]}. A key known to the record fails on the array, while
      // a key that only the index has would fail as unknown_key.
      const std::string error = call(method.name, std::format(R"({{"{}":[]}})", name));
      EXPECT_NE(error, "ok") << method.name << " " << name;
      EXPECT_FALSE(error.starts_with("unknown_key")) << method.name << " " << name;
    }
    // Shows that an unknown key really is reported with this text for the method; without it the
    // check on the listed keys could pass for the wrong reason.
    EXPECT_TRUE(call(method.name, R"({"notAKey":[]})").starts_with("unknown_key")) << method.name;
  }
}

TEST_F(UiParamsTest, AlertsReadWithTheirDefaultsAndImages) {
  // Fatal, since the lines below look into the alert that this request leaves in the fake. In the
  // raw literal the doubled backslashes are JSON escapes, so the service gets single ones.
  ASSERT_EQ(call("UI/confirmAlert",
                 R"({"payload":{"title":"Delete?","description":"Are you sure?","dismissAction":{"title":"Keep"},)"
                 R"("primaryAction":{"title":"Delete","style":"Destructive"},)"
                 R"("icon":{"fileIcon":"C:\\Windows\\notepad.exe"}}})"),
            "ok");
  ASSERT_TRUE(ui->alert);
  const tsapi::ConfirmAlertPayload &alert = *ui->alert;
  EXPECT_EQ(alert.title, "Delete?");
  EXPECT_EQ(alert.description, "Are you sure?");
  EXPECT_EQ(alert.primaryAction.title, "Delete");
  EXPECT_EQ(alert.primaryAction.style, tsapi::AlertActionStyle::Destructive);
  // A dismiss button without a style keeps its own default, not the primary's.
  EXPECT_EQ(alert.dismissAction.title, "Keep");
  EXPECT_EQ(alert.dismissAction.style, tsapi::AlertActionStyle::Cancel);
  EXPECT_FALSE(alert.rememberUserChoice);
  ASSERT_TRUE(alert.icon);
  EXPECT_EQ(alert.icon->fileIcon, "C:\\Windows\\notepad.exe");
  EXPECT_FALSE(alert.icon->source);

  // A null icon reads like an absent one. With neither action given, the two buttons still differ:
  // the primary gets Default and the dismiss button Cancel.
  ASSERT_EQ(call("UI/confirmAlert", R"({"payload":{"icon":null}})"), "ok");
  EXPECT_FALSE(ui->alert->icon);
  EXPECT_EQ(ui->alert->primaryAction.style, tsapi::AlertActionStyle::Default);
  EXPECT_EQ(ui->alert->dismissAction.style, tsapi::AlertActionStyle::Cancel);

  // The answer is the service's choice.
  ui->alertAnswer = apitest::ready(false);
  // Sent directly because call() reduces a success to "ok" and would hide the result. Nothing
  // clears the transport here, so the previous reply is still in the list and back() picks the new
  // one.
  server->handleMessage(R"({"id":4,"method":"UI/confirmAlert","params":{"payload":{"title":"x"}}})");
  EXPECT_EQ(transport.sent.back(), R"({"id":4,"jsonrpc":"2.0","result":false})");
}

TEST_F(UiParamsTest, NotificationsReadWithTheirDefaultsAndImages) {
  // Only a title is given, so the body, urgency and icon checked below are the record's defaults.
  ASSERT_EQ(call("UI/sendDesktopNotification", R"({"data":{"title":"Done"}})"), "ok");
  ASSERT_TRUE(ui->notification);
  EXPECT_EQ(ui->notification->title, "Done");
  EXPECT_EQ(ui->notification->body, "");
  EXPECT_EQ(ui->notification->urgency, tsapi::NotificationUrgency::Normal);
  EXPECT_FALSE(ui->notification->icon);

  ASSERT_EQ(call("UI/sendDesktopNotification",
                 R"({"data":{"urgency":"High","icon":{"source":{"raw":"star"},)"
                 R"("tintColor":{"dynamic":{"light":"#000000","dark":"#ffffff"}},"mask":"Circle",)"
                 R"("fallback":{"themed":{"dark":"moon.png"}}}}})"),
            "ok");
  const tsapi::DesktopNotification &data = *ui->notification;
  EXPECT_EQ(data.urgency, tsapi::NotificationUrgency::High);
  // The icon and the parts inside it are optional, so each level is asserted before the next is
  // read; a plain EXPECT would go on to dereference an empty value.
  ASSERT_TRUE(data.icon);
  ASSERT_TRUE(data.icon->source);
  EXPECT_EQ(data.icon->source->raw, "star");
  EXPECT_FALSE(data.icon->source->themed);
  EXPECT_EQ(data.icon->mask, tsapi::ImageMask::Circle);
  // The && stops at an absent tintColor, so `dynamic` is only looked up on a colour that is there.
  ASSERT_TRUE(data.icon->tintColor && data.icon->tintColor->dynamic);
  EXPECT_FALSE(data.icon->tintColor->raw);
  EXPECT_EQ(data.icon->tintColor->dynamic->light, "#000000");
  EXPECT_EQ(data.icon->tintColor->dynamic->dark, "#ffffff");
  EXPECT_FALSE(data.icon->tintColor->dynamic->adjustContrast) << "absent, which counts as true";
  ASSERT_TRUE(data.icon->fallback && data.icon->fallback->themed);
  // A themed source may name just one variant: the one left out stays unset and is not filled from
  // the other.
  EXPECT_FALSE(data.icon->fallback->themed->light);
  EXPECT_EQ(data.icon->fallback->themed->dark, "moon.png");

  // Null for these optional members means the same as leaving them out, and the icon itself
  // survives. That isn't so for all members: a null "light" inside a dynamic colour is refused in
  // the table of params that do not read.
  ASSERT_EQ(call("UI/sendDesktopNotification",
                 R"({"data":{"icon":{"source":{"raw":"star"},"tintColor":null,"mask":null,"fileIcon":null}}})"),
            "ok");
  ASSERT_TRUE(ui->notification->icon);
  EXPECT_FALSE(ui->notification->icon->tintColor);
  EXPECT_FALSE(ui->notification->icon->mask);
  EXPECT_FALSE(ui->notification->icon->fileIcon);
}

} // namespace
