// What the vendor providers' tests share: a local server in a temporary profile, an entry's
// settings, a provider whose model fetch the test calls itself, uploads made and read back as
// (name, value) fields, and chat requests as written.
#pragma once

#include "server/ai/providers/openai_codec.h"
#include "server/ai/providers/openai_compatible_provider.h"

#include "server/core/directories.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vendortest {

using ModelsResult = AI::OpenAICompatibleProvider::ModelsResult;
using Fields = std::vector<std::pair<QByteArray, QByteArray>>;

inline PreferenceValues entrySettings(const QString &url, const QString &apiKey = {}) {
  PreferenceValues values;
  values["url"] = url.toStdString();
  values["apiKey"] = apiKey.toStdString();
  return values;
}

// The provider with its fetch in reach of the test.
template <class P> class Fetching : public P {
public:
  using P::P;
  using P::fetchModels;

  ModelsResult fetched() {
    QFuture<ModelsResult> future = this->fetchModels();
    if (!testsupport::waitUntil([&] { return future.isFinished(); }))
      return std::unexpected("the fetch did not end");
    if (future.isCanceled() || future.resultCount() == 0)
      return std::unexpected("the fetch was cancelled");
    return future.result();
  }
};

// (name, value) of each part of a received upload; a file part gives its file name.
inline Fields uploadFields(const testsupport::ReceivedRequest &request) {
  const auto parts = testsupport::parseMultipart(request.header("content-type"), request.body);
  EXPECT_TRUE(parts) << "not a multipart body";
  Fields fields;
  for (const testsupport::FormPart &part : parts.value_or(QList<testsupport::FormPart>{}))
    fields.emplace_back(part.name, part.fileName ? *part.fileName : part.body);
  return fields;
}

// Transcribes a short recording with `model` and returns the fields of the upload as received.
inline Fields uploadOf(AI::OpenAICompatibleProvider &provider, const testsupport::LocalHttpServer &server,
                       const std::string &model, std::optional<std::string> language,
                       std::vector<std::string_view> vocabulary = {}) {
  const qsizetype before = server.received().size();
  auto future = provider.transcribe({.channels = 1, .sampleRate = 16000, .samples = {1, 2}},
                                    {.model = model, .language = std::move(language), .vocabulary = std::move(vocabulary)});
  EXPECT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }));
  EXPECT_EQ(server.received().size(), before + 1);
  if (server.received().size() != before + 1)
    return {};
  EXPECT_TRUE(future.result()) << future.result().error();
  return uploadFields(server.received().back());
}

inline std::string written(const AI::openai::ChatCompletionRequest &request) {
  const auto json = AI::openai::writeRequest(request);
  EXPECT_TRUE(json) << json.error();
  return json.value_or("");
}

class VendorTest : public ::testing::Test {
protected:
  VendorTest() {
    std::filesystem::create_directories(core::cacheDir());
    server.setResponse("/v1/audio/transcriptions", {200, R"({"text":"heard"})", "application/json"});
  }

  QString serverUrl(const QString &path = {}) const { return server.baseUrl().toString() + path; }

  testsupport::TempProfile profile;
  testsupport::LocalHttpServer server;
};

inline testsupport::CannedResponse json(QByteArray body, int status = 200) {
  return {status, std::move(body), "application/json"};
}

} // namespace vendortest
