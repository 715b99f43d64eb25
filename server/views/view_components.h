// Whether the QML module carries the component of a view. A command or a panel entry that pushes a
// view asks before it is offered, so that no entry opens a blank page while the view's QML has not
// been written yet; each appears by itself once its component is in the module.
//
// GUI thread only.
#pragma once

#include <QString>

#include <functional>

// True when "qrc:/qt/qml/Orvanta/<name>.qml" exists.
bool hasViewComponent(const QString &name);

// For tests: answers in place of the module until called with an empty function.
void setViewComponentCheck(std::function<bool(const QString &name)> check);
