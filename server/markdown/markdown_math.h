// LaTeX math in markdown, the markup side: four notations reach the block model as math. Inline
// math between single dollars and display math between double dollars are read while the block
// model parses, by the cmark-gfm syntax extension "math", whose custom inline nodes hold the
// whole match with its delimiters. The LaTeX forms backslash-parenthesis (inline) and
// backslash-bracket (display) are rewritten to the dollar forms by a pre-pass over the raw text,
// which leaves code, inline HTML, links and images as written. Fenced blocks with the info string
// "math" are the block model's own (it hands their code to toHtml in display mode).
//
// A formula's HTML is an image tag naming the rendered formula by an "orvanta-math:/" URL; a
// formula that cannot be rendered shows as its source text with its delimiters, HTML-escaped and
// without centring. Rendering (math_rendering.cpp) lays the formula out with MathJax into an SVG
// kept in a shared, immutable Resource; the resource list passed to toHtml keeps it alive with
// the blocks that show it. A text view sizes and rasterises the image by its URL (imageSize,
// rasterize), on the GUI thread, through the registry of live resources and two caches.
//
// All functions may be called from any thread; the extension is made once per process.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

struct cmark_node;
struct cmark_syntax_extension;

namespace math {

// One rendered formula, immutable and shared: "orvanta-math:/" URL, size in ems, SVG document.
// Its end removes its URL from the registry (unless a newer resource took the URL meanwhile).
struct Resource {
  QString url;
  QSizeF size;
  QByteArray svg;

  ~Resource();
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

// The formula rendered (or found rendered) for this colour and mode; null when it cannot be.
// Blocks while the math thread lays it out: call it off the GUI thread.
std::shared_ptr<const Resource> render(const QString &latex, bool display, const QColor &color);
// The live resource registered under the URL, or null.
std::shared_ptr<const Resource> findResource(const QUrl &url);
// The size at which a math image is laid out in text of this pixel size (1.2 times the text's
// em); none for another scheme or a dead resource.
std::optional<QSizeF> imageSize(const QUrl &url, double fontPixelSize);
// The image at this logical size and device pixel ratio; null when the size is empty or too
// large or the resource is gone (a cached image outlives its resource).
QImage rasterize(const QUrl &url, const QSizeF &size, double devicePixelRatio);

// For tests: the caches' contents and limits.
struct CacheState {
  int svgEntries = 0;
  qsizetype svgCost = 0;
  int rasterEntries = 0;
  qsizetype rasterCost = 0;
};
CacheState cacheState();
void setCacheLimitsForTesting(qsizetype svgMaxCost, qsizetype rasterMaxCost);
void clearCachesForTesting();

} // namespace math
