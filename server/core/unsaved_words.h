// The words every store of the person's data uses for a change it keeps and has not saved yet,
// wherever the person reads it: a row's mark and its tooltip, the chat's note under a turn, the
// toast that confirms a change. One place makes them, so that a change kept is never told as
// saved in one store and as kept in another.
#pragma once

#include <QString>

namespace core {

// "Not saved": the mark on a row kept unsaved.
QString unsavedMark();
// "Saved as soon as it can be written."
QString unsavedPromise();
// "<reason>. Saved as soon as it can be written.": what the mark's tooltip says.
QString unsavedDetail(const QString &reason);
// "Not saved: <reason>. Saved as soon as it can be written.": the whole of it in one line.
QString unsavedNote(const QString &reason);

} // namespace core
