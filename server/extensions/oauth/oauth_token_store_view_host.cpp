/*
 * Shows the stored OAuth token sets as a searchable list and offers actions to remove a set or
 * copy its parts. The host owns the section, gives it to its list model and fills it from the
 * token store in reload(). The section turns each set into a row, a match score and an action
 * panel. Removal runs in a circle: the panel's action asks for confirmation, removeConfirmed
 * deletes through the store, and the store's setRemoved signal calls reload().
 */
#include "server/extensions/oauth/oauth_token_store_view_host.h"

#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/extensions/oauth/oauth_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"

#include <QDateTime>

#include <optional>

namespace {

// Walks from the context to the store and gives null as soon as a link is missing, so callers test
// only the final pointer.
OAuth::TokenStore *registryTokenStore(const ApplicationContext *context) {
  ServiceRegistry *services = context ? context->services : nullptr;
  OAuthService *oauth = services ? services->oauthTokenStore() : nullptr;
  return oauth ? &oauth->tokenStore() : nullptr;
}

// After the user confirmed: the removal's outcome as a toast. A removal emits setRemoved, which
// reloads every open token-set view.
void removeConfirmed(ApplicationContext *context, const QString &extensionId,
                     const std::optional<QString> &providerId) {
  // The store is looked up when the user confirms, not when the panel is built. Without one,
  // removed is false and the failure toast appears.
  OAuth::TokenStore *store = registryTokenStore(context);
  const bool removed = store && store->removeTokenSet(extensionId, providerId);
  ToastService *toasts = context && context->services ? context->services->toastService() : nullptr;
  if (!toasts)
    return;
  if (removed)
    toasts->setToast(OAuthTokenStoreSection::tr("Token set removed"), ToastStyle::success, {},
                     ToastService::kDefaultDurationMs);
  else
    toasts->setToast(OAuthTokenStoreSection::tr("Failed to remove token set"), ToastStyle::danger, {},
                     ToastService::kDefaultDurationMs);
}

// A copy of one part of a set, kept out of the clipboard history.
std::shared_ptr<CopyToClipboardAction> concealedCopy(const QString &value, const QString &title) {
  return std::make_shared<CopyToClipboardAction>(ClipboardText{value}, title, ClipboardCopyOptions{.concealed = true});
}

} // namespace

// --- OAuthTokenStoreSection ---

OAuthTokenStoreSection::OAuthTokenStoreSection(root::UnixClock clock)
    : m_clock(root::orSystemClock(std::move(clock))) {}

QString OAuthTokenStoreSection::title() const { return tr("OAuth Token Sets ({count})"); }

ImageURL OAuthTokenStoreSection::icon(const OAuth::TokenSet &) const { return ImageURL(BuiltinIcon::Key); }

// An absent and an empty provider id give the same row id, matching the store, where both name the
// same set.
QString OAuthTokenStoreSection::id(const OAuth::TokenSet &set) const {
  // A unit separator cannot be typed into an id by accident; it keeps "a" + "b/c" from "a/b" + "c".
  return set.extensionId + QChar(0x1f) + set.providerId.value_or(QString());
}

// The last second still counts as valid: with updatedAt 1000 and expiresIn 3600, the set is not
// expired at 4600 but is at 4601. A set without a lifetime never expires.
bool OAuthTokenStoreSection::isExpired(const OAuth::TokenSet &set) const {
  return set.expiresIn && m_clock() > set.updatedAt + *set.expiresIn;
}

std::vector<ListItemAccessory> OAuthTokenStoreSection::accessories(const OAuth::TokenSet &set) const {
  if (!isExpired(set))
    return {};
  return {ListItemAccessory{.text = tr("Expired"), .color = std::nullopt, .tooltip = {}, .isTag = false, .icon = {}}};
}

