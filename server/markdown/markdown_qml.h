// The markdown types for QML, registered once per process by the server's start-up and the QML
// test runner: MarkdownModel (creatable), DocumentModel (a type for properties only), the
// Markdown namespace with the block types, and the document engine: DocumentLayout,
// DocumentController, DocumentSelection, DocumentTextSelection and the attached DocumentScope.
#pragma once

void registerMarkdownQmlTypes();
