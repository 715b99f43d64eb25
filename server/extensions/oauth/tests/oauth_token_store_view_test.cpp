// The token-set view on a headless launcher, over the OAuth service on a real plain main database
// and a clipboard service whose server loops back: its rows, its panels, its search, the removal
// behind a confirmation with two views open, and copies that stay out of the clipboard history.
#include "server/extensions/oauth/oauth_token_store_view_host.h"

#include "server/clipboard/clipboard_service.h"
#include "server/config/keybind_manager.h"
#include "server/core/directories.h"
#include "server/core/main_database.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/extensions/oauth/oauth_service.h"
#include "server/launcher/launcher_window.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/alert_model.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/wait_until.h"

#include <QDateTime>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using OAuth::TokenSet;

namespace {

// Follows token sets from a real store to the rows, panels, confirmation and clipboard writes that
// a user meets. ViewWorld fills a headless launcher's registry; a test stores sets, pushes a view
// with open() and compares the texts that rows() and panel() make of it. Two clocks are at work:
// storeTime stamps what the store writes, and kNow is the view's present, by which it judges
// expiry. Removal goes from the primary action through the alert to the store, whose change then
// reaches the open views.
constexpr std::int64_t kNow = 1'700'000'000;

// The token is made from the extension id, "alpha" giving "access-alpha", so a copied text tells
// which set it came from.
TokenSet tokenSet(const QString &extension, std::optional<QString> provider = {}) {
  return TokenSet{.extensionId = extension,
                  .accessToken = u"access-"_s + extension,
                  .providerId = std::move(provider),
                  .refreshToken = std::nullopt,
                  .idToken = std::nullopt,
                  .scope = std::nullopt,
                  .expiresIn = std::nullopt,
                  .updatedAt = 0};
}

// A shown launcher whose registry holds the OAuth service, toasts and a loopback clipboard.
struct ViewWorld {
  ViewWorld() {
    ServiceRegistry &services = launcher.services();
    testsupport::ProfileMainDatabase opened = testsupport::openProfileMainDatabase(false);
    EXPECT_TRUE(opened.database) << opened.database.error();
    services.setMainDatabase(std::make_unique<core::MainDatabase>(std::move(opened.database)));
    // Needs the main database already in the registry for its connection. The clock lambda reads
    // storeTime at each write, so a test can shift it after the world is built.
    services.setOauthTokenStore(
        std::make_unique<OAuthService>(services.mainDatabase()->connection(), [this] { return storeTime; }));
    services.setClipboard(std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {},
                                  .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
        testsupport::loopbackClipboardFactory(clipboardServer)));
    // The history has to be recording, or finding no row after a copy would prove nothing about
    // concealment.
    services.clipboard()->setMonitoring(true);
    // The window is shown before the first push, because a pushed view reads its sets when the
    // window announces it.
    launcher.nav().showWindow();
  }

  OAuth::TokenStore &store() { return launcher.services().oauthTokenStore()->tokenStore(); }
  NavigationController &nav() { return launcher.nav(); }

