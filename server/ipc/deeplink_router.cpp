#include "server/ipc/deeplink_router.h"

#include "common/ipc_rpc_transport.h"
#include "common/request_limits.h"

#include "server/commands/abstract_cmd.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/json_convert.h"
#include "server/core/link_policy.h"
#include "server/core/service_registry.h"
#include "server/dictation/dictation_service.h"
#include "server/dictation/dictation_session.h"
#include "server/extensions/extension_manifest.h"
#include "server/extensions/extension_registry.h"
#include "server/extensions/manager/extension_manager.h"
#include "server/extensions/oauth/oauth_service.h"
#include "server/extensions/store/store_detail_host.h"
#include "server/root/command_root_item.h"
#include "server/root/provider_search_view_host.h"
#include "server/root/root_item_manager.h"
#include "server/themes/theme_service.h"
#include "server/views/alert_widget.h"
#include "server/views/navigation_controller.h"
#include "server/views/settings_controller.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <format>
#include <utility>

Q_LOGGING_CATEGORY(lcDeeplink, "orvanta.deeplink")

using namespace Qt::StringLiterals;

namespace {

// A shown value is cut here: the alert must stay readable whatever a link carries.
constexpr qsizetype kShownValueLength = 200;

using enum ipc_gen::IpcErrorCode;

// A link turned down, of the kind the caller reads.
std::unexpected<ipc_gen::IpcFailure> refuse(ipc_gen::IpcErrorCode kind, std::string text) {
  return ipc_gen::fail(kind, std::move(text));
}

bool has(const QUrlQuery &query, const QString &key) { return query.hasQueryItem(key); }

// The first value of the key, fully decoded; empty when absent.
QString value(const QUrlQuery &query, const QString &key) { return query.queryItemValue(key, QUrl::FullyDecoded); }

bool isYes(const QString &flag) { return flag == u"true" || flag == u"1"; }

// One pair per member of the JSON object, in the parsed object's order; a member that is not a
// string gives the empty text. Anything else is logged and gives no arguments.
ArgumentValues parseArguments(const QUrlQuery &query) {
  ArgumentValues arguments;
  if (!has(query, u"arguments"_s))
    return arguments;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(value(query, u"arguments"_s).toUtf8(), &error);
  if (error.error != QJsonParseError::NoError) {
    qCWarning(lcDeeplink).noquote() << "Failed to parse arguments JSON:" << error.errorString();
    return arguments;
  }
  if (!document.isObject()) {
    qCWarning(lcDeeplink).noquote() << "Failed to parse arguments JSON:" << "not a JSON object";
    return arguments;
  }
  const QJsonObject object = document.object();
  for (auto member = object.begin(); member != object.end(); ++member)
    arguments.emplace_back(member.key(), member.value().isString() ? member.value().toString() : QString());
  return arguments;
}

// The launch context handed to the launched command: a JSON object or array. One that does not
// parse is logged and the command launches without it, as with broken arguments.
std::optional<glz::generic> parseContext(const QUrlQuery &query) {
  if (!has(query, u"context"_s))
    return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(value(query, u"context"_s).toUtf8(), &error);
  if (error.error != QJsonParseError::NoError) {
    qCWarning(lcDeeplink).noquote() << "Failed to parse context JSON:" << error.errorString();
    return std::nullopt;
  }
  return document.isObject() ? core::fromQJsonObject(document.object())
                             : core::fromQJsonValue(QJsonValue(document.array()));
}

QString shown(const QString &text) {
  return text.size() > kShownValueLength ? text.left(kShownValueLength) + QChar(0x2026) : text;
}

QString tr(const char *text) { return QCoreApplication::translate("DeeplinkRouter", text); }

// A launch context as one line of JSON: an object or an array, as parseContext keeps it.
QString contextText(const glz::generic &context) {
  const QJsonValue value = core::toQJsonValue(context);
  const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
  return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// "name: "value"" for each pair, as the alert lists them.
QString listed(const ArgumentValues &pairs, const std::vector<CommandArgument> &declared) {
  QStringList shownPairs;
  for (const auto &[name, text] : pairs) {
    // A used value goes by the name its field shows; a password is not shown, as its field does not.
    const auto argument = std::ranges::find(declared, name, &CommandArgument::name);
    if (argument != declared.end() && argument->type == CommandArgument::Type::Password)
      shownPairs.append(tr("%1: a password").arg(shown(argument->label())));
    else
      shownPairs.append(
          QStringLiteral("%1: \"%2\"").arg(shown(argument != declared.end() ? argument->label() : name), shown(text)));
  }
  return shownPairs.join(u", ");
}

// The alert a launch from the URL handler waits behind: what runs, with the values it is given,
// and what the link names that it takes no argument for, which is not used.
CallbackAlertWidget *launchConfirmation(const RootItem &item, const EntrypointId &id, const LaunchProps &props,
                                        const ArgumentValues &unused) {
  auto *alert = new CallbackAlertWidget;
  alert->setTitle(tr("Open \"%1\"?").arg(shown(item.displayName())));
  QString message = tr("A link from another program asks to run %1 (%2).")
                        .arg(shown(item.displayName()), shown(QString::fromStdString(id.toString())));
  const std::vector<CommandArgument> declared = item.arguments();
  if (!props.arguments.empty())
    message += u' ' + tr("Arguments: %1.").arg(listed(props.arguments, declared));
  if (!unused.empty())
    message += u' ' + tr("Not used, as %1 takes no argument of that name: %2.")
                          .arg(shown(item.displayName()), listed(unused, declared));
  if (props.launchContext)
    message += u' ' + tr("It passes this launch context: %1.").arg(shown(contextText(*props.launchContext)));
  if (props.arguments.empty() && unused.empty() && !props.launchContext)
    message += u' ' + tr("It passes no arguments.");
  alert->setMessage(message);
  alert->setConfirmText(tr("Open"), ThemeColorRole::CoreAccent);
  alert->setCancelText(tr("Cancel"), ThemeColorRole::CoreForeground);
  return alert;
}

// The alert a dictation started from the URL handler waits behind: the link would switch the
// microphone on.
CallbackAlertWidget *dictationConfirmation() {
  auto *alert = new CallbackAlertWidget;
  alert->setTitle(tr("Start dictation?"));
  alert->setMessage(tr("A link from another program asks to start recording from the microphone."));
  alert->setConfirmText(tr("Start"), ThemeColorRole::CoreAccent);
  alert->setCancelText(tr("Cancel"), ThemeColorRole::CoreForeground);
  return alert;
}

DictationService *dictationOf(const ApplicationContext &context) {
  return context.services ? context.services->dictation() : nullptr;
}

ipc_gen::Outcome<void> startDictationIn(ApplicationContext &context) {
  DictationService *dictation = dictationOf(context);
  if (dictation && dictation->isBusy())
    return {};
  ActivationOptions options;
  options.props.launchType = LaunchType::External;
  // "Start" starts: the dictation view on top is opened again, never closed.
  options.toggle = false;
  // The command runs at once: a failure it leaves is this start's. One left from before is not.
  if (dictation)
    dictation->takeStartFailure();
  if (!context.navigation || !context.navigation->activateEntrypoint(EntrypointId{"dictation", "dictate"}, options))
    return refuse(Failed, "Could not start dictation");
  if (const std::optional<QString> failure = dictation ? dictation->takeStartFailure() : std::nullopt)
    return refuse(Failed, failure->toStdString());
  return {};
}

} // namespace

ipc_gen::Outcome<void> DeeplinkRouter::startDictation() {
  ipc_gen::Outcome<void> started = startDictationIn(m_context);
  // The microphone opens on the audio module's thread: without one the start fails a moment
  // later, and whoever asked hears it then rather than a success.
  DictationService *dictation = dictationOf(m_context);
  DictationSession *session = dictation ? dictation->activeSession() : nullptr;
  if (started && session && !session->inputOpen() && !session->isFinished())
    m_answer = inputSettled(*session, kMicrophoneAnswerLimit).then([](const std::optional<QString> &why) {
      if (why)
        return ipc_gen::Outcome<void>(refuse(Failed, why->toStdString()));
      return ipc_gen::Outcome<void>();
    });
  return started;
}

ipc_gen::Outcome<void> DeeplinkRouter::startDictationFromLink() {
  if (m_source != Source::UrlHandler)
    return startDictation();
  DictationService *dictation = dictationOf(m_context);
  if (dictation && dictation->isBusy())
    return {};
  CallbackAlertWidget *alert = dictationConfirmation();
  // The answer may come after the launcher's teardown began.
  alert->setConfirmCallback([context = &m_context, navigation = QPointer(m_context.navigation)] {
    if (!navigation)
      return;
    if (ipc_gen::Outcome<void> started = startDictationIn(*context); !started)
      qCWarning(lcDeeplink).noquote() << "DeeplinkRouter:" << QString::fromStdString(started.error().message);
  });
  m_context.navigation->showAlert(alert);
  return {};
}

ipc_gen::Outcome<void> DeeplinkRouter::dictation(const QString &path) {
  const QString verb = path.mid(1);
  DictationService *dictation = dictationOf(m_context);
  if (verb == u"start")
    return startDictationFromLink();
  if (verb == u"toggle") {
    if (dictation && dictation->acceptActive())
      return {};
    return startDictationFromLink();
  }
  if (verb == u"stop") {
    if (dictation && dictation->acceptActive())
      return {};
    return refuse(Failed, "Not recording");
  }
  if (verb == u"cancel") {
    if (dictation && dictation->cancelActive())
      return {};
    return refuse(Failed, "No active dictation");
  }
  return refuse(InvalidParameters, "Usage: orvanta://dictation/<start|stop|cancel|toggle>");
}

std::optional<QString> DeeplinkRouter::themeChoice(const QUrl &url) {
  if (!core::isDeeplinkScheme(url.scheme()))
    return std::nullopt;
  QString host = url.host(QUrl::FullyDecoded);
  QString path = url.path(QUrl::FullyDecoded);
  if (host.isEmpty()) {
    QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
      return std::nullopt;
    host = pieces.takeFirst();
    path = u'/' + pieces.join(u'/');
  }
  const QStringList pieces = path.mid(1).split(u'/');
  if (host != u"theme" || pieces.size() != 2 || pieces.first() != u"set")
    return std::nullopt;
  return pieces[1];
}

ipc_gen::Outcome<void> DeeplinkRouter::route(const QUrl &url) {
  if (!core::isDeeplinkScheme(url.scheme()))
    return refuse(InvalidParameters, "Unsupported url scheme " + url.scheme().toStdString());

  const QUrlQuery query(url);
  // Whatever the route, the text goes into the search field: bounded before anything happens.
  if (has(query, u"fallbackText"_s))
    if (std::optional<std::string> refused =
            ipc::searchTextError("fallbackText", std::size_t(value(query, u"fallbackText"_s).toUtf8().size())))
      return refuse(InvalidParameters, std::move(*refused));
  QString host = url.host(QUrl::FullyDecoded);
  QString path = url.path(QUrl::FullyDecoded);
  // A launch key is split where the link has a "/" of its own, not one it carries encoded.
  QString encodedPath = url.path(QUrl::FullyEncoded);
  // orvanta:toggle and orvanta:/launch/a/b name their route in the path.
  if (host.isEmpty() && !path.isEmpty()) {
    QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
      return refuse(InvalidParameters, "Empty path in deeplink");
    host = pieces.takeFirst();
    path = u'/' + pieces.join(u'/');
    QStringList encodedPieces = encodedPath.split(u'/', Qt::SkipEmptyParts);
    encodedPieces.removeFirst();
    encodedPath = u'/' + encodedPieces.join(u'/');
  }

  NavigationController *navigation = m_context.navigation;
  if (host == u"kill") {
    // Any web page can hand the URL handler a link: ending the server is the user's own call.
    if (m_source == Source::UrlHandler) {
      qCWarning(lcDeeplink, "DeeplinkRouter: refused a kill link from the URL handler");
      return refuse(NotAllowed, "Links opened from other programs cannot stop the server");
    }
    qCInfo(lcDeeplink, "Killing orvanta server because a new instance was started");
    QCoreApplication::exit(1);
    return {};
  }
  if (host == u"ping")
    return {};
  if (host == u"toggle") {
    navigation->toggleWindow();
    if (has(query, u"fallbackText"_s))
      navigation->setSearchText(value(query, u"fallbackText"_s));
    return {};
  }
  if (host == u"settings")
    if (std::optional<ipc_gen::Outcome<void>> handled = settings(path, query))
      return *handled;
  if (host == u"close")
    return close(query);
  if (host == u"open")
    return open(query);
  if (host == u"launch")
    return launch(encodedPath, query);
  if (host == u"dictation")
    return dictation(path);
  if (host == u"pop_current") {
    navigation->popCurrentView();
    return {};
  }
  if (host == u"pop_to_root") {
    const QString clearSearch = value(query, u"clearSearch"_s);
    navigation->popToRoot(clearSearch.isEmpty() || isYes(clearSearch));
    return {};
  }
  if (host == u"theme")
    if (std::optional<ipc_gen::Outcome<void>> selected = theme(path, query))
      return *selected;
  // A command link of an extension names its author, extension and command.
  if (const QStringList pieces = path.mid(1).split(u'/', Qt::SkipEmptyParts);
      host == u"extensions" && pieces.size() == 3)
    return extensionCommand(pieces, query);
  if (host == u"extensions")
    return extensionPage(url.scheme(), path);
  if (host == u"oauth") {
    // Not an error for the caller whatever it finds: an unknown state is only logged.
    const QString state = value(query, u"state"_s);
    if (OAuthService *oauth = m_context.services ? m_context.services->oauthTokenStore() : nullptr)
      oauth->completeRequest(state, value(query, u"code"_s));
    else
      logUnknownOAuthState(state);
    return {};
  }
  if (host == u"api")
    return development(url, path, query);
  return refuse(InvalidParameters, "invalid deeplink " + url.toString().toStdString());
}

ipc_gen::Outcome<void> DeeplinkRouter::development(const QUrl &url, const QString &path, const QUrlQuery &query) {
  const QString id = value(query, u"id"_s);
  if (id.isEmpty()) {
    qCWarning(lcDeeplink, "Missing valid extension id from URI");
    return {};
  }
  enum class Verb { Start, Refresh, Stop };
  std::optional<Verb> verb;
  if (path == u"/extensions/develop/start")
    verb = Verb::Start;
  else if (path == u"/extensions/develop/refresh")
    verb = Verb::Refresh;
  else if (path == u"/extensions/develop/stop")
    verb = Verb::Stop;
  if (!verb)
    return refuse(InvalidParameters, "invalid deeplink " + url.toString().toStdString());
  // The id is an installed extension's folder name: anything else names no extension, and is
  // kept out of the log and of every comparison below.
  const bool controlCharacter = std::ranges::any_of(id, [](QChar c) { return c.category() == QChar::Other_Control; });
  if (!isPlainPathElement(id) || controlCharacter) {
    qCWarning(lcDeeplink, "DeeplinkRouter: refused a development link whose id names no extension folder");
    return refuse(InvalidParameters, "Invalid extension id " + ipc::quotedPrefix(id.toStdString()));
  }

  ExtensionManager *manager = m_context.services ? m_context.services->extensionManager() : nullptr;
  ExtensionRegistry *registry = m_context.services ? m_context.services->extensionRegistry() : nullptr;
  switch (*verb) {
  case Verb::Start:
    if (manager)
      manager->startDevelopmentSession(id);
    qCInfo(lcDeeplink).noquote() << "Start extension development session for" << id;
    if (registry)
      emit registry->extensionsChanged();
    return {};
  case Verb::Refresh: {
    qCInfo(lcDeeplink).noquote() << "Refreshing extension development for" << id;
    // The rescan that follows gives the extension's commands new objects from the rebuilt bundle.
    if (registry)
      emit registry->extensionsChanged();
    // At the root view only the root command is loaded, which is never run again.
    NavigationController *navigation = m_context.navigation;
    const AbstractCmd *active = navigation && !navigation->isAtRoot() ? navigation->activeCommand() : nullptr;
    if (active && active->extensionId() == id) {
      qCInfo(lcDeeplink, "Reloading active command following extension refresh");
      navigation->reloadActiveCommand();
    }
    return {};
  }
  case Verb::Stop:
    if (manager)
      manager->stopDevelopmentSession(id);
    qCInfo(lcDeeplink).noquote() << "Stopping extension development for" << id;
    return {};
  }
  return {};
}

std::optional<ipc_gen::Outcome<void>> DeeplinkRouter::settings(const QString &path, const QUrlQuery &query) {
  SettingsController *settings = m_context.settings;
  if (path == u"/open") {
    // Opening a page brings the window up itself.
    if (const QString tab = value(query, u"tab"_s); settings && tab.isEmpty())
      settings->ensureWindow();
    else if (settings)
      settings->openPage(tab);
    return ipc_gen::Outcome<void>{};
  }
  if (path == u"/close") {
    // Whether or not a window is open: closed is what the link asks for.
    if (settings)
      settings->closeWindow(true);
    return ipc_gen::Outcome<void>{};
  }
  return std::nullopt;
}

ipc_gen::Outcome<void> DeeplinkRouter::extensionPage(const QString &scheme, const QString &path) {
  const QStringList pieces = path.mid(1).split(u'/', Qt::SkipEmptyParts);
  if (pieces.size() != 2)
    return refuse(InvalidParameters, "Usage: orvanta://extensions/<author>/<extension-name>");
  BaseView *page = nullptr;
  if (scheme == u"raycast" || scheme == u"com.raycast")
    page = new RaycastStoreDetailHost(pieces[0], pieces[1]);
  else
    page = new OrvantaStoreDetailHost(pieces[0], pieces[1]);
  NavigationController *navigation = m_context.navigation;
  navigation->popToRoot(false);
  navigation->pushView(page);
  navigation->showWindow();
  return {};
}

ipc_gen::Outcome<void> DeeplinkRouter::close(const QUrlQuery &query) {
  NavigationController *navigation = m_context.navigation;
  if (!navigation->isWindowVisible())
    return refuse(Failed, "Already closed");
  CloseWindowOptions options;
  const QString popToRootType = value(query, u"popToRootType"_s);
  if (popToRootType == u"immediate")
    options.popToRootType = PopToRootType::Immediate;
  else if (popToRootType == u"suspended")
    options.popToRootType = PopToRootType::Suspended;
  options.clearRootSearch = isYes(value(query, u"clearRootSearch"_s));
  navigation->closeWindow(options);
  return {};
}

ipc_gen::Outcome<void> DeeplinkRouter::open(const QUrlQuery &query) {
  NavigationController *navigation = m_context.navigation;
  if (navigation->isWindowVisible())
    return refuse(Failed, "Already opened");
  if (isYes(value(query, u"popToRoot"_s)))
    navigation->popToRoot(true);
  navigation->showWindow();
  if (has(query, u"fallbackText"_s))
    navigation->setSearchText(value(query, u"fallbackText"_s));
  return {};
}

ipc_gen::Outcome<void> DeeplinkRouter::launch(const QString &encodedPath, const QUrlQuery &query) {
  NavigationController *navigation = m_context.navigation;
  if (value(query, u"toggle"_s) == u"true" && navigation->isWindowVisible()) {
    navigation->closeWindow({});
    return {};
  }

  QString key = encodedPath.mid(1);
  if (key.endsWith(u'/'))
    key.chop(1);
  const auto decoded = [](const QString &piece) { return QUrl::fromPercentEncoding(piece.toUtf8()).toStdString(); };
  RootItemManager *manager = m_context.services ? m_context.services->rootItemManager() : nullptr;
  // A provider's id alone: a search over that provider's items.
  if (const RootProvider *provider = manager ? manager->findProvider(decoded(key)) : nullptr) {
    navigation->popToRoot(false);
    navigation->pushView(new ProviderSearchViewHost(*provider));
    if (const QString text = value(query, u"fallbackText"_s); !text.isEmpty())
      navigation->setSearchText(text);
    navigation->showWindow();
    return {};
  }
  const qsizetype slash = key.lastIndexOf(u'/');
  if (slash < 0)
    return refuse(InvalidParameters, "Invalid format for launch deeplink");
  return launchItem(EntrypointId{decoded(key.left(slash)), decoded(key.mid(slash + 1))}, query);
}

ipc_gen::Outcome<void> DeeplinkRouter::extensionCommand(const QStringList &pieces, const QUrlQuery &query) {
  RootItemManager *manager = m_context.services ? m_context.services->rootItemManager() : nullptr;
  const QString &author = pieces[0];
  const QString &name = pieces[1];
  const std::vector<ExtensionRootProvider *> providers =
      manager ? manager->extensionProviders() : std::vector<ExtensionRootProvider *>{};
  const auto found = std::ranges::find_if(providers, [&](const ExtensionRootProvider *provider) {
    return provider->extension()->author() == author && provider->extension()->name() == name;
  });
  if (found == providers.end())
    return refuse(NotFound, std::format("No installed extension {}", ipc::quotedPrefix((author + u'/' + name).toStdString())));
  return launchItem(EntrypointId{(*found)->uniqueId().toStdString(), pieces[2].toStdString()}, query);
}

ipc_gen::Outcome<void> DeeplinkRouter::launchItem(const EntrypointId &id, const QUrlQuery &query) {
  NavigationController *navigation = m_context.navigation;
  RootItemManager *manager = m_context.services ? m_context.services->rootItemManager() : nullptr;
  const std::shared_ptr<RootItem> item = manager ? manager->findItemById(id) : nullptr;
  if (!item)
    return refuse(NotFound, std::format("{} does not refer to a valid entrypoint", ipc::quotedPrefix(id.toString())));

  ActivationOptions options;
  // A value goes to the argument it names; one that names none is not used, and is said so.
  const ArgumentValues given = parseArguments(query);
  ArgumentMatch arguments = matchArguments(item->arguments(), given);
  options.props.arguments = std::move(arguments.values);
  options.props.launchContext = parseContext(query);
  options.props.fallbackText = value(query, u"fallbackText"_s);
  options.props.launchType = LaunchType::External;
  // A link to the command on top opens it again with what the link gives; closing it instead
  // would leave the person with neither. A link asks for the toggle with "toggle=true" (above).
  options.toggle = false;

  // A context steers the command as arguments do: a link from another program asks first.
  const bool runsSomething = !item->opensView() || !given.empty() || options.props.launchContext;
  if (m_source == Source::UrlHandler && runsSomething) {
    CallbackAlertWidget *alert = launchConfirmation(*item, id, options.props, arguments.unused);
    // The answer may come after the launcher's teardown began.
    alert->setConfirmCallback([navigation = QPointer(navigation), id, options] {
      if (navigation && !navigation->activateEntrypoint(id, options))
        qCWarning(lcDeeplink).noquote() << "DeeplinkRouter: no primary action for"
                                        << QString::fromStdString(id.toString());
    });
    navigation->showAlert(alert);
    return {};
  }
  for (const auto &[name, text] : arguments.unused)
    qCWarning(lcDeeplink).noquote() << "DeeplinkRouter: not used, as" << QString::fromStdString(id.toString())
                                    << "takes no argument named" << shown(name);
  if (!navigation->activateEntrypoint(id, options))
    return refuse(Failed, "No primary action for this root item");
  return {};
}

std::optional<ipc_gen::Outcome<void>> DeeplinkRouter::theme(const QString &path, const QUrlQuery &query) {
  const QStringList pieces = path.mid(1).split(u'/');
  if (pieces.first() != u"set")
    return std::nullopt;
  if (pieces.size() != 2)
    return refuse(InvalidParameters, "Correct usage is orvanta://theme/set/<theme_id>");
  config::Manager *config = m_context.services ? m_context.services->config() : nullptr;
  const QString &id = pieces[1];
  ThemeService *themes = m_context.services ? m_context.services->themeService() : nullptr;
  const std::uint64_t refusals = config ? config->refusalCount() : 0;
  if (!config || !themes || !themes->selectTheme(id, *config)) {
    // A known theme that was not chosen could not be written to the configuration, which says why.
    if (config && themes && themes->findTheme(id)) {
      std::string refused = "could not save theme " + id.toStdString() + " in the configuration";
      if (config->refusalCount() != refusals && !config->lastChangeError().empty())
        refused += ": " + config->lastChangeError();
      return refuse(Failed, refused);
    }
    // A file that names the theme but does not parse is no theme; the person is told why.
    if (const auto failure = themes->database()->parseFailure(id))
      return refuse(Failed, "theme file " + failure->path.filename().string() + " does not parse: " +
                    failure->error.toStdString());
    return refuse(NotFound, "theme with id " + id.toStdString() + " does not exist");
  }
  if (isYes(value(query, u"openWindow"_s)))
    m_context.navigation->showWindow();
  return ipc_gen::Outcome<void>();
}

QFuture<ipc_gen::Outcome<void>> DeeplinkRouter::routeAndAnswer(const QUrl &url) {
  m_answer.reset();
  ipc_gen::Outcome<void> routed = route(url);
  if (routed && m_answer)
    return *std::exchange(m_answer, std::nullopt);
  return QtFuture::makeReadyValueFuture(std::move(routed));
}
