/*
 * Looks each phrase up in the "Unsaved" translation context on every call; the reason is filled in
 * after translation, and the phrase supplies the period that follows it.
 */
#include "server/core/unsaved_words.h"

#include <QCoreApplication>

namespace core {

namespace {
QString words(const char *text) { return QCoreApplication::translate("Unsaved", text); }
} // namespace

QString unsavedMark() { return words("Not saved"); }

QString unsavedPromise() { return words("Saved as soon as it can be written."); }

QString unsavedDetail(const QString &reason) { return words("%1. Saved as soon as it can be written.").arg(reason); }

QString unsavedNote(const QString &reason) {
  return words("Not saved: %1. Saved as soon as it can be written.").arg(reason);
}

} // namespace core