  // Pushed; the window announces it, which reads the sets.
  OAuthTokenStoreViewHost *open() {
    // The view's clock stands still at kNow, so whether a set counts as expired does not depend on
    // when the test runs.
    auto *host = new OAuthTokenStoreViewHost([] { return kNow; });
    nav().pushView(host);
    return host;
  }
  // The rows of a view: "title|subtitle|accessory texts".
  static std::vector<std::string> rows(const OAuthTokenStoreViewHost &host) {
    std::vector<std::string> result;
    const OAuthTokenStoreSection &section = host.section();
    // Counts the section's items and not the list model's rows, which include a header.
    for (int row = 0; row < section.count(); ++row) {
      std::string text = section.itemTitle(row).toStdString() + "|" + section.itemSubtitle(row).toStdString() + "|";
      // Accessory texts are joined without a separator, and a row without accessories ends in a
      // bare "|", as in "last-second||".
      for (const ListItemAccessory &accessory : section.itemAccessories(row))
        text += accessory.text.toStdString();
      result.push_back(text);
    }
    return result;
  }
  // The panel of a set: "section: action, action" per section; the primary action is marked "*",
  // a dangerous one "!".
  static std::vector<std::string> panel(ActionPanelState &state) {
    // Comes before the primary action is read below. The test of the copy section also relies on
    // this call when it asks the same state for its primary action later.
    state.prepare();
    std::vector<std::string> lines;
    for (const auto &section : state.sections()) {
      std::string line = section->title().toStdString() + ":";
      // A section without a title starts with the colon, so a single action that is both primary
      // and dangerous gives ": Remove token set*!".
      for (const auto &action : section->actions())
        line += (action == section->actions().front() ? " " : ", ") + action->title().toStdString() +
                (action.get() == state.primaryAction() ? "*" : "") +
                (action->style == AbstractAction::Style::Danger ? "!" : "");
      lines.push_back(line);
    }
    return lines;
  }
  std::string toast() {
    const Toast *shown = launcher.services().toastService()->current();
    if (!shown)
      return {};
    // Every style other than danger reads as "success" here, so this text does not tell the
    // remaining styles apart.
    return shown->title().toStdString() + (shown->style() == ToastStyle::danger ? " danger" : " success");
  }
  AlertModel &alert() { return *launcher.launcher().alertModel(); }
  int historyRows() {
    ClipboardService &clipboard = *launcher.services().clipboard();
    // Storing goes on in the background; counting before it ends could miss a row that is about to
    // appear.
    testsupport::waitUntil([&] { return !clipboard.isStoring(); });
    return clipboard.listAll(100, 0, {}).result().totalCount;
  }

  testsupport::HeadlessLauncher launcher;
  testsupport::LoopbackClipboardServer *clipboardServer = nullptr;
  std::int64_t storeTime = kNow;
};

TEST(OAuthTokenStoreView, ListsTheStoredSets) {
  ViewWorld w;
  // The store stamps all three sets with kNow - 100. A lifetime of 99 then ends at kNow - 1 and
  // has expired, while one of 100 ends exactly at kNow and has not.
  w.storeTime = kNow - 100;
  TokenSet expired = tokenSet(u"expired"_s, u"github"_s);
  expired.expiresIn = 99; // over one second ago
  TokenSet lastSecond = tokenSet(u"last-second"_s);
  lastSecond.expiresIn = 100; // over now, not before
  TokenSet noLifetime = tokenSet(u"no-lifetime"_s);
  for (const TokenSet &set : {expired, lastSecond, noLifetime})
    ASSERT_TRUE(w.store().setTokenSet(set));

  OAuthTokenStoreViewHost *host = w.open();
  EXPECT_EQ(w.nav().currentViewState()->searchPlaceholderText, u"Search token sets..."_s);
  // The section hands out its title with the placeholder still in it and does not put in the count
  // itself.
  EXPECT_EQ(host->section().title(), u"OAuth Token Sets ({count})"_s);
  EXPECT_EQ(host->section().itemIcon(0)->name(), u"key"_s);
  EXPECT_EQ(ViewWorld::rows(*host),
            (std::vector<std::string>{"expired|github|Expired", "last-second||", "no-lifetime||"}));
  EXPECT_EQ(host->listModel()->rowCount(), 4) << "a header and three rows";
}

