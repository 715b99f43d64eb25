// The keys of a block's data (markdown_model.h lists them all) that the blocks' builder writes and
// the model reads back: how a piece joins the one above it, and a code block's code, which copying
// gathers from all its pieces.
#pragma once

#include <QString>

namespace Markdown {

inline const QString kCode = QStringLiteral("code");
inline const QString kJoinsPrevious = QStringLiteral("joinsPrevious");
inline const QString kJoinSeparator = QStringLiteral("joinSeparator");

} // namespace Markdown
