// The types of extension views as QML sees them, in the module "Orvanta" 1.0: the view host and
// the models it hands QML, none of which QML creates.
#pragma once

void registerExtensionViewQmlTypes();