TEST(OAuthTokenStoreView, TheCopySectionHoldsWhatTheSetHas) {
  ViewWorld w;
  // A section by itself is enough for this test: the panel is built from the set passed in, with
  // no view opened and nothing stored.
  OAuthTokenStoreSection section([] { return kNow; });
  TokenSet bare = tokenSet(u"bare"_s);
  // The temporary panel state lives until the end of the full expression, long enough for panel()
  // to read it. Of the five possible copies just the access token's appears, as the other fields
  // are unset.
  EXPECT_EQ(ViewWorld::panel(*section.buildActionPanel(bare)),
            (std::vector<std::string>{": Remove token set*!", "Copy: Copy Access Token"}));

  TokenSet full = tokenSet(u"full"_s, u"p"_s);
  full.refreshToken = u"r"_s;
  full.idToken = u"i"_s;
  full.scope = u"s"_s;
  full.expiresIn = 3600;
  // Set by hand because this set never passes through the store. The expiry is counted from it:
  // kNow + 3600.
  full.updatedAt = kNow;
  const std::unique_ptr<ActionPanelState> state = section.buildActionPanel(full);
  EXPECT_EQ(state->title, u"full"_s);
  EXPECT_EQ(ViewWorld::panel(*state),
            (std::vector<std::string>{": Remove token set*!",
                                      "Copy: Copy Access Token, Copy Refresh Token, Copy ID Token, Copy Scopes, "
                                      "Copy Expiration Date"}));
  // Return is the removal, the copy of the access token its keybind.
  const auto &copies = state->sections()[1]->actions();
  // The primary action is known by now because panel() has prepared this state.
  EXPECT_EQ(state->primaryAction()->shortcuts.first(), Keyboard::Shortcut(Qt::Key_Return, Qt::NoModifier));
  EXPECT_EQ(copies[0]->shortcuts.first(), Keyboard::Shortcut::fromKeybind(Keybind::CopyAction));

  // What each copies: concealed, and the expiry as a local date and time.
  std::vector<QString> copied;
  for (const auto &action : copies) {
    // The cast is unchecked and relies on every action of this section being a copy; std::get
    // below would throw for content that is not text.
    const auto &copy = static_cast<const CopyToClipboardAction &>(*action);
    EXPECT_TRUE(copy.options().concealed) << action->title().toStdString();
    copied.push_back(std::get<ClipboardText>(copy.content()).text);
  }
  // Worked out with the same conversion to local time, so the comparison holds in whatever time
  // zone the test runs.
  const QString expiry = QDateTime::fromSecsSinceEpoch(kNow + 3600).toLocalTime().toString(Qt::TextDate);
  EXPECT_EQ(copied, (std::vector<QString>{u"access-full"_s, u"r"_s, u"i"_s, u"s"_s, expiry}));
}

TEST(OAuthTokenStoreView, SearchesExtensionAndProviderIds) {
  ViewWorld w;
  ASSERT_TRUE(w.store().setTokenSet(tokenSet(u"alpha"_s, u"github"_s)));
  ASSERT_TRUE(w.store().setTokenSet(tokenSet(u"beta"_s, u"gitlab"_s)));
  ASSERT_TRUE(w.store().setTokenSet(tokenSet(u"gamma"_s)));
  OAuthTokenStoreViewHost *host = w.open();

  // Typed into the search bar.
  w.nav().forwardSearchText(u"github"_s);
  // "github" and "gitlab" share their beginning, so the single row shows that the whole word was
  // matched. The extension id "alpha" contains none of it.
  EXPECT_EQ(ViewWorld::rows(*host), std::vector<std::string>{"alpha|github|"}) << "by its provider id";
  w.nav().forwardSearchText(u"gamma"_s);
  // This set has no provider, so the search must cope with a missing one and still find the
  // extension id.
  EXPECT_EQ(ViewWorld::rows(*host), std::vector<std::string>{"gamma||"});
  w.nav().forwardSearchText(QString());
  EXPECT_EQ(ViewWorld::rows(*host).size(), 3u);
}

TEST(OAuthTokenStoreView, ReturnAsksAndARemovalReloadsEveryOpenView) {
  ViewWorld w;
  ASSERT_TRUE(w.store().setTokenSet(tokenSet(u"alpha"_s, u"github"_s)));
  ASSERT_TRUE(w.store().setTokenSet(tokenSet(u"beta"_s)));
  OAuthTokenStoreViewHost *below = w.open();
  // Pushed above the first view, which stays open beneath it; both are looked at after the
  // removal.
  OAuthTokenStoreViewHost *top = w.open();
  ASSERT_EQ(ViewWorld::rows(*top).size(), 2u);
  // The list selects its first row, as the view does after every reset (row 0 is the header).
  top->listModel()->setSelectedIndex(1);
  ASSERT_TRUE(top->actionPanelView() && top->actionPanelView()->primaryAction()) << "the first row's panel";

  // Return runs the primary action (on the next turn): the confirmation, nothing copied, nothing
  // removed yet.
  EXPECT_TRUE(w.launcher.pressKey(Qt::Key_Return));
  ASSERT_TRUE(testsupport::waitUntil([&] { return w.alert().isVisible(); }));
  EXPECT_EQ(w.alert().title(), u"Are you sure?"_s);
  EXPECT_EQ(w.alert().message(), u"You will need to go through the OAuth login flow again the next time you want "
                                 "to use this service"_s);
  EXPECT_TRUE(w.clipboardServer->written.empty());
  // Asking must not touch the store: both sets are still there while the alert is open.
  EXPECT_EQ(w.store().listTokenSets().size(), 2u);

  // Declined: nothing happens.
  w.alert().cancel();
  EXPECT_EQ(w.store().listTokenSets().size(), 2u);

  // Declining left the row selected and its panel in place, so the same key asks about the same
  // set again.
  EXPECT_TRUE(w.launcher.pressKey(Qt::Key_Return));
  ASSERT_TRUE(testsupport::waitUntil([&] { return w.alert().isVisible(); }));
  w.alert().confirm();
  // Read without waiting, as are the rows below: the removal, its toast and the reload have all
  // happened by the time confirm() returns.
  EXPECT_EQ(w.toast(), "Token set removed success");
  EXPECT_FALSE(w.store().getTokenSet(u"alpha"_s, u"github"_s));
  // The views reload on the store's removal signal, so neither of them needs to be the one that
  // started it.
  EXPECT_EQ(ViewWorld::rows(*top), std::vector<std::string>{"beta||"});
  EXPECT_EQ(ViewWorld::rows(*below), std::vector<std::string>{"beta||"}) << "the other open view follows";

  // A write is not a reason to read again.
  ASSERT_TRUE(w.store().setTokenSet(tokenSet(u"gamma"_s)));
  // The new set is in the store but not in the list, where it would appear with the next reading.
  EXPECT_EQ(ViewWorld::rows(*top), std::vector<std::string>{"beta||"});
}

