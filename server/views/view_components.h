// The components of the QML module "Orvanta" by type name. The module keeps its files in folders
// by area; C++ names a component by its type and gets the file's URL here, so a file may move to
// another folder without any caller changing.
//
// GUI thread only.
#pragma once

#include <QString>
#include <QUrl>

// "qrc:/qt/qml/Orvanta/<folder>/<typeName>.qml"; a name that is no component of the module gives
// the URL it would have at the module's root, which fails to load.
QUrl orvantaComponentUrl(const QString &typeName);
