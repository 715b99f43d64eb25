#include "server/views/view_components.h"

#include <QFile>
#include <QHash>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Written by the QML module's build from its file list: {type name, path in the module}.
const QHash<QString, QString> &componentFiles() {
  static const QHash<QString, QString> files{
#include "orvanta_qml_components.inc"
  };
  return files;
}

std::function<bool(const QString &)> &overrideCheck() {
  static std::function<bool(const QString &)> check;
  return check;
}

} // namespace

QUrl orvantaComponentUrl(const QString &typeName) {
  const auto file = componentFiles().constFind(typeName);
  return QUrl(u"qrc:/qt/qml/Orvanta/"_s + (file != componentFiles().cend() ? *file : typeName + u".qml"_s));
}

bool hasViewComponent(const QString &name) {
  if (const auto &check = overrideCheck())
    return check(name);
  const auto file = componentFiles().constFind(name);
  return file != componentFiles().cend() && QFile::exists(u":/qt/qml/Orvanta/"_s + *file);
}

void setViewComponentCheck(std::function<bool(const QString &name)> check) { overrideCheck() = std::move(check); }