TEST(OAuthTokenStoreView, AFailedRemovalSaysSoAndKeepsTheList) {
  ViewWorld w;
  ASSERT_TRUE(w.store().setTokenSet(tokenSet(u"alpha"_s)));
  OAuthTokenStoreViewHost *host = w.open();
  ASSERT_EQ(ViewWorld::rows(*host).size(), 1u);
  // The table goes: the deletion cannot be prepared.
  ASSERT_TRUE(db::exec(w.launcher.services().mainDatabase()->connection(), "DROP TABLE oauth_token_set;").has_value());

  // The item comes from the rows the view has already loaded, so the panel can still be built
  // although the table is gone.
  const std::unique_ptr<ActionPanelState> state = host->section().buildActionPanel(host->section().itemAt(0));
  state->prepare();
  // Running the action directly shows the alert at once, while the key press in the test above has
  // to be waited for.
  w.nav().executeAction(state->primaryAction());
  ASSERT_TRUE(w.alert().isVisible());
  w.alert().confirm();
  EXPECT_EQ(w.toast(), "Failed to remove token set danger");
  // The old row also proves that no reload took place: reading again would find no table and leave
  // the list empty.
  EXPECT_EQ(ViewWorld::rows(*host), std::vector<std::string>{"alpha||"});
}

TEST(OAuthTokenStoreView, ACopiedTokenMakesNoHistoryRow) {
  ViewWorld w;
  TokenSet set = tokenSet(u"alpha"_s);
  set.refreshToken = u"refresh-secret"_s;
  ASSERT_TRUE(w.store().setTokenSet(set));
  OAuthTokenStoreViewHost *host = w.open();
  const std::unique_ptr<ActionPanelState> state = host->section().buildActionPanel(host->section().itemAt(0));
  const auto &copies = state->sections()[1]->actions();
  // Guards the two indexes used below, and shows that the scopes, identity token and expiry, which
  // are unset, add no action.
  ASSERT_EQ(copies.size(), 2u);

  // The controller is given a plain pointer and `state` goes on owning the action, so it has to
  // stay alive through both calls.
  w.nav().executeAction(copies[0].get());
  w.nav().executeAction(copies[1].get());
  ASSERT_EQ(w.clipboardServer->written.size(), 2u);
  EXPECT_EQ(w.clipboardServer->written[0].text, u"access-alpha"_s);
  EXPECT_EQ(w.clipboardServer->written[1].text, u"refresh-secret"_s);
  for (const auto &write : w.clipboardServer->written) {
    // The concealment is checked twice, as the option passed to the server and as the marker among
    // the written formats, which is what a reader of the clipboard can see.
    EXPECT_TRUE(write.options.concealed);
    EXPECT_TRUE(write.formats.contains(u"orvanta/concealed"_s));
  }
  // Monitoring is on and the server loops writes back, so an unconcealed copy would have had its
  // way into the history.
  EXPECT_EQ(w.historyRows(), 0);
}

} // namespace
