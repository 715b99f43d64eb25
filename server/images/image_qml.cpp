/*
 * Makes the image enumeration, value type, singleton and items known to the QML engine in one pass
 * that runs a single time.
 */
#include "server/images/image_qml.h"

#include "server/images/builtin_icons.h"
#include "server/images/image_url_qml.h"
#include "server/images/source_blend_rect.h"
#include "server/images/velm_image_item.h"

#include <QMetaType>
#include <QQmlEngine>

namespace {

template <typename T> void registerSingleton(const char *name) {
  // The engine takes ownership of the returned object, so each engine gets a T of its own.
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
  // Lets a QVariant holding the C++ ImageURL turn into the ImageUrl registered for QML.
  QMetaType::registerConverter<ImageURL, ImageUrl>([](const ImageURL &url) { return ImageUrl(url); });
  qmlRegisterTypesAndRevisions<ImageUrl>("Orvanta", 1, nullptr);
  registerSingleton<ImageSource>("Img");
  qmlRegisterType<SourceBlendRect>("Orvanta", 1, 0, "SourceBlendRect");
  qmlRegisterType<VelmImageItem>("Orvanta", 1, 0, "VelmImage");
}
