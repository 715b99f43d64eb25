/*
 * Registers the types under module version 1.0; the singleton's application service is found
 * through the engine that asks for it.
 */
#include "server/root/root_qml.h"

#include "server/apps/app_selector_model.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"
#include "server/root/alias_form_view_host.h"
#include "server/root/link_opener.h"

#include <QQmlEngine>

void registerRootQmlTypes() {
  qmlRegisterUncreatableType<AliasFormViewHost>("Orvanta", 1, 0, "AliasFormViewHost",
                                                QStringLiteral("made by the program"));
  // Reached only as the appSelectorModel property of a form.
  qmlRegisterAnonymousType<AppSelectorModel>("Orvanta", 1);
  qmlRegisterSingletonType<LinkOpener>("Orvanta", 1, 0, "LinkOpener", [](QQmlEngine *engine, QJSEngine *) -> QObject * {
    // An engine without a registry still gets a LinkOpener, made with a null application service.
    // The engine owns the returned object.
    const ServiceRegistry *services = qmlSingletonInstances().find<ServiceRegistry>(engine);
    return new LinkOpener(services ? services->appService() : nullptr);
  });
}
