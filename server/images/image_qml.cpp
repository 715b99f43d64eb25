#include "server/images/image_qml.h"

#include "server/images/builtin_icons.h"
#include "server/images/document_highlighter.h"
#include "server/images/hover_activation.h"
#include "server/images/image_url_qml.h"
#include "server/images/modal_guard.h"
#include "server/images/popup_placement.h"
#include "server/images/shortcut_inhibitor.h"
#include "server/images/source_blend_rect.h"
#include "server/images/text_document_edit.h"
#include "server/images/velm_image_item.h"
#include "server/images/wheel_handler.h"
#include "server/images/window_material.h"

#include <QMetaType>
#include <QQmlEngine>

namespace {

template <typename T> void registerSingleton(const char *name) {
  qmlRegisterSingletonType<T>("Orvanta", 1, 0, name, [](QQmlEngine *, QJSEngine *) -> QObject * { return new T; });
}

} // namespace

void registerImageQmlTypes() {
  static bool registered = false;
  if (registered)
    return;
  registered = true;

  qmlRegisterUncreatableMetaObject(BuiltinIcons::staticMetaObject, "Orvanta", 1, 0, "BuiltinIcon",
                                   QStringLiteral("BuiltinIcon is an enumeration"));
  qRegisterMetaType<ImageUrl>("ImageUrl");
  QMetaType::registerConverter<ImageURL, ImageUrl>([](const ImageURL &url) { return ImageUrl(url); });
  qmlRegisterTypesAndRevisions<ImageUrl>("Orvanta", 1, nullptr);
  registerSingleton<ImageSource>("Img");
  qmlRegisterType<SourceBlendRect>("Orvanta", 1, 0, "SourceBlendRect");
  qmlRegisterType<VelmImageItem>("Orvanta", 1, 0, "VelmImage");
  registerSingleton<HoverActivation>("HoverActivation");
  registerSingleton<ModalGuard>("ModalGuard");
  registerSingleton<TextDocumentEdit>("TextDocumentEdit");
  qmlRegisterUncreatableType<DocumentHighlighter>("Orvanta", 1, 0, "DocumentHighlighter", QStringLiteral("abstract"));
  qmlRegisterType<MatchHighlighter>("Orvanta", 1, 0, "MatchHighlighter");
  qmlRegisterType<PlaceholderHighlighter>("Orvanta", 1, 0, "PlaceholderHighlighter");
  qmlRegisterUncreatableType<WindowMaterial>("Orvanta", 1, 0, "WindowMaterial", QString());
  qmlRegisterUncreatableType<PopupPlacement>("Orvanta", 1, 0, "PopupPlacement", QString());
  qmlRegisterUncreatableType<ShortcutInhibitor>("Orvanta", 1, 0, "ShortcutInhibitor", QString());
  qmlRegisterType<WheelHandler>("Orvanta", 1, 0, "VelmWheelHandler");
  qmlRegisterUncreatableType<KirigamiWheelEvent>("Orvanta", 1, 0, "VelmWheelEvent", QString());
}
