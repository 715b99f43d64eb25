/*
 * Registers both form hosts with the Orvanta 1.0 QML module as uncreatable types: QML can name
 * them and their enums, while instances have to come from C++.
 */
#include "server/snippets/views/snippet_qml.h"

#include "server/snippets/views/shortcut_form_view_host.h"
#include "server/snippets/views/snippet_form_view_host.h"

#include <QQmlEngine>

void registerSnippetQmlTypes() {
  qmlRegisterUncreatableType<SnippetFormViewHost>("Orvanta", 1, 0, "SnippetFormViewHost",
                                                  QStringLiteral("made by the program"));
  qmlRegisterUncreatableType<ShortcutFormViewHost>("Orvanta", 1, 0, "ShortcutFormViewHost",
                                                   QStringLiteral("made by the program"));
}
