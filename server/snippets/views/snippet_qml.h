// The snippet form as QML meets it.
#pragma once

void registerSnippetQmlTypes();
