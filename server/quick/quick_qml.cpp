/*
 * Registers the helper types under one module name and version, as singletons, as creatable types
 * or as types that QML may name but not create. A process-wide flag makes the second and later
 * calls return at once.
 */
#include "server/quick/quick_qml.h"

#include "server/quick/document_highlighter.h"
#include "server/quick/hover_activation.h"
#include "server/quick/key_target.h"
#include "server/quick/modal_guard.h"
#include "server/quick/plain_text_pieces.h"
#include "server/quick/popup_positioner.h"
#include "server/quick/shortcut_inhibitor.h"
#include "server/quick/text_document_edit.h"
#include "server/quick/wheel_handler.h"
#include "server/quick/window_material.h"

#include <QQmlEngine>

namespace {

template <typename T> void registerSingleton(const char *name) {
  // The function runs when an engine first needs the singleton, and that engine owns the object
  // returned, so each engine has its own instance with its own state, such as ModalGuard's counts.
  qmlRegisterSingletonType<T>("Orvanta", 1, 0, name, [](QQmlEngine *, QJSEngine *) -> QObject * { return new T; });
}

} // namespace

void registerQuickQmlTypes() {
  static bool registered = false;
  if (registered)
    return;
  registered = true;

  registerSingleton<HoverActivation>("HoverActivation");
  registerSingleton<ModalGuard>("ModalGuard");
  registerSingleton<TextDocumentEdit>("TextDocumentEdit");
  qmlRegisterUncreatableType<DocumentHighlighter>("Orvanta", 1, 0, "DocumentHighlighter", QStringLiteral("abstract"));
  qmlRegisterType<MatchHighlighter>("Orvanta", 1, 0, "MatchHighlighter");
  qmlRegisterType<PlaceholderHighlighter>("Orvanta", 1, 0, "PlaceholderHighlighter");
  qmlRegisterType<PlainTextPieces>("Orvanta", 1, 0, "PlainTextPieces");
  qmlRegisterUncreatableType<WindowMaterial>("Orvanta", 1, 0, "WindowMaterial", QString());
  qmlRegisterUncreatableType<PopupPositioner>("Orvanta", 1, 0, "PopupPositioner", QString());
  qmlRegisterUncreatableType<KeyTarget>("Orvanta", 1, 0, "KeyTarget", QString());
  qmlRegisterUncreatableType<ShortcutInhibitor>("Orvanta", 1, 0, "ShortcutInhibitor", QString());
  // QML knows this class by another name than C++ does; Qt Quick has a WheelHandler type of its
  // own.
  qmlRegisterType<WheelHandler>("Orvanta", 1, 0, "VelmWheelHandler");
  qmlRegisterUncreatableType<KirigamiWheelEvent>("Orvanta", 1, 0, "VelmWheelEvent", QString());
}
