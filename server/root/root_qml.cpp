#include "server/root/root_qml.h"

#include "server/apps/app_selector_model.h"
#include "server/root/alias_form_view_host.h"
#include "server/root/link_opener.h"

#include <QQmlEngine>

void registerRootQmlTypes() {
  qmlRegisterUncreatableType<AliasFormViewHost>("Orvanta", 1, 0, "AliasFormViewHost",
                                                QStringLiteral("made by the program"));
  // Reached only as the appSelectorModel property of a form.
  qmlRegisterAnonymousType<AppSelectorModel>("Orvanta", 1);
  qmlRegisterSingletonType<LinkOpener>("Orvanta", 1, 0, "LinkOpener",
                                       [](QQmlEngine *, QJSEngine *) -> QObject * { return new LinkOpener; });
}
