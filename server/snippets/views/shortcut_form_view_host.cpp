/*
 * Runs the link form from its first fill to the save. initialize() builds the two selectors, then
 * fills the fields from a stored shortcut or from the values given to setInitialValues(), which
 * therefore has to be called earlier. Leaving the link field leads through handleLinkBlurred() to
 * the default opener and, for a web link, to an asynchronous favicon request. Both results meet in
 * setDefaultIcon(), which keeps the "Default" entry, the icon list and the current selection in
 * step. submit() checks the selections and hands the values to the shortcut service.
 */
#include "server/snippets/views/shortcut_form_view_host.h"

#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_preview.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/images/favicon_service.h"
#include "server/snippets/views/snippet_form_view_host.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QUrl>

namespace {

// The id of the "Default" entry in both the application selector and the icon list. submit()
// replaces it with a real source for the icon, but passes the application's id on as selected.
const QString kDefault = QStringLiteral("default");
const QString kId = QStringLiteral("id");
const QString kDisplayName = QStringLiteral("displayName");
const QString kIconSource = QStringLiteral("iconSource");

QString iconText(BuiltinIcon icon) { return ImageURL(icon).toString(); }

} // namespace

ShortcutFormViewHost::ShortcutFormViewHost() : m_mode(Create) {}

// Edit must come with a shortcut, since submit() reads its id.
ShortcutFormViewHost::ShortcutFormViewHost(ShortcutPtr shortcut, Mode mode)
    : m_mode(mode), m_shortcut(std::move(shortcut)) {}

ShortcutFormViewHost::~ShortcutFormViewHost() = default;

// Only stores the values; initialize() reads them, and only when the form has no shortcut. An
// application or icon without a link or a name is ignored there.
void ShortcutFormViewHost::setInitialValues(const QString &link, const QString &name, const QString &appId,
                                            const QString &icon) {
  m_initialLink = link;
  m_initialName = name;
  m_initialApp = appId;
  m_initialIcon = icon;
}

// Null when the form has no context or the context has no services, so callers test the result.
AppService *ShortcutFormViewHost::appService() const {
  const ApplicationContext *app = context();
  return app && app->services ? app->services->appService() : nullptr;
}

void ShortcutFormViewHost::initialize() {
  const ApplicationContext *app = context();
  m_shortcutService = app && app->services ? app->services->shortcutService() : nullptr;
  m_appSelectorModel = new AppSelectorModel(
      this, app && app->services ? app->services->appService() : nullptr, AppSelectorModel::Options{.standaloneOnly = true, .includeDefault = true, .includeActions = true});

  m_defaultIconSource = iconText(BuiltinIcon::Link);
  m_defaultIconItem = makeSelectorItem(kDefault, tr("Default"), m_defaultIconSource);
  QVariantList icons{m_defaultIconItem};
  for (int i = 0; i < BuiltinIcons::kBuiltinIconCount; ++i) {
    const auto icon = static_cast<BuiltinIcon>(i);
    const QString source = iconText(icon);
    // The source text doubles as the entry's id. submit() saves that id, and selectIconById() can
    // find the entry again from the saved text.
    icons.append(makeSelectorItem(source, QString::fromLatin1(builtinIconName(icon)), source));
  }
  m_iconModel.setItems(icons);

  // The 16 counts the characters of {argument name=" up to and including the opening quote, so the
  // caret lands between the two quotes, where the name is typed.
  m_linkCompletions = {
      placeholderCompletion(BuiltinIcon::TextCursor, tr("Selected Text"), QStringLiteral("selection")),
      placeholderCompletion(BuiltinIcon::CopyClipboard, tr("Clipboard Text"), QStringLiteral("clipboard")),
      placeholderCompletion(BuiltinIcon::TextCursor, tr("Argument"), QStringLiteral("argument"),
                 QStringLiteral("{argument name=\"\"}"), 16),
      placeholderCompletion(BuiltinIcon::Fingerprint, QStringLiteral("UUID"), QStringLiteral("uuid")),
  };

  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::CtrlReturnShortcutPreset);
  panel->addSection()->addAction(
      std::make_shared<StaticAction>(tr("Submit"), ImageURL(BuiltinIcon::EnterKey), [this] { submit(); }));
  setActions(std::move(panel));

  // "Default" is chosen for both selectors before any stored value is looked at, so an application
  // or icon that cannot be matched still leaves the form with a selection.
  m_appSelectorModel->selectById(kDefault);
  m_selectedApp = m_appSelectorModel->currentItem();
  m_selectedIcon = m_defaultIconItem;

  const AppService *apps = appService();
  // An id the application service does not find leaves "Default" selected, and that is then what
  // submit() saves. m_selectedApp is a copy of the model's item and has to be read again after
  // each selectById().
  const auto selectKnownApp = [this, apps](const QString &id) {
    if (id.isEmpty() || id == kDefault || !apps || !apps->findById(id))
      return;
    m_appSelectorModel->selectById(id);
    m_selectedApp = m_appSelectorModel->currentItem();
  };

  if (m_shortcut) {
    m_name = m_mode == Duplicate ? tr("Copy of %1").arg(m_shortcut->name()) : m_shortcut->name();
    m_link = m_shortcut->url();
    // Measured after the "Copy of" prefix is added, so the length tested is that of the text the
    // field would show.
    core::holdIfLong(m_held, QStringLiteral("name"), m_name, core::kMaxShownLineChars);
    core::holdIfLong(m_held, QStringLiteral("link"), m_link, core::kMaxShownLineChars);
    selectKnownApp(m_shortcut->app());
    selectIconById(m_shortcut->icon());
    // Treats the filled-in link as if its field had just lost focus. m_lastBlurredLink is still
    // empty here, so a non-empty link always gets its lookups.
    handleLinkBlurred();
    emit formChanged();
    const QString shownName = core::shownLine(m_shortcut->name());
    setNavigationTitle(m_mode == Duplicate ? tr("Duplicate \"%1\"").arg(shownName)
                                           : tr("Edit \"%1\"").arg(shownName));
    return;
  }
  if (m_initialLink.isEmpty() && m_initialName.isEmpty())
    return;
  m_name = m_initialName;
  m_link = m_initialLink;
  // A page's address may be a data link of megabytes.
  core::holdIfLong(m_held, QStringLiteral("name"), m_name, core::kMaxShownLineChars);
  core::holdIfLong(m_held, QStringLiteral("link"), m_link, core::kMaxShownLineChars);
  selectKnownApp(m_initialApp);
  if (!m_initialIcon.isEmpty())
    selectIconById(m_initialIcon);
  if (!m_initialLink.isEmpty())
    handleLinkBlurred();
  emit formChanged();
}

