// The launcher's guard for extension commands: refused with a toast while the extension manager
// does not run; built-in commands always pass; with the manager running, a command whose required
// preference has neither a value nor a default gets the form that asks for it, and saving the form
// stores the values and starts the command. The manager is the real child, the preferences land in
// the temporary profile's configuration file and its main database.
#include "server/app/extension_launch_guard.h"

#include "server/commands/builtin_command.h"
#include "server/commands/builtin_command_repository.h"
#include "server/commands/command_context.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/local_storage_service.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/extensions/manager/extension_manager.h"
#include "server/extensions/views/missing_preference_view_host.h"
#include "server/images/builtin_icons.h"
#include "server/root/command_root_item.h"
#include "server/root/root_entrypoints.h"
#include "server/root/root_item_manager.h"
#include "server/views/list_view_host.h"
#include "server/views/navigation_controller.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <QJsonObject>
#include <QStandardPaths>

#include <glaze/glaze.hpp>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

// Checks the launch guard at two levels. The first test calls admit() directly on stub commands
// and reads the toast it leaves. The fixture tests go through launchCommand() of a headless
// launcher, where the guard stands between the command and its context and may put a form on the
// view stack instead. They judge the outcome by shared state: the vector of recorded launches, the
// current view, and what reached the configuration file or the database. A fixture test installs a
// command with its declarations first, launches it, and then fills in and submits the form if it
// appeared.
class PlainCommand : public BuiltinCommand {
public:
  explicit PlainCommand(bool extension) : m_extension(extension) {}
  QString id() const override { return QStringLiteral("plain"); }
  QString name() const override { return QStringLiteral("Plain"); }
  ImageURL iconUrl() const override { return {}; }
  CommandMode mode() const override { return CommandMode::NoView; }
  bool isExtension() const override { return m_extension; }

private:
  bool m_extension;
};

TEST(ExtensionLaunchGuard, ExtensionCommandsWaitForTheirRuntime) {
  testsupport::TempProfile profile;
  ServiceRegistry registry;
  registry.setToastService(std::make_unique<ToastService>());
  ApplicationContext context;
  context.services = &registry;
  // Never started, so it stands for a manager that exists but does not run.
  ExtensionManager stopped;
  const auto builtin = std::make_shared<PlainCommand>(false);
  const auto extension = std::make_shared<PlainCommand>(true);

  // A guard without a manager has to refuse just like one whose manager is stopped, so both go
  // through the same checks.
  for (const ExtensionManager *manager : std::array<const ExtensionManager *, 2>{&stopped, nullptr}) {
    ExtensionLaunchGuard guard(manager);
    // The refusal at the end of the first round leaves its toast up; without clearing it, the
    // check that a built-in command shows none would fail in the second round.
    registry.toastService()->clear();
    EXPECT_TRUE(guard.admit(builtin, context));
    EXPECT_EQ(registry.toastService()->current(), nullptr);
    EXPECT_FALSE(guard.admit(extension, context));
    const Toast *toast = registry.toastService()->current();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->title(), "Extension manager is not running");
    EXPECT_EQ(toast->style(), ToastStyle::danger);
  }
}

// --- required preferences ---

// An installed command as the launcher sees it: its launches are recorded with their arguments.
class RecordingCommand : public BuiltinCommand {
public:
  // The vector is kept by reference here and in the contexts made below, so it must still exist
  // whenever a context is loaded.
  RecordingCommand(bool extension, std::vector<Preference> preferences, std::vector<ArgumentValues> &launches)
      : m_extension(extension), m_preferences(std::move(preferences)), m_launches(launches) {}
  // The ids differ so that the built-in command gets an entry of its own; "forecast" is also the
  // key that storedInFile() and the database check look under.
  QString id() const override { return m_extension ? u"forecast"_s : u"clock"_s; }
  QString name() const override { return u"Forecast"_s; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Hammer); }
  CommandMode mode() const override { return CommandMode::NoView; }
  bool isExtension() const override { return m_extension; }
  std::vector<Preference> preferences() const override { return m_preferences; }
  std::unique_ptr<CommandContext> createContext(const std::shared_ptr<AbstractCmd> &self) const override {
    class Context : public CommandContext {
    public:
      Context(std::shared_ptr<AbstractCmd> command, std::vector<ArgumentValues> &launches)
          : CommandContext(std::move(command)), m_launches(launches) {}
      // A launch counts only when the context is loaded: creating a context records nothing.
      void load(const LaunchProps &props) override { m_launches.push_back(props.arguments); }

    private:
      std::vector<ArgumentValues> &m_launches;
    };
    return std::make_unique<Context>(self, m_launches);
  }

private:
  bool m_extension;
  std::vector<Preference> m_preferences;
  std::vector<ArgumentValues> &m_launches;
};

