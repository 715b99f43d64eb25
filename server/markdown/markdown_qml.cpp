/*
 * Makes the markdown classes available to QML under the module "Orvanta" 1.0. Types that QML may
 * create itself are registered as plain types. The uncreatable ones expose just their name, and
 * their text is the error QML reports when a document tries to instantiate them. Registration has
 * to happen before a QML document that imports the module is loaded, or its import does not
 * resolve.
 */
#include "server/markdown/markdown_qml.h"

#include "server/markdown/document_controller.h"
#include "server/markdown/document_images.h"
#include "server/markdown/document_layout.h"
#include "server/markdown/document_model.h"
#include "server/markdown/document_scope.h"
#include "server/markdown/document_search.h"
#include "server/markdown/document_table_model.h"
#include "server/markdown/markdown_model.h"
#include "server/markdown/markdown_types.h"

#include <QtQml/qqml.h>

void registerMarkdownQmlTypes() {
  static bool registered = false;
  // A repeated call ends here, so more than one start-up path may call this without registering
  // the types twice.
  if (registered)
    return;
  registered = true;

  qmlRegisterUncreatableType<DocumentModel>("Orvanta", 1, 0, "DocumentModel",
                                            QStringLiteral("Use a document model supplied by a view host"));
  qmlRegisterType<MarkdownModel>("Orvanta", 1, 0, "MarkdownModel");
  // A namespace has no instances, so its meta-object is registered instead of a type; Q_NAMESPACE
  // supplies that object.
  qmlRegisterUncreatableMetaObject(Markdown::staticMetaObject, "Orvanta", 1, 0, "Markdown",
                                   QStringLiteral("Markdown is an enumeration of block types"));
  qmlRegisterType<DocumentTextImages>("Orvanta", 1, 0, "DocumentTextImages");
  qmlRegisterType<DocumentTableModel>("Orvanta", 1, 0, "DocumentTableModel");
  qmlRegisterType<DocumentSearchHighlighter>("Orvanta", 1, 0, "DocumentSearchHighlighter");
  qmlRegisterUncreatableType<DocumentSearch>("Orvanta", 1, 0, "DocumentSearch",
                                             QStringLiteral("Use the document controller's search"));
  qmlRegisterType<DocumentLayout>("Orvanta", 1, 0, "DocumentLayout");
  qmlRegisterType<DocumentController>("Orvanta", 1, 0, "DocumentController");
  qmlRegisterType<DocumentSelection>("Orvanta", 1, 0, "DocumentSelection");
  qmlRegisterType<DocumentTextSelection>("Orvanta", 1, 0, "DocumentTextSelection");
  // An attached property is reached through its type's name, so the name must be registered even
  // though QML never creates the object.
  qmlRegisterUncreatableType<DocumentScope>("Orvanta", 1, 0, "DocumentScope",
                                            QStringLiteral("DocumentScope is an attached property"));
}
