/*
 * Describes the tray menu as plain data and turns a picked entry back into a signal. menu() works
 * only from the state passed in and the current translation, so entries built earlier do not
 * follow a later change. The Entry value links the two halves: it is stored with each text and is
 * what choose() switches on.
 */
#include "server/desktop/tray_service.h"

#include "server/core/settings_page_keys.h"

TrayService::~TrayService() = default;

std::vector<TrayService::MenuEntry> TrayService::menu(const MenuState &state) {
  // The defaults of MenuEntry already make a separator, with no text.
  const MenuEntry separator{};
  std::vector<MenuEntry> entries;
  entries.push_back({Entry::Toggle, tr("Toggle Orvanta")});
  const QString title =
      state.version.isEmpty() ? QStringLiteral("Orvanta") : QStringLiteral("Orvanta %1").arg(state.version);
  entries.push_back({Entry::Title, title, false});
  entries.push_back(separator);
  entries.push_back({Entry::About, tr("About Orvanta")});
  if (state.updatesEnabled) {
    // Both texts share one Entry, so picking either raises the same signal.
    entries.push_back({Entry::Update, state.availableUpdate.isEmpty()
                                          ? tr("Check for Updates…")
                                          : tr("Update Available: %1").arg(state.availableUpdate)});
  }
  entries.push_back({Entry::Settings, tr("Settings…")});
  entries.push_back(separator);
  entries.push_back({Entry::Sponsor, tr("Sponsor Orvanta")});
  entries.push_back({Entry::Discord, tr("Join the Discord")});
  entries.push_back({Entry::Follow, tr("Follow on X")});
  entries.push_back(separator);
  entries.push_back({Entry::Quit, tr("Quit Orvanta")});
  return entries;
}

void TrayService::choose(Entry entry) {
  switch (entry) {
  case Entry::Toggle:
    emit toggleRequested();
    break;
  case Entry::About:
    emit openSettingsRequested(SettingsPageKey::kAbout);
    break;
  case Entry::Update:
    emit checkForUpdatesRequested();
    break;
  case Entry::Settings:
    emit openSettingsRequested(QString());
    break;
  case Entry::Sponsor:
    emit openLinkRequested(Link::Sponsor);
    break;
  case Entry::Discord:
    emit openLinkRequested(Link::Discord);
    break;
  case Entry::Follow:
    emit openLinkRequested(Link::Follow);
    break;
  case Entry::Quit:
    emit quitRequested();
    break;
  // Named instead of left to a default, so a compiler can warn when a new Entry is not handled.
  case Entry::Title:
  case Entry::Separator:
    break;
  }
}
