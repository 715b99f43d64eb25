// What the client programs may do with the launcher's root items and the installed applications:
// list every root item, launch one by its entrypoint id with positional argument values, and
// start or bring forward an application. "Ipc/listCommands", "Ipc/launchCommand" and
// "Ipc/launchApp" are thin wrappers over these; the command-line client's "cmd" and "app"
// commands are their users.
//
// Every function reaches the program through the ApplicationContext it is given and reads only
// what is there: without a root item manager nothing is listed and no id is known, without an
// application index no application is.
//
// GUI thread only: launches run the navigation controller and the platform's launch at once.
#pragma once

#include "common/ipc_method_records.h"
#include "common/result.h"
#include "server/commands/abstract_cmd.h"
#include "server/commands/launch_props.h"
#include "server/core/entrypoint_id.h"

#include <string>
#include <vector>

class ApplicationContext;

// Matches `given` to `declared` by position and returns one (name, value) pair per given value.
// Refuses, with a message followed by a line break and commandUsageText's usage line, more
// values than declared arguments, a dropdown value that is not one of its option values
// (case-sensitive; a present but empty option list refuses everything), and a required argument
// left without a value. Only the first problem is reported. An empty value passes.
ipc::Result<ArgumentValues> validateLaunchArguments(const EntrypointId &entrypoint,
                                                    const std::vector<CommandArgument> &declared,
                                                    const std::vector<std::string> &given);

// `message`, a line break, and "Usage: orvanta cmd launch <id>" followed by " <name>" for each
// required and " [name]" for each optional declared argument. No trailing line break.
std::string commandUsageText(const EntrypointId &entrypoint, const std::vector<CommandArgument> &declared,
                             const std::string &message);

// Every indexed root item (applications, commands, disabled items ...), sorted by id in unsigned
// byte order, a prefix before what it starts.
ipc_gen::ListCommandsResponse listRootCommands(const ApplicationContext &context);

// Launches the item as the launcher would, with the values checked against its declared
// arguments, the query as its search text and cwd as its working directory (each only when
// given), as a launch from outside. Fails with "Ill-formed command entrypoint: <id>" for an id
// without a colon or with an empty half and the argument check's text (InvalidParameters),
// "Unknown command entrypoint: <id>" (NotFound), or "Failed to launch command" when the item has
// no primary action.
ipc_gen::Outcome<void> launchRootCommand(ApplicationContext &context, const ipc_gen::LaunchCommandRequest &request);

// Focuses the application's first open window and answers its title; with newInstance, or
// without an open window, launches it with the arguments and answers an empty title. Fails with
// "No app with id" (exact id, case-sensitive; NotFound) or "Failed to launch app with id <id>".
// Whether the focus worked is not known.
ipc_gen::Outcome<ipc_gen::LaunchAppResponse> launchApplication(ApplicationContext &context,
                                                           const ipc_gen::LaunchAppRequest &request);
