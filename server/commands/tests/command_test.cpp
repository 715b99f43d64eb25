#include "server/commands/builtin_command.h"
#include "server/commands/builtin_command_repository.h"
#include "server/commands/command_context.h"
#include "server/commands/command_controller.h"

#include "server/core/application_context.h"
#include "server/core/local_storage_service.h"
#include "server/core/service_registry.h"

#include "tests/support/core/profile_database.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"

#include <QPointer>

#include <glaze/json.hpp>

#include <gtest/gtest.h>

namespace {

// --- a small built-in extension ---

class HistoryCommand : public BuiltinCallbackCommand {
public:
  QString id() const override { return "history"; }
  QString name() const override { return "Calculator History"; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Calculator); }

  void execute(const CommandController &controller) override {
    ++calls;
    lastController = &controller;
    controllerAlive = const_cast<CommandController *>(&controller);
    context = controller.context();
    command = controller.command();
    fallbackText = controller.launchProps().fallbackText;
  }

  int calls = 0;
  const CommandController *lastController = nullptr;
  QPointer<CommandController> controllerAlive;
  ApplicationContext *context = nullptr;
  AbstractCmd *command = nullptr;
  std::optional<QString> fallbackText;
};

class AskCommand : public GuardedBuiltinCallbackCommand {
public:
  QString id() const override { return "quick"; }
  QString name() const override { return "Quick AI"; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Stars); }
  void execute(const CommandController &) override {}
};

class SearchCommand : public GuardedBuiltinCallbackCommand {
public:
  QString id() const override { return "search"; }
  QString name() const override { return "Search Files"; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::MagnifyingGlass); }
  QString navigationTitle() const override { return "Files"; }
  void execute(const CommandController &) override {}
};

// A command deriving from the bare base, which makes no context of its own.
class BareCommand : public BuiltinCommand {
public:
  QString id() const override { return "bare"; }
  QString name() const override { return "Bare"; }
  ImageURL iconUrl() const override { return {}; }
  CommandMode mode() const override { return CommandMode::View; }
};

class CalculatorExtension : public BuiltinCommandRepository {
public:
  CalculatorExtension() {
    addCommand(history);
    addCommand(search);
  }
  QString id() const override { return "calculator"; }
  QString displayName() const override { return "Calculator"; }
  QString description() const override { return "Do maths"; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Calculator); }

  std::shared_ptr<HistoryCommand> history = std::make_shared<HistoryCommand>();
  std::shared_ptr<SearchCommand> search = std::make_shared<SearchCommand>();
};

TEST(BuiltinCommandTest, IdentityComesFromTheExtensionStamp) {
  const CalculatorExtension extension;
  const HistoryCommand &history = *extension.history;
  EXPECT_EQ(history.uniqueId().toString(), "calculator:history");
  EXPECT_EQ(history.extensionId(), "calculator");
  EXPECT_EQ(history.commandId(), "history");
  EXPECT_EQ(history.repositoryName(), "calculator");
  EXPECT_EQ(history.repositoryDisplayName(), "Calculator");
  EXPECT_EQ(history.author(), "orvanta");
  EXPECT_EQ(history.authorHandle(), "orvanta");
  EXPECT_EQ(history.navigationTitle(), "Calculator History");
  EXPECT_EQ(history.navigationIcon(), history.iconUrl());
  EXPECT_EQ(history.mode(), CommandMode::NoView);
  EXPECT_FALSE(history.isExtension());
  EXPECT_FALSE(history.supportsFallback());
  EXPECT_FALSE(history.isInternal());
  EXPECT_FALSE(history.isDefaultDisabled());
  EXPECT_TRUE(history.description().isEmpty());
  EXPECT_TRUE(history.preferences().empty());
  EXPECT_TRUE(history.arguments().empty());
  EXPECT_TRUE(history.keywords().isEmpty());

  EXPECT_EQ(extension.search->uniqueId().toString(), "calculator:search");
  EXPECT_EQ(extension.search->navigationTitle(), "Files"); // a command's own title wins
  EXPECT_EQ(extension.search->mode(), CommandMode::View);
}

TEST(BuiltinCommandTest, ExtensionDefaults) {
  const CalculatorExtension extension;
  EXPECT_EQ(extension.name(), "calculator");
  EXPECT_EQ(extension.preferenceId(), "calculator");
  EXPECT_EQ(extension.author(), "orvanta");
  const std::vector<std::shared_ptr<AbstractCmd>> commands = extension.commands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], extension.history);
  EXPECT_EQ(commands[1], extension.search);
  EXPECT_TRUE(extension.preferences().empty());
  EXPECT_TRUE(extension.settingsPages().empty());
}

TEST(BuiltinCommandTest, GuardedCallbackCommandReportsTheViewMode) {
  EXPECT_EQ(AskCommand().mode(), CommandMode::View);
}

