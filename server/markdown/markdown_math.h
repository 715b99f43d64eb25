// LaTeX math in markdown, the markup side: four notations reach the block model as math. Inline
// math between single dollars and display math between double dollars are read while the block
// model parses, by the cmark-gfm syntax extension "math", whose custom inline nodes hold the
// whole match with its delimiters. The LaTeX forms backslash-parenthesis (inline) and
// backslash-bracket (display) are rewritten to the dollar forms by a pre-pass over the raw text,
// which leaves code, inline HTML, links and images as written. Fenced blocks with the info string
// "math" are the block model's own (it hands their code to toHtml in display mode).
//
// A formula's HTML is what a view shows in its rich text. Formulas are not laid out as images
// here: every formula shows as its source text with its delimiters, HTML-escaped and without
// centring, the form a formula takes when it cannot be rendered. The resource list is where a
// rendered formula's image would be kept alive with the blocks that show it; nothing is added to
// it while formulas are shown as text.
//
// All functions may be called from any thread; the extension is made once per process.
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

struct cmark_node;
struct cmark_syntax_extension;

namespace math {

// One rendered formula, immutable and shared: "orvanta-math:/" URL, size in ems, SVG document.
struct Resource {
  QString url;
  QSizeF size;
  QByteArray svg;
};
using ResourceList = std::vector<std::shared_ptr<const Resource>>;

// Backslash-delimited math rewritten to dollar form (UTF-8 in, UTF-8 out). Text without a
// backslash followed by "(" or "[" comes back as it is, unparsed.
QByteArray normalizeDelimiters(const QByteArray &markdown);

// The "math" extension, to attach to a parser after "table" and "strikethrough". Never freed.
cmark_syntax_extension *syntaxExtension();
bool isMathNode(cmark_node *node);
// A math node whose text begins with "$$".
bool isDisplayNode(cmark_node *node);

// The HTML of a math node.
QString nodeToHtml(cmark_node *node, const QString &colorName, ResourceList &resources);
// The HTML of one formula: `latex` without delimiters, `source` as written.
QString toHtml(const QString &latex, const QString &source, bool display, const QString &colorName,
               ResourceList &resources);

} // namespace math
