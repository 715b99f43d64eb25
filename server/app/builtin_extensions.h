// The catalogue of the built-in extensions, in the order the root search, the settings window and
// the command line list them. Made once at start-up, after every service exists; each extension
// then becomes one root provider, before those of the installed extensions.
//
// An extension whose service is absent is left out where its commands could only fail (the power
// commands without a power manager, the screenshots without a provider that finds them).
//
// GUI thread only.
#pragma once

#include <memory>
#include <vector>

class AbstractCommandRepository;
class ServiceRegistry;

std::vector<std::shared_ptr<AbstractCommandRepository>> makeBuiltinExtensions(ServiceRegistry &registry);