TEST(BuiltinCommandTest, CallbackContextRunsExecuteOnceWithAShortLivedController) {
  const CalculatorExtension extension;
  const std::shared_ptr<HistoryCommand> command = extension.history;
  ApplicationContext application;

  std::unique_ptr<CommandContext> context = command->createContext(command);
  ASSERT_NE(context, nullptr);
  EXPECT_NE(dynamic_cast<CallbackContext *>(context.get()), nullptr);
  EXPECT_EQ(context->command(), command);
  context->setContext(&application);

  LaunchProps props;
  props.fallbackText = "1+1";
  props.launchType = LaunchType::External;
  context->load(props);

  EXPECT_EQ(command->calls, 1);
  EXPECT_EQ(command->context, &application);
  EXPECT_EQ(command->command, command.get());
  EXPECT_EQ(command->fallbackText, std::optional<QString>("1+1"));
  EXPECT_NE(command->lastController, nullptr);
  EXPECT_TRUE(command->controllerAlive.isNull()); // destroyed when execute returned
  context->unload();
  EXPECT_EQ(command->calls, 1);
}

TEST(BuiltinCommandTest, ContextKeepsAShareOfItsCommand) {
  auto command = std::make_shared<HistoryCommand>();
  std::weak_ptr<HistoryCommand> watch = command;
  std::unique_ptr<CommandContext> context = command->createContext(command);
  command.reset();
  EXPECT_FALSE(watch.expired());
  context.reset();
  EXPECT_TRUE(watch.expired());
}

TEST(BuiltinCommandTest, OnlyLaunchableCommandsMakeContexts) {
  const auto history = std::make_shared<HistoryCommand>();
  const auto other = std::make_shared<HistoryCommand>();
  testsupport::LogCapture log;
  EXPECT_EQ(history->createContext(other), nullptr); // would run the other object
  EXPECT_EQ(log.texts(QtWarningMsg).size(), 1u);
  const auto bare = std::make_shared<BareCommand>();
  EXPECT_EQ(bare->createContext(bare), nullptr);
}

TEST(BuiltinCommandTest, ControllerStoresNoValuesYet) {
  HistoryCommand command;
  command.stampRepository("calculator", "Calculator");
  const CommandController controller(nullptr, &command, {});
  EXPECT_TRUE(controller.preferenceValues().empty());
  testsupport::LogCapture log;
  CommandController writable(nullptr, &command, {});
  PreferenceValues values;
  values["apiKey"] = "sk-secret";
  writable.setPreferenceValues(values);
  const std::vector<std::string> warned = log.texts(QtWarningMsg);
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_NE(warned[0].find("calculator:history"), std::string::npos) << warned[0];
  EXPECT_EQ(warned[0].find("sk-secret"), std::string::npos) << warned[0];
  EXPECT_TRUE(writable.preferenceValues().empty());
}

// The controller hands out the namespace named by the command's extension id, in the local
// storage of the application's registry.
TEST(BuiltinCommandTest, ControllerStorageIsTheExtensionsNamespace) {
  testsupport::TempProfile profile;
  const testsupport::ProfileMainDatabase opened = testsupport::openProfileMainDatabase();
  ASSERT_TRUE(opened.database) << opened.database.error();
  ServiceRegistry registry;
  registry.setLocalStorage(std::make_unique<LocalStorageService>(opened.database.connection()));
  LocalStorageService &service = *registry.localStorage();
  ApplicationContext application;
  application.services = &registry;
  HistoryCommand command;
  command.stampRepository("ext", "Extension");

  const CommandController controller(&application, &command, {});
  ASSERT_TRUE(controller.storage().setItem("filter", QStringLiteral("all")));
  EXPECT_EQ(service.getItem("ext", "filter"), QJsonValue(QStringLiteral("all")));
  ASSERT_TRUE(service.setItem("ext", "sort", 2));
  EXPECT_EQ(controller.storage().getItem("sort"), QJsonValue(2));
  EXPECT_EQ(service.listNamespaces(), QStringList{"ext"});

  // Without the application's storage it reads null and keeps nothing.
  ApplicationContext withoutRegistry;
  for (ApplicationContext *context : {static_cast<ApplicationContext *>(nullptr), &withoutRegistry}) {
    const CommandController detached(context, &command, {});
    EXPECT_FALSE(detached.storage().setItem("filter", QStringLiteral("other")));
    EXPECT_TRUE(detached.storage().getItem("filter").isNull());
  }
  EXPECT_EQ(service.getItem("ext", "filter"), QJsonValue(QStringLiteral("all")));
}

