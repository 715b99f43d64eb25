// Bounded previews of texts that may be huge (a snippet, a saved link, a dictation of many
// megabytes, an extension's title): a row, a title or a detail pane is handed the start of the
// text, never the whole of it, because laying out megabytes holds the GUI thread for minutes.
// Only what is shown is cut; the stored text and what actions copy, paste or edit stay whole.
#pragma once

#include <QString>
#include <QStringView>
#include <QVariantMap>

#include <optional>
#include <string>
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
// The view elides it further to its width. A place narrower than a line gives its own `maxChars`.
inline constexpr qsizetype kMaxShownLineChars = 1024;
QString shownLine(const QString &text, qsizetype maxChars = kMaxShownLineChars);
QString shownLine(std::string_view utf8, qsizetype maxChars = kMaxShownLineChars);

// Bytes from outside the program (a server's body, an agent's error output) as one line that a
// person can read and a terminal cannot take for commands: decoded as UTF-8 (a broken sequence
// becomes U+FFFD), terminal escape sequences left out, line breaks and tabs made blanks and any
// other control character U+FFFD, white space trimmed at both ends, then cut as shownLine cuts.
QString printableLine(std::string_view bytes, qsizetype maxChars = kMaxShownLineChars);

// A text that a view wraps over lines (a description, a help or error text, an alert's message):
// at most `maxLength` UTF-16 units of it, never splitting a character, ended with "…" when cut.
// A run of kMaxUnbrokenRun units without a space gets an invisible break opportunity (U+200B)
// after it, as markdown gives its words, since wrapping a long run costs the layout time that
// grows with the square of its length: a word of a megabyte holds the GUI thread for minutes. The
// break waits for the end of a combining sequence, but never longer than another run; a chain of
// emoji joined far longer than any real one is broken after a joiner, since it could not be
// wrapped at all. The view elides or scrolls what it cannot show.
inline constexpr qsizetype kMaxUnbrokenRun = 256;
inline constexpr QChar kInsertedBreak{0x200B};
QString shownParagraphs(QStringView text, qsizetype maxLength = kDetailPreviewLength);
QString shownParagraphs(std::string_view utf8, qsizetype maxLength = kDetailPreviewLength);
// A chain of characters joined by U+200D far longer than any real emoji sequence is one grapheme
// cluster that no line can wrap, and laying it out costs a colour glyph for every link it holds: a
// chain of a megabyte holds the GUI thread for over a hundred milliseconds however little of it
// shows. What a view shows of such a chain is its start, cut at the first joiner past
// kMaxShownJoinedRun units, and "…"; the rest of the text is left as it is.
inline constexpr qsizetype kMaxShownJoinedRun = 64;
QString boundedJoinedChains(QStringView text);
// The same for Qt's styled text (a help text with links): no break goes inside a tag or an
// entity, and a cut inside a tag goes before it.
QString shownStyledText(QStringView text, qsizetype maxLength = kDetailPreviewLength);
// What a view says under a text it cut: how long the text is and how much of it is shown.
QString cutNote(qsizetype totalLength, qsizetype shownLength);

// How many UTF-16 units `utf8` decodes to, without decoding it.
qsizetype utf16Length(std::string_view utf8);
// How many words `utf8` holds, as a split at QChar's white space would count them, without
// decoding it: a dictation of 30 MB is counted in a few milliseconds.
qsizetype wordCount(std::string_view utf8);

// An edit form hands a stored text to its field whole only within these bounds. The field lays
// each line out in one piece, and a wide line costs more than its length: 65,536 characters in
// lines of 80 open in about 40 ms under the software renderer, 8,192 words on one line in about
// 15 ms in a text area and 40 ms in a one-line input, while 65,536 on one line take a quarter of
// a second to two seconds and as long again for every key typed.
inline constexpr qsizetype kMaxEditedLength = 65536;
inline constexpr qsizetype kMaxEditedLineLength = 8192;
// Lines past this width count for more than their length against kMaxEditedLength: eight lines
// of 8,191 characters took over a second to open, where one takes a few tens of milliseconds. A
// lower bound scales it, so that the widest line allowed still fits alone.
inline constexpr qsizetype kWideLineLength = kMaxEditedLineLength * kMaxEditedLineLength / kMaxEditedLength;

// Whether a field edits `text` whole within a bound of `maxLength` (kMaxEditedLength or lower), and
// what it is past.
enum class EditFit {
  Fits,
  TooLong,     // more than maxLength units
  LineTooLong, // a line of more than kMaxEditedLineLength
  WideLines,   // its wide lines together cost more than maxLength
};
EditFit editFit(QStringView text, qsizetype maxLength = kMaxEditedLength);

// What a field shows of a stored text past those bounds: its start, read-only, with a note
// saying why. The form keeps the stored text and saves it as it was. A held text area shows its
// first kHeldAreaLength units, a dozen lines' worth and more: 16,384 characters of one word took
// the snippet form some 60 ms more to open.
inline constexpr qsizetype kHeldAreaLength = 2048;
struct HeldText {
  QString shown;
  QString note;
};
// Nothing when `text` is within the bounds; else its first `shownLength` units (for a text area
// kHeldAreaLength, for a one-line input kMaxShownLineChars) ended with "…", and the note. A
// start longer than a line, which a text area wraps, gets the break opportunities of
// shownParagraphs: one word of 16,384 characters took half a second to wrap. A form that may show
// many such fields at once gives a lower `maxLength`.
std::optional<HeldText> heldText(const QString &text, qsizetype shownLength, qsizetype maxLength = kMaxEditedLength);
// The same for a stored UTF-8 text: one past `maxLength` is measured and cut from its bytes, and
// only its shown start is decoded, so a text of 30 MB costs its form a few milliseconds.
std::optional<HeldText> heldText(std::string_view utf8, qsizetype shownLength, qsizetype maxLength = kMaxEditedLength);
// Adds `key` with {"shown", "note"} of heldText() to `held` when the text is held, as forms hand
// their held fields to QML.
void holdIfLong(QVariantMap &held, const QString &key, const QString &text, qsizetype shownLength);

// How much of a text a list's filter reads on each keystroke: the start of a dictation or a name
// of megabytes is what a person types to find it, and matching all of it holds the GUI thread
// some 20 to 45 ms for 30 MB. An hour of dictation stays within it.
inline constexpr std::size_t kSearchedLength = 65536;
// The first kSearchedLength bytes, never splitting a character.
std::string_view searchedText(std::string_view utf8);
// The same bound for a QString, converted to UTF-8 for the matcher.
std::string searchedText(const QString &text);

} // namespace core
