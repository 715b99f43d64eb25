// Bounded previews of texts that may be huge (a snippet, a saved link, a dictation of many
// megabytes, an extension's title): a row, a title or a detail pane is handed the start of the
// text, never the whole of it, because laying out megabytes holds the GUI thread for minutes.
// Only what is shown is cut; the stored text and what actions copy, paste or edit stay whole.
#pragma once

#include <QString>
#include <QStringView>

#include <string_view>

namespace core {

// What a list row is handed: the row elides it to its width.
inline constexpr qsizetype kRowPreviewLength = 256;
// What a detail pane shows of a text before it says how much more there is.
inline constexpr qsizetype kDetailPreviewLength = 16384;

// The first `maxLength` UTF-16 units of `text`, one fewer where the cut would split a surrogate
// pair; the whole text when it is no longer.
QString textPrefix(QStringView text, qsizetype maxLength);
// The same for UTF-8 text, decoding no more than the prefix needs.
QString textPrefix(std::string_view utf8, qsizetype maxLength);

// A one-line text (a row's title, a navigation title, a HUD) cut to what any one line can show:
// at most kMaxShownLineChars UTF-16 units, never splitting a character, ended with "…" when cut.
// The view elides it further to its width.
inline constexpr qsizetype kMaxShownLineChars = 1024;
QString shownLine(const QString &text);
QString shownLine(std::string_view utf8);

// How many UTF-16 units `utf8` decodes to, without decoding it.
qsizetype utf16Length(std::string_view utf8);

} // namespace core
