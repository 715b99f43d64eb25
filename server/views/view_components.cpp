#include "server/views/view_components.h"

#include <QFile>

#include <utility>

namespace {

std::function<bool(const QString &)> &overrideCheck() {
  static std::function<bool(const QString &)> check;
  return check;
}

} // namespace

bool hasViewComponent(const QString &name) {
  if (const auto &check = overrideCheck())
    return check(name);
  return QFile::exists(QStringLiteral(":/qt/qml/Orvanta/") + name + QStringLiteral(".qml"));
}

void setViewComponentCheck(std::function<bool(const QString &name)> check) { overrideCheck() = std::move(check); }
