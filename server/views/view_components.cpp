#include "server/views/view_components.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Written by the QML module's build from its file list: {type name, path in the module}.
const QHash<QString, QString> &componentFiles() {
  static const QHash<QString, QString> files{
#include "orvanta_qml_components.inc"
  };
  return files;
}

} // namespace

QUrl orvantaComponentUrl(const QString &typeName) {
  const auto file = componentFiles().constFind(typeName);
  return QUrl(u"qrc:/qt/qml/Orvanta/"_s + (file != componentFiles().cend() ? *file : typeName + u".qml"_s));
}
