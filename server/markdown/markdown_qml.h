// The markdown types for QML, registered once per process by the server's start-up and the QML
// test runner: MarkdownModel (creatable), DocumentModel (a type for properties only) and the
// Markdown namespace with the block types.
#pragma once

void registerMarkdownQmlTypes();
