// The components of the QML module "Orvanta" by type name. The module keeps its files in folders
// by area; C++ names a component by its type and gets the file's URL here, so a file may move to
// another folder without any caller changing. Whether the module carries a view's component is
// asked before a command or a panel entry that pushes the view is offered.
//
// GUI thread only.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// "qrc:/qt/qml/Orvanta/<folder>/<typeName>.qml"; a name that is no component of the module gives
// the URL it would have at the module's root, which fails to load.
QUrl orvantaComponentUrl(const QString &typeName);

// True when the module has a component of that name and the program carries the module.
bool hasViewComponent(const QString &name);

// For tests: answers in place of the module until called with an empty function.
void setViewComponentCheck(std::function<bool(const QString &name)> check);
