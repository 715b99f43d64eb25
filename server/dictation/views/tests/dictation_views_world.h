// The dictation views as the user meets them: a headless launcher whose application context holds
// the dictation world's registry (fake speech provider "p" with the transcription model "a:b" and
// the completion model "writer", a PulseAudio daemon as the microphone), toasts, an application
// service with "code" ("Code", with an icon) and "mail" ("Mail"), and a settings controller whose
// windows note what they are asked. A root view sits at the bottom of the stack.
//
// GUI thread only.
#pragma once

#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/toast_service.h"
#include "server/dictation/views/transcribe_command.h"
#include "server/images/builtin_icons.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/dictation/dictation_world.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/views/recording_settings_window.h"

#include <QCoreApplication>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dictationviews {

class StackRoot : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return {}; }
  QVariantMap qmlProperties() const override { return {}; }
};

class ViewsWorld {
public:
  ViewsWorld() {
    dictationtest::microphone(); // before anything touches audio
    launcher.emplace();
    world.emplace(); // the last registry made: the one application pickers read
    ServiceRegistry &registry = world->registry;
    registry.setToastService(std::make_unique<ToastService>());
    registry.setAppService(std::make_unique<AppService>([]() -> std::unique_ptr<AbstractAppDatabase> {
      auto database = std::make_unique<testsupport::FakeAppDatabase>();
      testsupport::TestApplicationTraits withIcon;
      withIcon.icon = ImageURL(BuiltinIcon::Code);
      database->applications = {
          std::make_shared<testsupport::TestApplication>(QStringLiteral("code"), QStringLiteral("Code"), QStringList{},
                                                         withIcon),
          std::make_shared<testsupport::TestApplication>(QStringLiteral("mail"), QStringLiteral("Mail")),
      };
      return database;
    }));
    launcher->context().services = &registry;
    settings.emplace(&launcher->context());
    launcher->context().settings = &settings->controller;
    nav().pushView(root = new StackRoot);
    QObject::connect(&nav(), &NavigationController::showHudRequested, &nav(),
                     [this](const QString &title, const std::optional<ImageURL> &icon) {
                       notices.push_back(icon ? title.toStdString() + " <" + icon->toString().toStdString() + ">"
                                              : title.toStdString());
                     });
    QObject::connect(&nav(), &NavigationController::dictationHudRequested, &nav(),
                     [this](DictationSession *session) { hudSessions.push_back(session); });
  }
  ~ViewsWorld() {
    // The views go while the services they ask still exist.
    launcher->context().settings = nullptr;
    settings.reset();
    launcher.reset();
    world.reset();
  }
  ViewsWorld(const ViewsWorld &) = delete;
  ViewsWorld &operator=(const ViewsWorld &) = delete;

  NavigationController &nav() { return launcher->nav(); }
  ApplicationContext &context() { return launcher->context(); }
  DictationService &service() { return world->service(); }
  DictationStyles &styles() { return service().styles(); }
  template <class View> View *current() { return dynamic_cast<View *>(nav().currentView()); }
  QString title() const {
    const NavigationController::ViewState *state = launcher->nav().currentViewState();
    return state ? state->navigationTitle : QString();
  }
  // The toast shown now, as "<style> <title>", or empty.
  std::string toast() {
    const Toast *shown = world->registry.toastService()->current();
    return shown ? std::to_string(int(shown->style())) + " " + shown->title().toStdString() : std::string();
  }
  // Runs the zero-delay work of the stack (pops, deletions) and queued handlers.
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  std::optional<testsupport::HeadlessLauncher> launcher;
  std::optional<dictationtest::DictationWorld> world;
  std::optional<testsupport::RecordingSettings> settings;
  StackRoot *root = nullptr;
  // The HUD notices asked for ("<title>" or "<title> <icon URL>"), and the dictations handed to it.
  std::vector<std::string> notices;
  std::vector<DictationSession *> hudSessions;
};

// Runs "Dictate" as a launch from `origin` would, with this "dictationAction" preference.
inline void runDictate(ViewsWorld &w, LaunchType origin = LaunchType::Launcher,
                       DictationAction preferred = DictationAction::Paste) {
  TranscribeCommand command;
  LaunchProps props;
  props.launchType = origin;
  CommandController controller(&w.context(), &command, props);
  DictationPreferences preferences;
  preferences.dictationAction = preferred;
  command.execute(TypedCommandController<NoPreferences, DictationPreferences>(controller, {}, preferences));
}

// The actions of a view's panel, in order.
inline std::vector<AbstractAction *> panelActions(const BaseView *view) {
  std::vector<AbstractAction *> actions;
  const auto *list = view ? dynamic_cast<const ActionListView *>(view->actionPanelView()) : nullptr;
  if (!list || !list->state())
    return actions;
  for (const auto &section : list->state()->sections())
    for (const auto &action : section->actions())
      actions.push_back(action.get());
  return actions;
}

inline std::vector<std::string> panelTitles(const BaseView *view) {
  std::vector<std::string> titles;
  for (const AbstractAction *action : panelActions(view))
    titles.push_back(action->title().toStdString());
  return titles;
}

// The first shortcut a panel of this preset gives its first action.
inline Keyboard::Shortcut presetShortcut(int preset) {
  ActionPanelState state;
  state.setShortcutPreset(preset);
  return state.shortcutPreset().empty() ? Keyboard::Shortcut() : state.shortcutPreset().front();
}

} // namespace dictationviews

namespace dictationviews {

// Makes saving `file` of the data folder fail while it lives: a folder with something in it
// stands where the new file would be written.
class BlockedSave {
public:
  explicit BlockedSave(const std::filesystem::path &file) : m_temporary(file.string() + ".tmp") {
    std::filesystem::create_directories(m_temporary / "in-the-way");
  }
  ~BlockedSave() {
    std::error_code ignored;
    std::filesystem::remove_all(m_temporary, ignored);
  }
  BlockedSave(const BlockedSave &) = delete;
  BlockedSave &operator=(const BlockedSave &) = delete;

private:
  std::filesystem::path m_temporary;
};

} // namespace dictationviews
