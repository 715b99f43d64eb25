// The wire form of the clipboard, storage, OAuth, browser tab and AI messages: integers read
// strictly, required members that have no default, and records written with absent members left
// out and non-finite numbers as null.
#include "server/extensions/api/api_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Pins which JSON texts tsapi::read accepts and the exact text tsapi::write produces. Both return
// a value that converts to true on failure, so EXPECT_FALSE(bool(...)) means the call succeeded.
// The reading tests go from JSON text to a params struct and then look at its members. The record
// tests go the other way through writtenRecord, which reports a failed write and still returns the
// text for the caller to compare. Where the whole text is compared, member order and the lack of
// spaces are part of the contract.
template <class T> std::string writtenRecord(const T &record) {
  std::string out;
  EXPECT_FALSE(bool(tsapi::write(record, out)));
  return out;
}

// A number is judged by its value, not its spelling: 36e2 is 3600 and passes, while 3600.5 has a
// fraction and fails. 4294967296 is 2^32, one more than a uint32 can hold. A null lifetime reads
// as an absent one.
TEST(NamespaceParams, TokenPayloadsReadUnsignedLifetimesAndNoForeignKeys) {
  struct Row {
    const char *payload;
    bool fails;
    // Compared only when the read succeeds; in failing rows it is just a filler.
    std::optional<std::uint32_t> expiresIn;
  };
  const Row rows[] = {
      {R"({"accessToken":"a","expiresIn":3600})", false, 3600},
      {R"({"accessToken":"a","expiresIn":36e2})", false, 3600},
      {R"({"accessToken":"a","expiresIn":36E+2})", false, 3600},
      {R"({"accessToken":"a","expiresIn":null})", false, std::nullopt},
      {R"({"accessToken":"a","expiresIn":3600.5})", true, std::nullopt},
      {R"({"accessToken":"a","expiresIn":-1})", true, std::nullopt},
      {R"({"accessToken":"a","expiresIn":4294967296})", true, std::nullopt},
      // The store stamps the time itself: a payload may not bring one.
      {R"({"accessToken":"a","updatedAt":1})", true, std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.payload);
    // Made anew for each row, so a value left by an earlier row cannot satisfy the check.
    tsapi::OAuth_setTokens_Params params;
    EXPECT_EQ(bool(tsapi::read(params, std::string(R"({"payload":)") + row.payload + "}")), row.fails);
    if (!row.fails)
      EXPECT_EQ(params.payload.expiresIn, row.expiresIn);
  }
}

// Absent and null differ for a tab id: without the member the read succeeds and leaves it empty,
// with null it fails. The range is that of int32, so 2147483647 passes and 2147483648 does not.
TEST(NamespaceParams, TabIdsAndLaunchTypesAreRequiredAndStrict) {
  struct Row {
    const char *params;
    bool fails;
    std::optional<std::int32_t> tabId;
  };
  const Row rows[] = {
      {R"({"browserId":"b","tabId":-1})", false, -1},
      {R"({"tabId":2147483647,"browserId":"b"})", false, 2147483647},
      {R"({"browserId":"b"})", false, std::nullopt}, // read, then refused by the server
      {R"({"browserId":"b","tabId":2147483648})", true, std::nullopt},
      {R"({"browserId":"b","tabId":null})", true, std::nullopt},
      {R"({"browserId":"b","tabId":"3"})", true, std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.params);
    tsapi::BrowserExtension_tab_Params params;
    EXPECT_EQ(bool(tsapi::read(params, row.params)), row.fails);
    if (!row.fails)
      EXPECT_EQ(params.tabId, row.tabId);
  }

  // One struct serves all the reads below, so the check for an empty type has to come before the
  // read that fills it.
  tsapi::Command_launchCommand_Params launch;
  EXPECT_FALSE(bool(tsapi::read(launch, R"({"options":{"name":"x"}})")));
  EXPECT_FALSE(launch.options.type) << "no type is made up";
  // A name outside the enum is an error, not a fallback to some default; so is null, although
  // leaving the type out is accepted.
  EXPECT_TRUE(bool(tsapi::read(launch, R"({"options":{"type":"user"}})")));
  EXPECT_TRUE(bool(tsapi::read(launch, R"({"options":{"type":null}})")));
  EXPECT_FALSE(bool(tsapi::read(launch, R"({"options":{"type":"CommandLine"}})")));
  EXPECT_EQ(launch.options.type, tsapi::LaunchType::CommandLine);
}

