// The method index against the extension-manager script's client table, which the build writes
// from the index's text: the same methods in the same order with the same params keys, and the
// same events. Node reads the written module, so the table is compared as the script sees it.
#include "server/extensions/api/api_codec.h"
#include "server/extensions/api/method_index.h"
#include "tests/support/record_samples.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <ranges>
#include <string>
#include <tuple>
#include <vector>

namespace {

// One line per method ("method UI/showToast id title message style") and per event
// ("event UI/viewPoped"), as the script's table lists them.
constexpr const char *kDumpTable = R"(
const API = require(process.argv[1]);
for (const [namespace, { requests, events = [] }] of Object.entries(API)) {
  for (const [operation, keys] of Object.entries(requests))
    console.log(['method', `${namespace}/${operation}`, ...keys].join(' '));
  for (const event of events) console.log(`event ${namespace}/${event}`);
}
)";

TEST(MethodIndex, MatchesTheScriptsClientTable) {
  QProcess node;
  node.start(QStringLiteral(ORVANTA_NODE_PROGRAM),
             {QStringLiteral("-e"), QString::fromLatin1(kDumpTable), QStringLiteral(ORVANTA_API_TABLE)});
  ASSERT_TRUE(node.waitForFinished(30000));
  ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
  std::vector<std::string> scriptMethods;
  std::vector<std::string> scriptEvents;
  for (const QString &line : QString::fromUtf8(node.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
    if (line.startsWith("method "))
      scriptMethods.push_back(line.mid(7).toStdString());
    else if (line.startsWith("event "))
      scriptEvents.push_back(line.mid(6).toStdString());
  }

  std::vector<std::string> indexMethods;
  for (const tsapi::MethodInfo &method : tsapi::kMethods)
    indexMethods.push_back(method.paramsKeys.empty() ? std::string(method.name)
                                                     : std::string(method.name) + " " + std::string(method.paramsKeys));
  std::vector<std::string> indexEvents;
  for (const tsapi::EventInfo &event : tsapi::kEvents)
    indexEvents.emplace_back(event.name);

  EXPECT_EQ(indexMethods.size(), 51u);
  EXPECT_EQ(indexMethods, scriptMethods);
  std::ranges::sort(scriptEvents);
  std::ranges::sort(indexEvents);
  EXPECT_EQ(indexEvents, scriptEvents);
}

TEST(MethodIndex, NamesAreUniqueAndInTheirNamespaces) {
  std::vector<std::string_view> names;
  for (const tsapi::MethodInfo &method : tsapi::kMethods) {
    EXPECT_TRUE(tsapi::namespaceOf(method.name)) << method.name;
    EXPECT_NE(tsapi::namespaceOf(method.name), tsapi::Namespace::EventCore) << "EventCore has no requests";
    EXPECT_EQ(tsapi::findMethod(method.name), &method);
    names.push_back(method.name);
  }
  std::ranges::sort(names);
  EXPECT_EQ(std::ranges::adjacent_find(names), names.end());
  for (const tsapi::EventInfo &event : tsapi::kEvents)
    EXPECT_TRUE(tsapi::namespaceOf(event.name)) << event.name;
  EXPECT_FALSE(tsapi::namespaceOf("Ui/render"));
  EXPECT_EQ(tsapi::findMethod("UI/renders"), nullptr);
}

// Every result the rows write, filled member by member, is JSON.
template <class... T> void writeSamples(records::List<T...>) {
  const auto written = [](const auto &record) {
    std::string json;
    EXPECT_FALSE(bool(write(record, json))) << json;
    // In an array: QJsonDocument reads no bare value, and a result may be a bare text.
    QJsonParseError error{};
    QJsonDocument::fromJson(QByteArray::fromStdString("[" + json + "]"), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
  };
  (written(testsupport::sample<T>("a \"quoted\" \xC3\xA9\n text")), ...);
}

// An event's params are written with its row's keys, in their order; "[]" stands for every
// text, the one value a raw JSON member and a text both take.
template <class Row> void expectRowKeys(const Row &row) {
  using Params = typename Row::Params;
  if constexpr (std::is_void_v<Params>) {
    EXPECT_TRUE(row.paramsKeys.empty()) << row.name;
  } else {
    std::string json;
    EXPECT_FALSE(bool(write(testsupport::sample<Params>("[]"), json))) << row.name;
    const QJsonDocument written = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    ASSERT_TRUE(written.isObject()) << row.name << ": " << json;
    std::vector<std::string> keys;
    for (const auto key : std::views::split(row.paramsKeys, ' '))
      keys.emplace_back(key.begin(), key.end());
    EXPECT_EQ(std::size_t(written.object().size()), keys.size()) << row.name << ": " << json;
    std::size_t at = 0;
    for (const std::string &key : keys) {
      const std::size_t found = json.find('"' + key + "\":", at);
      ASSERT_NE(found, std::string::npos) << row.name << ": " << key << " after " << at << " in " << json;
      at = found;
    }
  }
}

} // namespace

TEST(MethodIndex, EveryResultIsWrittenAsJson) { writeSamples(tsapi::detail::ResultRecords{}); }

TEST(MethodIndex, EveryEventWritesItsRowsKeysInOrder) {
  std::apply([](const auto &...row) { (expectRowKeys(row), ...); }, tsapi::kEventTable);
}