TEST(CommandTextTest, ManifestTexts) {
  const std::pair<const char *, CommandMode> modes[] = {
      {"view", CommandMode::View}, {"no-view", CommandMode::NoView}, {"View", CommandMode::Invalid},
      {"menu-bar", CommandMode::Invalid}, {"", CommandMode::Invalid}};
  for (const auto &[text, mode] : modes)
    EXPECT_EQ(commandModeFromText(QString(text)), mode) << text;
  const std::pair<const char *, CommandArgument::Type> types[] = {{"text", CommandArgument::Type::Text},
                                                                  {"password", CommandArgument::Type::Password},
                                                                  {"dropdown", CommandArgument::Type::Dropdown},
                                                                  {"number", CommandArgument::Type::Text}};
  for (const auto &[text, type] : types)
    EXPECT_EQ(CommandArgument::typeFromText(QString(text)), type) << text;
}

// --- typed commands and extensions ---

struct ConfirmPreferences {
  bool confirm = true;
  QString label = "default";
  static PreferenceSchema<ConfirmPreferences> preferenceSchema() {
    return {{&ConfirmPreferences::confirm, "confirm"}, {&ConfirmPreferences::label, "label"}};
  }
};

struct PowerPreferences {
  bool sound = true;
  static PreferenceSchema<PowerPreferences> preferenceSchema() { return {{&PowerPreferences::sound, "sound"}}; }
};

PreferenceValues valuesOf(std::string_view json) {
  glz::generic value;
  EXPECT_FALSE(glz::read_json(value, json));
  return value.get_object();
}

class LockCommand : public TypedCallbackCommand<ConfirmPreferences, PowerPreferences> {
public:
  QString id() const override { return "lock"; }
  QString name() const override { return "Lock"; }
  ImageURL iconUrl() const override { return {}; }
  ConfirmPreferences defaults() const override { return {.confirm = false, .label = "lock"}; }

  void execute(const TypedCommandController<ConfirmPreferences, PowerPreferences> &controller) override {
    executed.push_back({controller.preferences(), controller.extensionPreferences()});
    sameCommand = controller.command() == this;
  }
  void preferencesChanged(const ConfirmPreferences &preferences) override { changed.push_back(preferences); }

  std::vector<std::pair<ConfirmPreferences, PowerPreferences>> executed;
  std::vector<ConfirmPreferences> changed;
  bool sameCommand = false;
};

TEST(TypedCommandTest, CallbackCommandReadsItsRecordsOverItsDefaults) {
  const auto lock = std::make_shared<LockCommand>();
  const std::vector<Preference> declared = lock->preferences();
  ASSERT_EQ(declared.size(), 2u);
  EXPECT_EQ(declared[0].defaultValue->dump().value(), "false"); // the command's defaults, not P{}
  EXPECT_EQ(declared[1].defaultValue->dump().value(), R"("lock")");

  lock->preferenceValuesChanged(valuesOf(R"({"confirm":"1"})"));
  ASSERT_EQ(lock->changed.size(), 1u);
  EXPECT_TRUE(lock->changed[0].confirm);
  EXPECT_EQ(lock->changed[0].label, "lock"); // unset fields keep the command's defaults

  // The controller answers no stored values yet, so a launch runs on the defaults.
  std::unique_ptr<CommandContext> context = lock->createContext(lock);
  context->load({});
  ASSERT_EQ(lock->executed.size(), 1u);
  EXPECT_FALSE(lock->executed[0].first.confirm);
  EXPECT_EQ(lock->executed[0].first.label, "lock");
  EXPECT_TRUE(lock->executed[0].second.sound);
  EXPECT_TRUE(lock->sameCommand);
}

class ClipboardExtension : public TypedCommandRepository<ConfirmPreferences> {
public:
  QString id() const override { return "clipboard"; }
  QString displayName() const override { return "Clipboard"; }
  QString description() const override { return {}; }
  ImageURL iconUrl() const override { return {}; }
  void preferencesInitialized(const ConfirmPreferences &preferences) override { initialized.push_back(preferences); }
  void preferencesChanged(const ConfirmPreferences &preferences) override { changed.push_back(preferences); }
  std::vector<ConfirmPreferences> initialized;
  std::vector<ConfirmPreferences> changed;
};

TEST(TypedCommandTest, ExtensionHandsEachValuesEntryToItsHook) {
  ClipboardExtension extension;
  ASSERT_EQ(extension.preferences().size(), 2u);
  EXPECT_EQ(extension.preferences()[1].name, "label");

  extension.preferenceValuesLoaded(valuesOf(R"({"confirm":false})"));
  extension.applyPreferenceValues(valuesOf(R"({"label":"x"})"));
  ASSERT_EQ(extension.initialized.size(), 1u);
  ASSERT_EQ(extension.changed.size(), 1u);
  EXPECT_FALSE(extension.initialized[0].confirm);
  EXPECT_EQ(extension.initialized[0].label, "default");
  EXPECT_TRUE(extension.changed[0].confirm); // each entry starts again from a default record
  EXPECT_EQ(extension.changed[0].label, "x");
}

} // namespace