// A stored icon that is no entry (a favicon, a file) leaves "Default" chosen.
void ShortcutFormViewHost::selectIconById(const QString &id) {
  if (id == kDefault)
    return;
  if (const QVariantMap item = m_iconModel.itemDataById(id); !item.isEmpty())
    m_selectedIcon = item;
}

QUrl ShortcutFormViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("ShortcutFormView")); }

QVariantMap ShortcutFormViewHost::qmlProperties() const {
  // The method is const, but QML needs a mutable object to write properties and call submit(),
  // hence the cast.
  auto *host = const_cast<ShortcutFormViewHost *>(this);
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(host))}};
}

// A held field shows only the start of its text: what it writes back is not the text.
void ShortcutFormViewHost::setName(const QString &value) {
  if (value == m_name || m_held.contains(QStringLiteral("name")))
    return;
  m_name = value;
  emit formChanged();
}

void ShortcutFormViewHost::setLink(const QString &value) {
  if (value == m_link || m_held.contains(QStringLiteral("link")))
    return;
  m_link = value;
  // Typing only takes the error away; an emptied field is not marked until the next submit().
  if (!m_link.isEmpty())
    clearError(m_linkError);
  emit formChanged();
}

void ShortcutFormViewHost::clearError(QString &error) {
  if (error.isEmpty())
    return;
  error.clear();
  emit errorsChanged();
}

// The entry is held by value in three places: here, in the list and, while "Default" is chosen, in
// m_selectedIcon. All three are refreshed together. It does not emit formChanged(), so callers do
// that.
void ShortcutFormViewHost::setDefaultIcon(const QString &source, const QString &displayName) {
  m_defaultIconSource = source;
  m_defaultIconItem.insert(kIconSource, source);
  m_defaultIconItem.insert(kDisplayName, displayName);
  m_iconModel.updateItem(m_defaultIconItem);
  if (m_selectedIcon.value(kId).toString() == kDefault)
    m_selectedIcon = m_defaultIconItem;
}

void ShortcutFormViewHost::handleLinkBlurred() {
  // Leaving the field with unchanged text starts no new lookup and keeps a favicon that has
  // already arrived.
  if (m_link == m_lastBlurredLink)
    return;
  m_lastBlurredLink = m_link;
  // Whatever was asked for an earlier text no longer applies.
  ++m_faviconRequest;
  // Until the new link's favicon answers, selectApp() may again take the default icon from the
  // application.
  m_defaultIsFavicon = false;

  // The opener and the site follow from the link's start; a link of megabytes is not parsed whole.
  const QString link = core::textPrefix(m_link, core::kMaxEditedLength);
  if (const AppService *apps = appService())
    if (const ApplicationPtr opener = apps->findDefaultOpener(link)) {
      m_appSelectorModel->setDefaultApp(opener);
      m_selectedApp = m_appSelectorModel->currentItem();
      // The opener's icon is there at once and serves until the favicon request finishes, or for
      // good when the link is not a web link.
      setDefaultIcon(opener->icon().toString(), tr("Default"));
      emit formChanged();
    }

  const QUrl url(link, QUrl::TolerantMode);
  // The prefix covers both http and https, and QUrl has already lowercased the scheme.
  if (url.scheme().startsWith(u"http"))
    requestFavicon(url.host(QUrl::FullyDecoded));
}