TEST(NamespaceParams, AnyValueIsKeptAsItsJsonAndOptionsMayBeNull) {
  // The value is compared as JSON text: the string keeps its quotes, and a stored null arrives as
  // the four letters null.
  for (const char *value : {R"("text")", "1700000000000", "true", "null", R"([1,[2]])", R"({"a":{"b":null}})"}) {
    SCOPED_TRACE(value);
    tsapi::Storage_set_Params params;
    EXPECT_FALSE(bool(tsapi::read(params, std::string(R"({"key":"k","value":)") + value + "}")));
    EXPECT_EQ(params.key, "k");
    EXPECT_EQ(params.value, value);
  }
  // Missing members are no read error here. An empty value still cannot be mistaken for a sent
  // one, since no JSON value has an empty text.
  tsapi::Storage_set_Params keyless;
  EXPECT_FALSE(bool(tsapi::read(keyless, "{}")));
  EXPECT_EQ(keyless.key, "");
  EXPECT_EQ(keyless.value, "");

  tsapi::AI_ask_Params ask;
  EXPECT_FALSE(bool(tsapi::read(ask, R"({"prompt":"hi","options":{"model":null}})")));
  EXPECT_FALSE(ask.options.model);
  EXPECT_FALSE(bool(tsapi::read(ask, R"({"prompt":"hi","options":{"model":"p:m"}})")));
  EXPECT_EQ(ask.options.model, "p:m");

  tsapi::Clipboard_copy_Params copy;
  EXPECT_FALSE(bool(tsapi::read(copy, R"({"content":{"html":"<b>x</b>","text":"x"},"options":{"concealed":true}})")));
  EXPECT_EQ(copy.content.html, "<b>x</b>");
  EXPECT_TRUE(copy.options.concealed);
  // Null fails for this flag, whereas a null model was accepted above.
  EXPECT_TRUE(bool(tsapi::read(copy, R"({"options":{"concealed":null}})")));

  tsapi::OAuth_authorize_Params authorize;
  EXPECT_FALSE(bool(tsapi::read(authorize, R"({"payload":{"url":"https://p/auth?state=s","client":)"
                                           R"({"name":"P","id":"p","description":"d","icon":{"source":{"raw":"x.png"}}}}})")));
  EXPECT_EQ(authorize.payload.client.id, "p");
  // Must stop the test when the icon is absent, because the next check dereferences it.
  ASSERT_TRUE(authorize.payload.client.icon);
  EXPECT_EQ(authorize.payload.client.icon->source->raw, "x.png");
}

TEST(NamespaceRecords, AreWrittenCompactWithoutAbsentMembers) {
  EXPECT_EQ(writtenRecord(tsapi::TokenSetResponse{}), "{}");
  EXPECT_EQ(writtenRecord(tsapi::TokenSetResponse{.set = tsapi::TokenSet{.accessToken = "a", .updatedAt = 1700000000}}),
            R"({"set":{"accessToken":"a","updatedAt":1700000000}})");
  EXPECT_EQ(writtenRecord(tsapi::TokenSetResponse{.set = tsapi::TokenSet{.accessToken = "a",
                                                                         .refreshToken = "r",
                                                                         .idToken = "i",
                                                                         .expiresIn = 60,
                                                                         .scope = "s",
                                                                         .updatedAt = 2}}),
            R"({"set":{"accessToken":"a","refreshToken":"r","idToken":"i","expiresIn":60,"scope":"s","updatedAt":2}})");

  // An empty list is a present value and is written as [].
  EXPECT_EQ(writtenRecord(std::vector<tsapi::Model>{{.id = "p:m", .name = "M", .capabilities = {}}}),
            R"([{"id":"p:m","name":"M","capabilities":[]}])");

  // Only nullopt leaves a member out: the empty text and the empty list of the second record are
  // both written.
  EXPECT_EQ(writtenRecord(tsapi::ClipboardContent{}), "{}");
  EXPECT_EQ(writtenRecord(tsapi::ClipboardContent{.text = "", .html = std::nullopt, .urls = std::vector<std::string>{}}),
            R"({"text":"","urls":[]})");

  // The title starts absent, so url directly follows id in the text; once set below, it must
  // appear between them.
  tsapi::BrowserTab tab{.id = -3, .title = std::nullopt, .url = "https://a", .active = true, .browserId = "b",
                        .lastAccessed = 1.5, .pinned = false, .audible = true};
  EXPECT_EQ(writtenRecord(std::vector<tsapi::BrowserTab>{tab}),
            R"([{"id":-3,"url":"https://a","active":true,"browserId":"b","lastAccessed":1.5,"pinned":false,"audible":true}])");
  // JSON has no NaN or infinity. The write must still succeed and keep the member, with null as
  // its value.
  for (const double odd : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
    tab.lastAccessed = odd;
    EXPECT_NE(writtenRecord(std::vector<tsapi::BrowserTab>{tab}).find(R"("lastAccessed":null,)"), std::string::npos);
  }
  tab.title = "T";
  // A whole number this large must come out with all its digits, without exponent or fraction. It
  // is below 2^53, so the double holds it exactly.
  tab.lastAccessed = 1700000000123;
  EXPECT_NE(writtenRecord(std::vector<tsapi::BrowserTab>{tab}).find(R"("id":-3,"title":"T","url")"), std::string::npos);
  EXPECT_NE(writtenRecord(std::vector<tsapi::BrowserTab>{tab}).find(R"("lastAccessed":1700000000123,)"), std::string::npos);

  EXPECT_EQ(writtenRecord(tsapi::AuthorizeResponse{.code = "c"}), R"({"code":"c"})");
  // With no text to copy, null is written, because empty output would not be valid JSON.
  EXPECT_EQ(writtenRecord(tsapi::JsonText{}), "null");
}

} // namespace