// The id is the provider's key in the configuration file and the start of the database namespace
// "weather:preferences". The display name is what the form reports as its command name, while the
// view's title is the command's own "Forecast".
class WeatherExtension : public BuiltinCommandRepository {
public:
  explicit WeatherExtension(std::shared_ptr<RecordingCommand> command) { addCommand(std::move(command)); }
  QString id() const override { return u"weather"_s; }
  QString displayName() const override { return u"Weather"_s; }
  QString description() const override { return {}; }
  ImageURL iconUrl() const override { return {}; }
};

// Leaves `required` as Preference initialises it; the form tests never set it and rely on it being
// true. The title repeats the name, and there is no default value.
Preference required(const char *name, Preference::Data data = {}) {
  Preference preference;
  preference.name = QString::fromUtf8(name);
  preference.title = preference.name;
  preference.data = std::move(data);
  return preference;
}

// Wires a launcher with a running extension manager, the real root item manager and the guard,
// over a plain list view as the root that popToRoot() returns to.
class RequiredPreferences : public testing::Test {
protected:
  RequiredPreferences() {
    // ASSERT macros cannot be used in a constructor, so a failed step here is recorded and the
    // set-up goes on.
    EXPECT_TRUE(database.database) << database.database.error();
    launcher.services().setToastService(std::make_unique<ToastService>());
    launcher.services().setExtensionManager(std::make_unique<ExtensionManager>());
    // The manager has to run before a command is launched: otherwise the guard refuses with a
    // toast and the form under test never appears.
    EXPECT_TRUE(launcher.services().extensionManager()->start());
    auto manager = std::make_unique<RootItemManager>(launcher.config(), &storage);
    // The pointer is taken before ownership moves to the registry, and is valid only while the
    // registry keeps the manager.
    rootItems = manager.get();
    launcher.services().setRootItemManager(std::move(manager));
    nav().setEntrypointDirectory(std::make_shared<RootEntrypointDirectory>(*rootItems));
    nav().setLaunchGuard(std::make_shared<ExtensionLaunchGuard>(launcher.services().extensionManager()));
    nav().pushView(new ListViewHost);
  }
  // Stops the child while the launcher and its services still exist, since members are destroyed
  // only after this body.
  ~RequiredPreferences() override { launcher.services().extensionManager()->stop(); }

  NavigationController &nav() { return launcher.nav(); }

  // Registers the command with these declarations and stored values.
  std::shared_ptr<RecordingCommand> install(std::vector<Preference> preferences, const char *stored = nullptr,
                                            bool extension = true) {
    // The provider is registered and reloaded before values are stored, because they are stored
    // under the command's unique id. A null `stored` writes nothing at all, which differs from
    // storing an explicit null for a name.
    auto command = std::make_shared<RecordingCommand>(extension, std::move(preferences), launches);
    rootItems->addProvider(std::make_unique<ExtensionRootProvider>(std::make_shared<WeatherExtension>(command)));
    rootItems->reloadProviders();
    if (stored) {
      glz::generic values;
      // Glaze returns an error context that converts to true on failure, hence EXPECT_FALSE for a
      // successful parse.
      EXPECT_FALSE(glz::read_json(values, std::string(stored)));
      EXPECT_TRUE(rootItems->setPreferenceValues(command->uniqueId(), values.get_object()));
    }
    return command;
  }

  // Null when another kind of view is on top, so the tests use it both to reach the form and to
  // tell that it is closed.
  MissingPreferenceViewHost *form() { return qobject_cast<MissingPreferenceViewHost *>(nav().currentView()); }

  // The stored preferences of the command in the user's configuration file, as JSON.
  std::string storedInFile() {
    glz::generic root;
    EXPECT_FALSE(glz::read_jsonc(root, testsupport::readFile(launcher.config().userConfigPath())));
    // Walks down one key at a time; a missing key or a value that is no object ends in "absent"
    // instead of a failed lookup, so the comparison in the test shows what happened.
    const glz::generic *at = &root;
    for (const char *key : {"providers", "weather", "entrypoints", "forecast", "preferences"}) {
      if (!at->is_object() || !at->get_object().contains(key))
        return "absent";
      at = &at->get_object().at(key);
    }
    return glz::write_json(*at).value_or("unwritable");
  }

  // Set while members are initialised, thus before the constructor's body starts the manager.
  // findExecutable() gives an empty string when no node is on the path.
  testsupport::ScopedVariable node{"ORVANTA_NODE_BIN", QStandardPaths::findExecutable(QStringLiteral("node"))};
  testsupport::HeadlessLauncher launcher;
  testsupport::ProfileMainDatabase database = testsupport::openProfileMainDatabase();
  // Built from the open connection, so it has to be declared after `database`.
  LocalStorageService storage{database.database.connection()};
  RootItemManager *rootItems = nullptr;
  std::vector<ArgumentValues> launches;
};

