/*
 * Runs parseLaunchOptions over two tables of JSON texts, one that must parse and one that must be
 * refused. Each table row becomes a test of its own through a value-parameterized suite. Accepted
 * rows compare all three option fields, and refused rows check the start and shape of the error
 * text.
 */
#include "server/app/launch_options.h"

#include <gtest/gtest.h>

namespace {

struct Accepted {
  // Ends the generated test's name, so it must be unique in its table and hold no spaces or
  // dashes: "EmptyObject" runs as
  // Cases/LaunchOptionsAccepted.ReadsFieldsAndKeepsDefaults/EmptyObject.
  const char *name;
  const char *text;
  bool open;
  bool noExtensionRuntime;
  const char *config;
};

class LaunchOptionsAccepted : public testing::TestWithParam<Accepted> {};

TEST_P(LaunchOptionsAccepted, ReadsFieldsAndKeepsDefaults) {
  const Accepted &c = GetParam();
  auto options = parseLaunchOptions(c.text);
  // Has to stop the test here, since reading the fields of a result without a value is undefined;
  // error() is evaluated only when the check fails.
  ASSERT_TRUE(options.has_value()) << options.error().toStdString();
  EXPECT_EQ(options->open, c.open);
  EXPECT_EQ(options->noExtensionRuntime, c.noExtensionRuntime);
  EXPECT_EQ(options->config, c.config);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchOptionsAccepted,
    testing::Values(Accepted{"EmptyObject", "{}", false, false, ""},
                    Accepted{"LeadingWhiteSpace", "  \n{\"open\":true}", true, false, ""},
                    Accepted{"UnknownKeySkipped", R"({"noExtensionRuntime":true,"extra":[1,{"a":null}]})", false,
                             true, ""},
                    Accepted{"ConfigEscapesDecoded", R"({"config":"C:\\Users\\al\u00e9\\s.json","open":false})",
                             false, false, "C:\\Users\\al\xc3\xa9\\s.json"},
                    // keys are case-sensitive: "Open" is just an unknown key
                    Accepted{"KeysCaseSensitive", R"({"Open":true})", false, false, ""}),
    [](const auto &info) { return std::string(info.param.name); });

struct Rejected {
  const char *name;
  const char *text;
  const char *errorStart;
};

class LaunchOptionsRejected : public testing::TestWithParam<Rejected> {};

TEST_P(LaunchOptionsRejected, NamesTheErrorCode) {
  const Rejected &c = GetParam();
  auto options = parseLaunchOptions(c.text);
  ASSERT_FALSE(options.has_value());
  // Only the leading code is compared, so "[]" must give an error starting with expected_brace,
  // whatever detail follows.
  EXPECT_TRUE(options.error().startsWith(QLatin1String(c.errorStart))) << options.error().toStdString();
  // The whole message has to fit on one line.
  EXPECT_FALSE(options.error().contains(u'\n'));
}

INSTANTIATE_TEST_SUITE_P(Cases, LaunchOptionsRejected,
                         testing::Values(Rejected{"Empty", "", "no_read_input"},
                                         Rejected{"Array", "[]", "expected_brace"},
                                         Rejected{"String", "\"open\"", "expected_brace"},
                                         Rejected{"NumberForFlag", R"({"open":1})", "expected_true_or_false"},
                                         Rejected{"StringForFlag", R"({"open":"true"})", "expected_true_or_false"},
                                         Rejected{"NumberForPath", R"({"config":3})", "expected_quote"},
                                         Rejected{"CutShort", R"({"config":"abc)", "unexpected_end"},
                                         // an unknown key's value must still be well-formed
                                         Rejected{"MalformedUnknownValue", R"({"extra":[1,}})", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
