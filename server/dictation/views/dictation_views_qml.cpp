/*
 * Registers the three dictation view hosts as uncreatable QML types of module Orvanta 1.0:
 * components can name these types, while QML that tries to instantiate one gets the reason text as
 * its error.
 */
#include "server/dictation/views/dictation_views_qml.h"

#include "server/dictation/views/dictation_style_form_view_host.h"
#include "server/dictation/views/transcribe_view_host.h"
#include "server/dictation/views/vocabulary_form_view_host.h"

#include <QQmlEngine>

void registerDictationViewsQmlTypes() {
  const QString reason = QStringLiteral("Made by the dictation commands");
  qmlRegisterUncreatableType<TranscribeViewHost>("Orvanta", 1, 0, "TranscribeViewHost", reason);
  qmlRegisterUncreatableType<DictationStyleFormViewHost>("Orvanta", 1, 0, "DictationStyleFormViewHost", reason);
  qmlRegisterUncreatableType<VocabularyFormViewHost>("Orvanta", 1, 0, "VocabularyFormViewHost", reason);
}