TEST_F(RequiredPreferences, OnlyAMissingValueHoldsTheCommandBack) {
  // Each case declares a name of its own, so nothing an earlier case stored is in its way.
  const auto token = [](const char *name, std::optional<QString> defaultValue = std::nullopt, bool isRequired = true) {
    Preference preference = required(name);
    if (defaultValue)
      preference.setDefaultValue(*defaultValue);
    preference.required = isRequired;
    return preference;
  };
  // A stored null counts as missing, but a stored empty text counts as a value: {"b":null} brings
  // up the form, {"c":""} starts the command. The last case lacks its required value too and still
  // starts, because it is not an extension command.
  const struct {
    const char *name;
    Preference preference;
    const char *stored;
    bool extension;
    bool launched;
  } cases[] = {
      {"required with a default", token("a", u"d"_s), nullptr, true, true},
      {"stored null", token("b"), R"({"b":null})", true, false},
      {"stored empty text", token("c"), R"({"c":""})", true, true},
      {"not required", token("d", std::nullopt, false), nullptr, true, true},
      {"nothing stored", token("e"), nullptr, true, false},
      {"a built-in command", token("f"), nullptr, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    launches.clear();
    // A held-back case leaves its form on the stack. Without this, the form of "stored null" would
    // still be on top when "stored empty text" expects none.
    nav().popToRoot(false);
    const auto command = install({c.preference}, c.stored, c.extension);
    nav().launchCommand(command, {});
    // Exactly one of the two outcomes is accepted: one recorded launch and no form, or a form and
    // no launch.
    EXPECT_EQ(launches.size(), c.launched ? 1u : 0u);
    EXPECT_EQ(form() != nullptr, !c.launched);
  }
}

TEST_F(RequiredPreferences, TheFormAsksSavesAndStartsTheCommandOnce) {
  // Three required fields, one of them already stored, so the form should ask for two.
  const auto command = install({required("token"), required("secret", Preference::PasswordData{}),
                                required("units", Preference::CheckboxData{})},
                               R"({"units":true})");
  nav().createCompletion({}, {});
  nav().launchCommand(command, {});
  EXPECT_TRUE(launches.empty());
  MissingPreferenceViewHost *host = form();
  ASSERT_TRUE(host);
  EXPECT_EQ(host->commandName(), "Weather");
  EXPECT_EQ(host->prefModel()->rowCount(), 2) << "only what is missing";
  EXPECT_EQ(nav().currentViewState()->navigationTitle, "Forecast");
  EXPECT_EQ(nav().currentViewState()->navigationIcon, ImageURL(BuiltinIcon::Hammer));

  // Nothing entered: the form stays and says why.
  host->submit();
  const Toast *toast = launcher.services().toastService()->current();
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->title(), "Please fill in all required fields");
  EXPECT_EQ(toast->style(), ToastStyle::danger);
  // The same object, not a second form pushed in its place.
  EXPECT_EQ(form(), host);
  EXPECT_TRUE(launches.empty());

  // Rows count only the missing fields: 0 is "token" and 1 is "secret", as "units" has no row.
  host->prefModel()->setFieldValue(0, u"k1"_s);
  host->prefModel()->setFieldValue(1, u"hunter2"_s);
  host->submit();
  EXPECT_EQ(form(), nullptr) << "the form is gone";
  ASSERT_EQ(launches.size(), 1u) << "started once, this time for real";
  // Only the form's fields were written: "units" is as it was.
  EXPECT_EQ(storedInFile(), R"({"units":true,"token":"k1"})");
  // The password must not reach the configuration file; it is kept in the database, under the
  // command's id and the field's name, "forecast.secret".
  EXPECT_EQ(testsupport::readFile(launcher.config().userConfigPath()).find("hunter2"), std::string::npos);
  EXPECT_EQ(storage.listNamespaceItems("weather:preferences"), (QJsonObject{{"forecast.secret", "hunter2"}}));
}

TEST_F(RequiredPreferences, AFailedStoreKeepsTheForm) {
  const auto command = install({required("token")});
  nav().launchCommand(command, {});
  MissingPreferenceViewHost *host = form();
  ASSERT_TRUE(host);
  host->prefModel()->setFieldValue(0, u"k1"_s);
  // A folder in the temporary file's place: the configuration cannot be written.
  const std::filesystem::path temporary = std::filesystem::path(launcher.config().userConfigPath()).concat(".tmp");
  // The file inside keeps the folder from being empty, so a plain remove cannot clear it away.
  testsupport::writeFile(temporary / "keep", "x");
  host->submit();
  // Removed before the second submit, which needs the path free to succeed.
  std::filesystem::remove_all(temporary);
  EXPECT_EQ(form(), host);
  EXPECT_TRUE(launches.empty());
  const Toast *toast = launcher.services().toastService()->current();
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->title(), "Failed to save preferences");
  // No value is entered again: this succeeds only if the form kept "k1" through the failed save.
  host->submit();
  EXPECT_EQ(form(), nullptr);
  // One launch in total, so the failed attempt started nothing.
  EXPECT_EQ(launches.size(), 1u);
}

} // namespace
