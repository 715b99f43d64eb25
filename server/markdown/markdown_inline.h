// Inline markdown as Qt rich text, and the image and raw-HTML pieces of blocks. The block builder
// hands cmark-gfm nodes here and stores the strings and maps it gets back in the block data:
// rich-text HTML for inline content (in the theme's text and link colours), image data maps with
// resolved image references and size hints, and what is kept of a raw HTML block (its images and
// its plain text).
//
// Pure with respect to the model: they read the nodes and the values handed in, on whichever
// thread runs the parse.
#pragma once

#include "server/markdown/markdown_math.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class QUrl;
struct cmark_node;

namespace Markdown {

// What inline rendering reads: colour names (QColor::name()), the monospace family, and the list
// that keeps the math of the current top-level node.
struct InlineContext {
  QString textColor;
  QString linkColor;
  QString mathColor;
  QString monoFontFamily;
  math::ResourceList *resources = nullptr;
  // Characters since the last break opportunity in the text rendered so far.
  qsizetype unbrokenRun = 0;
  // Elements of raw inline HTML open in the text rendered so far; past kMaxRawHtmlNesting the
  // rest of the text's raw HTML is shown as written, as text.
  int rawHtmlDepth = 0;
  bool rawHtmlAsText = false;

  // For the next text of a block: nothing carries over from the one before.
  void startText() {
    unbrokenRun = 0;
    rawHtmlDepth = 0;
    rawHtmlAsText = false;
  }
};

// A word this long gets an invisible break opportunity (U+200B) after every this many characters:
// wrapping a longer word costs the layout time that grows with the square of its length, minutes
// for a word of a megabyte. Copying drops the breaks again (markdown_block_parts).
inline constexpr qsizetype kMaxUnbrokenRun = 256;
inline constexpr QChar kInsertedBreak{0x200B};

// Raw HTML is handed to the text items' rich-text parser, which takes time that grows with the
// square of the elements' nesting: 200,000 nested elements never finish. Raw HTML nested deeper
// than this, and an HTML block longer than kMaxRawHtmlLength, is shown as its source text.
inline constexpr int kMaxRawHtmlNesting = 16;
inline constexpr qsizetype kMaxRawHtmlLength = 8192;

// What laying out a character costs a text item, in units of a Latin letter: CJK and Hangul text
// (a break opportunity after every character, and fallback fonts) is about sixteen times as dear,
// colour emoji over a hundred times, and each element (a span, a link, a line break) costs about
// as much as eight letters.
int layoutWeight(char32_t c);
inline constexpr int kElementWeight = 8;
inline constexpr int kStyledElementWeight = 12;

// A paragraph's HTML that weighs more than this is shown as pieces of about this weight, one
// block each: a document view lays out and measures a block in one step of the GUI thread, and a
// paragraph of a megabyte would hold it for seconds. 4,096 letters lay out in a few milliseconds.
inline constexpr qsizetype kParagraphPieceLength = 4096;

// The HTML of one paragraph as such pieces: each cut follows a break opportunity (white space, an
// inserted break, or the place between two CJK characters or two emoji) in the text, outside
// tags and character references, once the piece weighs `length`; a piece that finds no break
// opportunity before twice `length` is cut there, between two characters. With `anywhere`, every
// place between two characters (or after a tag) is a cut. The elements open at a cut are closed
// at the piece's end and opened again at the next piece's start. A break-opportunity cut ends a
// wrapped line anyway, so the pieces read as the paragraph did. HTML within `length` comes back as
// the one piece.
QStringList splitParagraphHtml(const QString &html, qsizetype length = kParagraphPieceLength, bool anywhere = false);

// The weight of HTML as splitParagraphHtml counts it.
qsizetype htmlWeight(QStringView html);

// Text as HTML: escaped, with a break opportunity after every kMaxUnbrokenRun characters of a run
// without one.
QString textWithBreaks(QStringView text);
// How deep the elements of raw HTML nest, counted up to `limit + 1`.
int rawHtmlNesting(QStringView html, int limit = kMaxRawHtmlNesting);

// One inline node and its descendants. Raw inline HTML is passed through as written.
QString renderInline(cmark_node *node, InlineContext &context);
// The node's children, one after the other.
QString renderInlines(cmark_node *parent, InlineContext &context);
// The literals of the node's direct text children.
QString altText(cmark_node *node);

// "src", "alt" and, with positive hints, "width" and "height" of an image node.
QVariantMap imageBlockData(cmark_node *image);
// The image reference text for a markdown image destination; empty for a scheme that names no
// image this program loads and for a relative name that climbs out of its folder. A relative name
// is looked up in the image search paths (an extension's assets folder) first.
QString resolveImageSource(const QString &text);
// "width" and "height" from the query items "raycast-width"/"zephrane-width" and
// "raycast-height"/"zephrane-height", when above 0.
void imageSizeHints(const QUrl &url, QVariantMap &map);

struct HtmlBlockContent {
  bool parsed = false;  // false: not well-formed, keep the raw literal
  QVariantList images;  // image maps, in document order
  QString text;         // the trimmed text pieces, escaped, joined without separator
};
// The images and plain text of a raw HTML block (UTF-8), read as XML inside a <div>.
HtmlBlockContent walkHtmlBlock(const QByteArray &literal);

} // namespace Markdown