std::unique_ptr<ActionPanelState> OAuthTokenStoreSection::buildActionPanel(const OAuth::TokenSet &set) {
  auto panel = std::make_unique<ActionPanelState>();
  panel->title = set.extensionId;
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);

  ActionPanelSectionState *main = panel->addSection();
  // The action copies both ids instead of referring to the set, because it runs after this call
  // has returned and a reload may have replaced the section's items by then.
  auto remove = std::make_shared<StaticAction>(
      tr("Remove token set"), ImageURL(BuiltinIcon::Trash),
      [extensionId = set.extensionId, providerId = set.providerId](ApplicationContext *context) {
        NavigationController *navigation = context ? context->navigation : nullptr;
        if (!navigation)
          return;
        // Nothing is deleted here; the callback does it once confirmed, and it holds its own
        // copies of the ids because the action's handler has returned by then. The tr() calls are
        // static, so neither lambda captures the section.
        navigation->confirmAlert(
            tr("Are you sure?"),
            tr("You will need to go through the OAuth login flow again the next time you want to use this service"),
            [context, extensionId, providerId] { removeConfirmed(context, extensionId, providerId); });
      });
  remove->style = AbstractAction::Style::Danger;
  remove->primary = true;
  // Style and primary are set before this line, since the move leaves remove empty.
  main->addAction(std::move(remove));

  ActionPanelSectionState *copies = panel->addSection(tr("Copy"));
  // addAction hands back a plain pointer to the action the panel now holds, used here just to give
  // it the copy shortcut.
  AbstractAction *copyAccess = copies->addAction(concealedCopy(set.accessToken, tr("Copy Access Token")));
  copyAccess->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::CopyAction)};
  // These tests ask whether a value is present, not whether it has text, so a part stored as empty
  // text still gets its action.
  if (set.refreshToken)
    copies->addAction(concealedCopy(*set.refreshToken, tr("Copy Refresh Token")));
  if (set.idToken)
    copies->addAction(concealedCopy(*set.idToken, tr("Copy ID Token")));
  if (set.scope)
    copies->addAction(concealedCopy(*set.scope, tr("Copy Scopes")));
  if (set.expiresIn) {
    // The same sum as in isExpired, turned into local time: updatedAt 1000 and expiresIn 3600 give
    // second 4600, which is 01:16:40 UTC on 1 January 1970 before the conversion.
    const QDateTime expiry = QDateTime::fromSecsSinceEpoch(set.updatedAt + *set.expiresIn).toLocalTime();
    copies->addAction(concealedCopy(expiry.toString(), tr("Copy Expiration Date")));
  }
  return panel;
}

fuzzy::Match OAuthTokenStoreSection::match(const OAuth::TokenSet &set, const fzf::Query &query,
                                           fzf::Matcher &matcher) const {
  // Each field fills a buffer of its own because both texts go into a single matchWeighted call.
  // The buffers are members written from a const method, so one section must not match two sets at
  // the same time.
  return matcher.matchWeighted({{fzf::toUtf8(set.extensionId, m_extensionBuffer), 1.0},
                                {fzf::toUtf8(set.providerId.value_or(QString()), m_providerBuffer), 0.5}},
                               query);
}

// --- OAuthTokenStoreViewHost ---

OAuthTokenStoreViewHost::OAuthTokenStoreViewHost(root::UnixClock clock, QObject *parent)
    : ListViewHost(parent), m_section(std::move(clock)) {}

OAuth::TokenStore *OAuthTokenStoreViewHost::tokenStore() const { return registryTokenStore(context()); }

void OAuthTokenStoreViewHost::initialize() {
  ListViewHost::initialize();
  // The model receives the address of a member, so the section stays owned by the host.
  listModel()->addSource(&m_section);
  setSearchPlaceholderText(tr("Search token sets..."));
  // reload() takes no argument, so the signal's extension id is dropped and the whole list is read
  // again. Having this host as receiver ends the connection when the host is destroyed.
  if (OAuth::TokenStore *store = tokenStore())
    connect(store, &OAuth::TokenStore::setRemoved, this, &OAuthTokenStoreViewHost::reload);
}

void OAuthTokenStoreViewHost::pushed() { reload(); }

void OAuthTokenStoreViewHost::reload() {
  OAuth::TokenStore *store = tokenStore();
  // Without a store the section is given an empty list, which clears rows from an earlier read
  // instead of leaving them on show.
  m_section.setItems(store ? store->listTokenSets() : std::vector<OAuth::TokenSet>{});
}
