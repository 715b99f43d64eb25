// The question SnippetService asks before shell code from outside the launcher runs for the first
// time: an alert of the launcher window that names the snippet and every command. A window that
// was hidden when the question came (a keyword typed in another program) hides again once it is
// answered, so that the expansion reaches the program the keyword was typed in; the answer follows
// on the next event-loop turn. Dismissing the alert is a no.
//
// GUI thread only.
#pragma once

#include "server/snippets/snippet_service.h"

class NavigationController;

SnippetService::ShellApproval shellApprovalByAlert(NavigationController *navigation);
