/*
 * Makes the extension view classes known to the QML engine, so that QML can name them as property
 * types and read their properties and enums, while their objects come from C++. The call has to
 * run before a QML document that imports the module is loaded.
 */
#include "server/extensions/views/extension_views_qml.h"

#include "server/extensions/views/extension_form_model.h"
#include "server/extensions/views/extension_grid_model.h"
#include "server/extensions/views/extension_list_model.h"
#include "server/extensions/views/extension_view_host.h"
#include "server/extensions/views/missing_preference_view_host.h"

#include <QQmlEngine>

void registerExtensionViewQmlTypes() {
  // QML reports this text as the error when a document tries to instantiate one of the types.
  const QString reason = QStringLiteral("made by the program");
  qmlRegisterUncreatableType<ExtensionViewHost>("Orvanta", 1, 0, "ExtensionViewHost", reason);
  qmlRegisterUncreatableType<ExtensionListModel>("Orvanta", 1, 0, "ExtensionListModel", reason);
  qmlRegisterUncreatableType<ExtensionGridModel>("Orvanta", 1, 0, "ExtensionGridModel", reason);
  qmlRegisterUncreatableType<ExtensionFormModel>("Orvanta", 1, 0, "ExtensionFormModel", reason);
  qmlRegisterUncreatableType<MissingPreferenceViewHost>("Orvanta", 1, 0, "MissingPreferenceViewHost", reason);
  // Reached only as the host's property.
  qmlRegisterAnonymousType<MissingPreferenceFormModel>("Orvanta", 1);
}