void ShortcutFormViewHost::requestFavicon(const QString &host) {
  FaviconService *favicons = FaviconService::instance();
  if (!favicons)
    return;
  // As a child of the form the watcher is destroyed with it, so an answer that comes after the
  // form is gone runs no callback.
  auto *watcher = new QFutureWatcher<FaviconService::Result>(this);
  // The lambda keeps the number current at the time of asking. If the first link asks as 1 and a
  // second blur raises the counter to 2, answer 1 no longer matches and is dropped.
  const quint64 request = m_faviconRequest;
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, host, request] {
    // Scheduled before the number is compared, so a dropped answer releases its watcher too;
    // deferred because the watcher is still emitting.
    watcher->deleteLater();
    if (request != m_faviconRequest)
      return;
    // Found or not, the host's favicon reference stands for the default from now on; the image
    // view falls back to the picture icon when there is none.
    setDefaultIcon(ImageURL::favicon(host).setFallback(ImageURL(BuiltinIcon::Image)).toString(), host);
    m_defaultIsFavicon = true;
    if (m_selectedIcon.value(kId).toString() == kDefault)
      emit formChanged();
  });
  // Set after the connection is made, so that a future which is already finished is not missed.
  watcher->setFuture(favicons->makeRequest(host, this));
}

// An empty item is stored as no selection, which submit() then answers with "Required". The same
// holds for selectIcon().
void ShortcutFormViewHost::selectApp(const QVariantMap &item) {
  m_appSelectorModel->select(item);
  m_selectedApp = item;
  if (!item.isEmpty())
    clearError(m_appError);
  // A web page's own icon stays the default whichever application opens it.
  if (!m_link.isEmpty() && !m_defaultIsFavicon) {
    // The source to be saved comes from the application resolved for this link, while the entry in
    // the list shows the selected item's own icon. When none is resolved, the former source stays.
    if (const ApplicationPtr app = findShortcutApp(appService(), item.value(kId).toString(), m_link))
      m_defaultIconSource = app->icon().toString();
    m_defaultIconItem.insert(kIconSource, item.value(kIconSource).toString());
    m_defaultIconItem.insert(kDisplayName, tr("Default"));
    m_iconModel.updateItem(m_defaultIconItem);
    if (m_selectedIcon.value(kId).toString() == kDefault)
      m_selectedIcon = m_defaultIconItem;
  }
  emit formChanged();
}

void ShortcutFormViewHost::selectIcon(const QVariantMap &item) {
  m_selectedIcon = item;
  if (!item.isEmpty())
    clearError(m_iconError);
  emit formChanged();
}

void ShortcutFormViewHost::submit() {
  m_linkError.clear();
  m_appError.clear();
  m_iconError.clear();
  // All three checks run before the signal, so the form shows every missing value at once and
  // drops errors that no longer apply.
  if (m_link.isEmpty())
    m_linkError = tr("Required");
  if (m_selectedApp.isEmpty())
    m_appError = tr("Required");
  if (m_selectedIcon.isEmpty())
    m_iconError = tr("Required");
  emit errorsChanged();

  const ApplicationContext *app = context();
  ToastService *toasts = app && app->services ? app->services->toastService() : nullptr;
  // Without a toast service the messages are skipped, but validation and saving go on the same
  // way.
  const auto say = [toasts](const QString &title, ToastStyle style, const QString &message = {}) {
    if (toasts)
      toasts->setToast(title, style, message, ToastService::kDefaultDurationMs);
  };
  if (!m_linkError.isEmpty() || !m_appError.isEmpty() || !m_iconError.isEmpty()) {
    say(tr("Validation failed"), ToastStyle::danger);
    return;
  }

  const QString appId = m_selectedApp.value(kId).toString();
  QString icon = m_selectedIcon.value(kId).toString();
  if (icon == kDefault)
    icon = m_defaultIconSource;

  // A change the file could not take is not kept: the form keeps it, and the toast says why.
  if (m_mode == Edit) {
    // A missing service becomes an error with an empty message, so it takes the same path as a
    // refused save and the form stays open.
    const auto updated = m_shortcutService ? m_shortcutService->updateShortcut(m_shortcut->id(), m_name, icon, m_link, appId)
                                           : std::unexpected(QString());
    if (updated) {
      say(tr("Shortcut updated"), ToastStyle::success);
      popSelf();
    } else {
      say(tr("Failed to update shortcut"), ToastStyle::danger, updated.error());
    }
    return;
  }
  // Create and Duplicate both end here. A duplicate uses only what initialize() copied into the
  // fields, so the original shortcut is not changed.
  const auto created = m_shortcutService ? m_shortcutService->createShortcut(m_name, icon, m_link, appId)
                                         : std::unexpected(QString());
  if (created) {
    say(tr("Shortcut created"), ToastStyle::success);
    popSelf();
  } else {
    say(tr("Failed to create shortcut"), ToastStyle::danger, created.error());
  }
}
