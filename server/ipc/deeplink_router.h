// The deep-link router: how another program steers the running server through a URL. Every link
// arrives as "Ipc/deeplink" (the command-line client's window and theme commands, the URL-scheme
// handler, the copy-deeplink action's "orvanta://launch/<provider>/<item>"), is parsed there and
// handed to route(), which acts on it at once and answers success or one failure: its words, and
// its kind (a link that does not read, or names what is not there, or may not come from where
// it came; else Failed).
//
// Link syntax: scheme "orvanta", "raycast" or "com.raycast" (core::isDeeplinkScheme), then "://", a host naming the
// route, a path and query items. A link written without the two slashes (orvanta:toggle,
// orvanta:/launch/a/b) takes the path's first piece as its host. Routes, tried in this order:
//   kill             log, then leave the event loop with exit code 1
//   ping             nothing
//   toggle           toggle the window; ?fallbackText= sets the search text
//   settings/open    open the settings window; ?tab= selects that page when not empty
//   settings/close   close the settings window and let it go, whether or not one is open
//                    (another path under "settings" goes on down the routes)
//   close            ?popToRootType=immediate|suspended &clearRootSearch=  ("Already closed")
//   open             ?popToRoot= &fallbackText=                            ("Already opened")
//   launch/<p>/<i>   activate root item <i> of provider <p> (the last "/" splits the two; a "/"
//                    inside an id is written "%2F");
//                    ?toggle=true closes a shown window instead, ?arguments={json object}:
//                    each member goes to the argument of its name or of the name its field
//                    shows (matchArguments); one that names no argument is not used,
//                    ?context={json object or array}: the launch context, ?fallbackText=
//   pop_current      pop the top view
//   pop_to_root      ?clearSearch= (clears unless given a value other than "true" or "1")
//   theme/set/<id>   select the theme; ?openWindow= shows the window
//   extensions/<author>/<name>
//                    the extension's store page: the Raycast store's for the schemes "raycast"
//                    and "com.raycast", the own store's for "orvanta"; popped to the root view
//                    (its search text kept), the page pushed, the window shown. Known once the
//                    page's view is part of the program.
//   extensions/<author>/<name>/<command>
//                    whatever the scheme: launches the command of the installed extension of
//                    that author and name as launch/ does, with its ?arguments=, ?context= and
//                    ?fallbackText= ("No installed extension <author>/<name>")
//   oauth            ?code= &state=: completes the extension sign-in waiting under that state
//                    with the code; a state nothing waits for is only logged
//   dictation/start  runs the transcribe command ("dictation:dictate") unless a dictation is busy
//   dictation/toggle stops a recording to transcribe it, else as start
//   dictation/stop   stops a recording to transcribe it ("Not recording")
//   dictation/cancel ends a busy dictation ("No active dictation")
//   api/extensions/develop/start|refresh|stop ?id=<extension folder name>
//                    extension development: start and stop mark the extension's runs as
//                    development runs; start and refresh rescan the installed extensions, and
//                    refresh runs the active command again when it is of that extension. An
//                    empty id is only logged; an id that is no plain folder name is refused.
// Anything else is "invalid deeplink <url>". Flags are yes for exactly "true" or "1"; launch's
// toggle only for "true".
//
// Links that come from the URL-scheme handler may have been handed to it by any web page, so the
// router is told where a link came from. From the handler, "kill" is refused and a launch that
// runs something (an item that opens no view, or any launch carrying argument values or a
// context) only asks:
// the launcher shows an alert naming the item and its arguments, and the item runs when the user
// answers "Open". A dictation that would start (start, or toggle with nothing recording) asks
// too, as it switches the microphone on; stop and cancel stay direct. Opening the launcher or a
// view without arguments stays direct, and so does an
// "oauth" link: the provider's redirect arrives that way, and it can only answer a sign-in that
// an extension started and whose state it carries. The development links stay direct too: an
// extension's build tools open them through the shell, and the only thing they run is a
// command that runs already, again.
//
// GUI thread only; keeps no state between links.
#pragma once

#include "common/ipc_method_records.h"
#include "common/result.h"

#include <QFuture>
#include <QString>

#include <chrono>
#include <optional>

class ApplicationContext;
struct EntrypointId;
class QUrl;
class QUrlQuery;

class DeeplinkRouter {
public:
  enum class Source {
    Local, // the command-line client and the program itself: trusted as the user
    UrlHandler, // a link the shell opened: anyone may have written it
  };

  explicit DeeplinkRouter(ApplicationContext &context, Source source = Source::Local)
      : m_context(context), m_source(source) {}

  // Acts on the link. Every effect has happened (or, for a launch waiting for the user's answer,
  // has been asked for) when it returns.
  ipc_gen::Outcome<void> route(const QUrl &url);
  // Acts on the link as route() does, and answers once what it started can tell whether it works:
  // a dictation's start waits for its microphone to open or to be refused, at most
  // kMicrophoneAnswerLimit.
  QFuture<ipc_gen::Outcome<void>> routeAndAnswer(const QUrl &url);
  static constexpr std::chrono::seconds kMicrophoneAnswerLimit{10};

  // The theme a "theme/set/<id>" link of ours chooses (in either written form); nothing for any
  // other link.
  static std::optional<QString> themeChoice(const QUrl &url);

  // The start step of the dictation links: nothing while a dictation is busy, else the transcribe
  // command; "Could not start dictation" when it does not run.
  ipc_gen::Outcome<void> startDictation();

private:
  ipc_gen::Outcome<void> close(const QUrlQuery &query);
  ipc_gen::Outcome<void> open(const QUrlQuery &query);
  // `encodedPath` as the link writes it: percent-encoded.
  ipc_gen::Outcome<void> launch(const QString &encodedPath, const QUrlQuery &query);
  // The launch of one root item, with the link's arguments, context and search text.
  ipc_gen::Outcome<void> launchItem(const EntrypointId &id, const QUrlQuery &query);
  ipc_gen::Outcome<void> extensionCommand(const QStringList &pieces, const QUrlQuery &query);
  // Nothing for a path other than "/open" and "/close": the link then goes on down the routes.
  std::optional<ipc_gen::Outcome<void>> settings(const QString &path, const QUrlQuery &query);
  // Nothing when the path is not a "set" path: the link then goes on down the routes.
  std::optional<ipc_gen::Outcome<void>> theme(const QString &path, const QUrlQuery &query);
  // `path` decoded; two pieces, the author and the extension's name.
  ipc_gen::Outcome<void> extensionPage(const QString &scheme, const QString &path);
  // `path` decoded: "/" and the verb.
  ipc_gen::Outcome<void> dictation(const QString &path);
  // From the URL handler the start waits for the user's yes; otherwise it is startDictation().
  ipc_gen::Outcome<void> startDictationFromLink();
  // The "api" host: `path` decoded.
  ipc_gen::Outcome<void> development(const QUrl &url, const QString &path, const QUrlQuery &query);

  ApplicationContext &m_context;
  Source m_source;
  // The answer of a route that can only tell later whether it worked.
  std::optional<QFuture<ipc_gen::Outcome<void>>> m_answer;
};
