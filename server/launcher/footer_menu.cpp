// The launcher's footer menu; see the header.
#include "server/launcher/footer_menu.h"

#include "build_info.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/settings_page_keys.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/launcher/abstract_footer_menu_links.h"
#include "server/views/action_panel_controller.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/navigation_controller.h"
#include "server/views/settings_controller.h"

#include <functional>

// The panel is a child of the menu and goes with it. The entries are built before setLinks() can
// run, so they read m_links when they are chosen, not here.
FooterMenu::FooterMenu(ApplicationContext &context, QObject *parent)
    : QObject(parent), m_context(context), m_panel(new ActionPanelController(&context, this)) {
  build();
}

void FooterMenu::build() {
  auto state = std::make_unique<ActionPanelState>();
  state->title = QStringLiteral("Orvanta");
  state->id = QStringLiteral("footer-menu");
  state->firstActionIsPrimary = false;
  state->setShortcutPreset(ActionPanelState::NoShortcutPreset);
  // Wraps a settings step as an action callback: the launcher window closes first, then the step
  // runs. The step is moved into the returned lambda, so each entry owns its own. With no settings
  // controller in the context, the entry only closes the window.
  const auto hideThen = [](std::function<void(SettingsController &)> open) {
    return [open = std::move(open)](ApplicationContext *context) {
      context->navigation->closeWindow();
      if (context->settings)
        open(*context->settings);
    };
  };

  ActionPanelSectionState *places = state->addSection();
  places->addAction(std::make_shared<StaticAction>(
      tr("Open Settings"), ImageURL(BuiltinIcon::Cog),
      hideThen([](SettingsController &settings) { settings.ensureWindow(); })));
  places->addAction(std::make_shared<StaticAction>(
      tr("Keyboard Shortcuts"), ImageURL(BuiltinIcon::Keyboard),
      hideThen([](SettingsController &settings) { settings.openPage(SettingsPageKey::kShortcuts); })));
  places->addAction(std::make_shared<StaticAction>(
      tr("Extension Store"), ImageURL(BuiltinIcon::Cart), [this](ApplicationContext *context) {
        // Unlike the settings entries, this one keeps the launcher up. Going back to the root and
        // emptying the search first puts the listing directly above the root with no leftover
        // filter. When there are no links, or they give no listing, the user is left at the root.
        NavigationController *navigation = context->navigation;
        navigation->popToRoot(true);
        navigation->clearSearchText();
        if (BaseView *listing = m_links ? m_links->createStoreListing() : nullptr)
          navigation->pushView(listing);
      }));

  ActionPanelSectionState *links = state->addSection();
  links->addAction(std::make_shared<StaticAction>(tr("Documentation"), ImageURL(BuiltinIcon::Book), [this] {
    // With no links installed the && stops at false, so the click ends in the failure toast
    // instead of a null access.
    reportPageOpened(m_links && m_links->openTarget(QString::fromLatin1(build_info::documentationUrl)));
  }));
  links->addAction(std::make_shared<StaticAction>(tr("Report a Bug"), ImageURL(BuiltinIcon::Bug), [this] {
    // The address is asked for at the click, not when the menu is built.
    reportPageOpened(m_links && m_links->openUrl(m_links->bugReportUrl()));
  }));
  links->addAction(std::make_shared<StaticAction>(
      tr("About Orvanta"), ImageURL(BuiltinIcon::Info01),
      hideThen([](SettingsController &settings) { settings.openPage(SettingsPageKey::kAbout); })));

  // The panel takes the state over, so both sections must be filled by now; `state` is empty
  // afterwards.
  m_panel->setActionState(std::move(state));
}

void FooterMenu::toggle() { m_panel->toggle(true); }

void FooterMenu::reportPageOpened(bool started) {
  if (started) {
    // Navigation is used unchecked, so the context needs one before an entry runs; services may be
    // null, and then no toast shows.
    m_context.navigation->showHud(tr("Opened in browser"));
    return;
  }
  // The launcher stays up: the toast shows in its footer.
  if (ToastService *toasts = m_context.services ? m_context.services->toastService() : nullptr)
    toasts->setToast(tr("Failed to open the page"), ToastStyle::danger, QString(), ToastService::kDefaultDurationMs);
}
