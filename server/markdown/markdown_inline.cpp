/*
 * Renders cmark inline nodes as rich-text HTML, weighs and cuts that HTML into pieces, resolves
 * image references and extracts the content of raw HTML blocks. InlineContext carries the length
 * of the open word and the raw HTML nesting from node to node. renderInlines resets that state for
 * a new text, while renderInline goes on from where the context stands, so its caller decides when
 * a text starts. Rendering and cutting share one idea of a tag through tagName and isVoidElement.
 */
#include "server/markdown/markdown_inline.h"

#include "server/core/text_pieces.h"
#include "server/core/text_preview.h"
#include "server/images/image_url.h"
#include "server/markdown/code_highlighting.h"

#include <QDir>
#include <QUrl>
#include <QUrlQuery>

#include <cmark-gfm.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace Markdown {

namespace {

// Appends the text escaped, with a break opportunity inserted into every run of kMaxUnbrokenRun
// characters that has none; `run` carries the length of the open run from text to text. A chain of
// joined characters longer than any emoji sequence shows only its start (text_preview.h).
void appendWithBreaks(QString &html, QStringView whole, qsizetype &run) {
  // The joiner test spares ordinary text the call. `bounded` has to live as long as `text`, which
  // is only a view into it.
  const QString bounded = whole.contains(QChar(0x200D)) ? core::boundedJoinedChains(whole) : QString();
  const QStringView text = bounded.isNull() ? whole : QStringView(bounded);
  qsizetype from = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isSpace() || c == kInsertedBreak) {
      run = 0;
      continue;
    }
    // A surrogate pair is one character: never split by a break.
    const qsizetype width = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
    // The break goes in before the character that would exceed the bound. A run of 600 letters
    // gets breaks after 256 and 512 and leaves `run` at 88; a surrogate pair met at 255 moves
    // behind the break as a whole. Slices are escaped after cutting, so a break never lands inside
    // a character reference.
    if (run + width > kMaxUnbrokenRun) {
      syntax::appendEscaped(html, text.sliced(from, i - from));
      html += kInsertedBreak;
      from = i;
      run = 0;
    }
    run += width;
    // The loop's own increment adds the last unit, so a pair advances by two in total.
    i += width - 1;
  }
  syntax::appendEscaped(html, text.sliced(from));
}

void appendLiteral(QString &html, cmark_node *node, InlineContext &context) {
  // The run lives in the context because markup does not end a word: 200 bold letters followed
  // directly by 100 plain ones get their break after the 56th plain letter.
  appendWithBreaks(html, QString::fromUtf8(cmark_node_get_literal(node)), context.unbrokenRun);
}

bool isVoidElement(QStringView name);
QString tagName(QStringView tag);

// How a tag changes the nesting of the elements around it: +1 for a start tag of an element
// with content, -1 for an end tag, 0 for anything else (void and self-closing elements,
// comments, declarations).
int nestingChange(QStringView tag) {
  if (tag.startsWith(u"</"))
    return -1;
  if (tag.size() < 2 || !tag[1].isLetter() || tag.endsWith(u"/>"))
    return 0;
  return isVoidElement(tagName(tag)) ? 0 : 1;
}

// Raw inline HTML as written, until it nests past the bound; from there on the text's raw HTML
// is shown as text.
void appendRawInline(QString &html, cmark_node *node, InlineContext &context) {
  const QString literal = QString::fromUtf8(cmark_node_get_literal(node));
  if (!context.rawHtmlAsText) {
    // An end tag with nothing open leaves the depth at 0, so stray end tags do not buy room for
    // deeper nesting later.
    const int depth = std::max(0, context.rawHtmlDepth + nestingChange(literal));
    // Depth 16 still passes as HTML. The tag that would reach 17 sets rawHtmlAsText, which stays
    // set until startText, and is itself the first one shown as text.
    if (depth <= kMaxRawHtmlNesting) {
      context.rawHtmlDepth = depth;
      html += literal;
      return;
    }
    context.rawHtmlAsText = true;
  }
  appendWithBreaks(html, literal, context.unbrokenRun);
}

bool hasTypeString(cmark_node *node, const char *name) { return std::strcmp(cmark_node_get_type_string(node), name) == 0; }

// Walks the node's subtree with cmark's iterator rather than by recursion: emphasis and links
// may nest as deep as the text allows.
void appendInline(QString &html, cmark_node *root, InlineContext &context) {
  // The iterator reports containers on entering and on leaving but leaves such as text, code and
  // breaks only once, which is why those cases do not test `entering`.
  cmark_iter *iter = cmark_iter_new(root);
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    cmark_node *node = cmark_iter_get_node(iter);
    const bool entering = event == CMARK_EVENT_ENTER;
    // Checked ahead of the switch because the math type is registered at run time and cannot be a
    // case label. The `entering` test keeps a formula from being rendered twice. The context must
    // have its resources set whenever math can occur.
    if (math::isMathNode(node)) {
      if (entering)
        html += math::nodeToHtml(node, context.mathColor, *context.resources);
      continue;
    }
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_TEXT:
      appendLiteral(html, node, context);
      break;
    case CMARK_NODE_SOFTBREAK:
      html += u' ';
      context.unbrokenRun = 0;
      break;
    case CMARK_NODE_LINEBREAK:
      html += u"<br/>";
      context.unbrokenRun = 0;
      break;
    case CMARK_NODE_CODE:
      html += u"<code style=\"color:";
      html += context.textColor;
      html += u";font-family:'";
      html += context.monoFontFamily;
      html += u"',monospace;font-size:small;\">";
      appendLiteral(html, node, context);
      html += u"</code>";
      break;
    case CMARK_NODE_HTML_INLINE:
      appendRawInline(html, node, context);
      break;
    case CMARK_NODE_EMPH:
      html += entering ? u"<i>" : u"</i>";
      break;
    case CMARK_NODE_STRONG:
      html += entering ? u"<b>" : u"</b>";
      break;
    case CMARK_NODE_LINK:
      if (entering) {
        html += u"<a href=\"";
        syntax::appendEscaped(html, QString::fromUtf8(cmark_node_get_url(node)));
        html += u"\" style=\"color:";
        html += context.linkColor;
        html += u";\">";
      } else {
        html += u"</a>";
      }
      break;
    case CMARK_NODE_IMAGE:
      // As written, not resolved: an image the block builder left inside other text.
      html += u"<img src=\"";
      syntax::appendEscaped(html, QString::fromUtf8(cmark_node_get_url(node)));
      html += u"\" alt=\"";
      syntax::appendEscaped(html, altText(node));
      html += u"\" title=\"";
      syntax::appendEscaped(html, QString::fromUtf8(cmark_node_get_title(node)));
      html += u"\"/>";
      // The reset makes the image's exit the current event, so the next step moves past the image.
      // Without it the children would be rendered as visible text after the tag, and the exit
      // event would write a second image.
      cmark_iter_reset(iter, node, CMARK_EVENT_EXIT); // its children are the alternative text
      break;
    default:
      // Strikethrough comes from an extension whose type is also known only at run time, so it is
      // recognised by name. Other unknown nodes add no markup, but their children are still
      // rendered.
      if (hasTypeString(node, "strikethrough"))
        html += entering ? u"<s>" : u"</s>";
      break;
    }
  }
  cmark_iter_free(iter);
}

int sizeValue(const QString &text) { return text.toInt(); } // not a number: 0

void readImageElement(const pugi::xml_node &element, HtmlBlockContent &content) {
  QString source;
  int width = 0;
  int height = 0;
  // Attributes are read in document order and the last size wins: width="40" followed by
  // style="width: 60px" gives 60. A size that is no whole number reads as 0, and then the map gets
  // no entry for it.
  for (const pugi::xml_attribute &attribute : element.attributes()) {
    const QString name = QString::fromUtf8(attribute.name()).toLower();
    const QString value = QString::fromUtf8(attribute.value());
    if (name == u"src") {
      source = value;
    } else if (name == u"width") {
      width = sizeValue(value);
    } else if (name == u"height") {
      height = sizeValue(value);
    } else if (name == u"style") {
      for (const QString &declaration : value.split(u';', Qt::SkipEmptyParts)) {
        const QStringList pieces = declaration.split(u':', Qt::SkipEmptyParts);
        // Only a plain "property: value" pair counts; a declaration with a further colon, such as
        // one holding a full URL, is skipped.
        if (pieces.size() != 2)
          continue;
        const QString property = pieces[0].trimmed().toLower();
        QString size = pieces[1].trimmed();
        if (size.endsWith(u"px", Qt::CaseInsensitive))
          size = size.chopped(2).trimmed();
        if (property == u"width")
          width = sizeValue(size);
        else if (property == u"height")
          height = sizeValue(size);
      }
    }
  }
  if (source.isEmpty())
    return;
  QVariantMap image{{QStringLiteral("src"), resolveImageSource(source)}, {QStringLiteral("alt"), QString()}};
  if (width > 0)
    image.insert(QStringLiteral("width"), width);
  if (height > 0)
    image.insert(QStringLiteral("height"), height);
  content.images.append(image);
}

// The element name of a tag's text ("<a href=…>" gives "a", "</b>" gives "b"), lower case.
QString tagName(QStringView tag) {
  // The name stops at the first character that is no letter, digit or hyphen, so a comment or
  // declaration yields an empty name. splitParagraphHtml relies on that to keep those out of its
  // list of open elements.
  qsizetype start = tag.startsWith(u"</") ? 2 : 1;
  qsizetype end = start;
  while (end < tag.size() && (tag[end].isLetterOrNumber() || tag[end] == u'-'))
    ++end;
  return tag.sliced(start, end - start).toString().toLower();
}

// Expects a lower-case name, as tagName returns it. An element missing from this list counts as
// open until an end tag arrives, which affects both the nesting depth and the tags repeated at a
// cut.
bool isVoidElement(QStringView name) {
  static const QStringList voids{QStringLiteral("br"),    QStringLiteral("img"),  QStringLiteral("hr"),
                                 QStringLiteral("wbr"),   QStringLiteral("input"), QStringLiteral("meta"),
                                 QStringLiteral("link"),  QStringLiteral("source"), QStringLiteral("area"),
                                 QStringLiteral("col"),   QStringLiteral("embed"), QStringLiteral("track"),
                                 QStringLiteral("base")};
  return voids.contains(name);
}

} // namespace

int layoutWeight(char32_t c) {
  if (c < 0x1100)
    return 1;
  // The order matters: a character that is both wide and a pictograph weighs 16, not 128. What
  // neither test claims weighs 2, or 4 beyond the Basic Multilingual Plane.
  if (core::isWideCharacter(c))
    return 16;
  if (core::isPictograph(c))
    return 128;
  return c > 0xFFFF ? 4 : 2;
}

// Start tags add their element weight and end tags nothing, so "<b>ab</b>" weighs 8 + 2 = 10. A
// "<" without a ">" is no tag, and the rest then counts one per code unit.
qsizetype htmlWeight(QStringView html) {
  qsizetype weight = 0;
  for (qsizetype i = 0; i < html.size();) {
    if (html[i] == u'<') {
      const qsizetype end = html.indexOf(u'>', i);
      if (end < 0)
        return weight + html.size() - i;
      const QStringView tag = html.sliced(i, end + 1 - i);
      if (!tag.startsWith(u"</") && tag.size() > 1 && tag[1].isLetter())
        weight += tag.contains(u"style=") ? kStyledElementWeight : kElementWeight;
      i = end + 1;
      continue;
    }
    char32_t character = html[i].unicode();
    qsizetype units = 1;
    if (html[i].isHighSurrogate() && i + 1 < html.size() && html[i + 1].isLowSurrogate()) {
      character = QChar::surrogateToUcs4(html[i], html[i + 1]);
      units = 2;
    }
    weight += layoutWeight(character);
    i += units;
  }
  return weight;
}

QString textWithBreaks(QStringView text) {
  QString html;
  qsizetype run = 0;
  appendWithBreaks(html, text, run);
  return html;
}

int rawHtmlNesting(QStringView html, int limit) {
  int depth = 0;
  int deepest = 0;
  // Stops as soon as the limit is passed, so very deep HTML is not scanned to its end.
  // "<div><p>x</p></div>" gives 2.
  for (qsizetype i = html.indexOf(u'<'); i >= 0 && deepest <= limit; i = html.indexOf(u'<', i + 1)) {
    if (html.sliced(i).startsWith(u"<!--")) {
      const qsizetype end = html.indexOf(u"-->", i + 4);
      if (end < 0)
        break;
      // Lands on the comment's closing ">", so tags written inside a comment do not count as
      // nesting.
      i = end + 2;
      continue;
    }
    const qsizetype end = html.indexOf(u'>', i);
    if (end < 0)
      break;
    depth = std::max(0, depth + nestingChange(html.sliced(i, end + 1 - i)));
    deepest = std::max(deepest, depth);
    i = end;
  }
  return deepest;
}

// Copies the HTML token by token into `piece`, adding up its weight, and starts a new piece at
// suitable places. A tag or character reference is always copied whole, so no cut falls inside
// one.
QStringList splitParagraphHtml(const QString &html, qsizetype length, bool anywhere) {
  struct OpenElement {
    QString tag;
    QString name;
  };
  std::vector<OpenElement> open;
  QStringList pieces;
  QString piece;
  qsizetype weight = 0;
  bool content = false; // the piece holds more than what reopens or closes the elements of a cut
  // With the default length, a cut waits for a break opportunity from weight 4096 on and is made
  // without one from 8192 on.
  const qsizetype forced = anywhere ? length : 2 * length;
  // Closes the open elements innermost first and reopens them outermost first with their original
  // tags, attributes included. A cut inside "<b><i>" ends the piece with "</i></b>" and starts the
  // next with "<b><i>". The reopened tags are not weighed, so a piece made of nothing else never
  // triggers another cut.
  const auto cut = [&] {
    for (auto e = open.rbegin(); e != open.rend(); ++e)
      piece += QStringLiteral("</") + e->name + u'>';
    pieces.append(std::exchange(piece, QString()));
    for (const OpenElement &e : open)
      piece += e.tag;
    weight = 0;
    content = false;
  };
  for (qsizetype i = 0; i < html.size();) {
    if (html[i] == u'<') {
      const qsizetype end = html.indexOf(u'>', i);
      if (end < 0) { // not a tag after all: the rest is kept as it is
        piece += QStringView(html).sliced(i);
        content = true;
        break;
      }
      const QStringView tag = QStringView(html).sliced(i, end + 1 - i);
      piece += tag;
      const QString name = tagName(tag);
      if (tag.startsWith(u"</")) {
        // The innermost open element of that name is the one closed. An end tag without a match is
        // copied but changes nothing in the list.
        const auto match = std::find_if(open.rbegin(), open.rend(), [&](const OpenElement &e) { return e.name == name; });
        // std::next(match).base() is the forward iterator to the very element that the reverse
        // iterator `match` points at.
        if (match != open.rend())
          open.erase(std::next(match).base());
      } else if (!name.isEmpty()) {
        weight += tag.contains(u"style=") ? kStyledElementWeight : kElementWeight;
        content = true;
        if (!tag.endsWith(u"/>") && !isVoidElement(name))
          open.push_back({tag.toString(), name});
      }
      i = end + 1;
      // After a tag only the forced limit cuts; the softer limit is tested after text characters,
      // where a break opportunity can be judged.
      if (weight >= forced && i < html.size())
        cut();
      continue;
    }
    // One character of text: a code point, or a character reference as a whole.
    auto [character, units] = core::codePointAt(html, i);
    // "&amp;" is taken whole and weighs 1 like the character it stands for. The bound of 32 keeps
    // a bare ampersand from swallowing text up to some distant semicolon.
    if (character == u'&') {
      const qsizetype semicolon = html.indexOf(u';', i);
      if (semicolon > i && semicolon - i <= 32)
        units = semicolon + 1 - i;
    }
    piece += QStringView(html).sliced(i, units);
    weight += layoutWeight(character);
    content = true;
    i += units;
    // At the end there is no next character to compare with, and a cut would only leave an empty
    // piece.
    if (i >= html.size())
      break;
    if (weight >= forced || (weight >= length && core::breakBetween(character, core::codePointAt(html, i).first)))
      cut();
  }
  // What follows the last cut may be closing tags only.
  if (content || pieces.isEmpty())
    pieces.append(piece);
  return pieces;
}

QString renderInline(cmark_node *node, InlineContext &context) {
  QString html;
  appendInline(html, node, context);
  return html;
}

QString renderInlines(cmark_node *parent, InlineContext &context) {
  QString html;
  // The children form one text, so the state is cleared once here and then runs on across them.
  context.startText();
  for (cmark_node *child = cmark_node_first_child(parent); child; child = cmark_node_next(child))
    appendInline(html, child, context);
  return html;
}

// Text inside nested markup is left out: the description "a *b* c" gives "a " and " c" joined.
QString altText(cmark_node *node) {
  QString text;
  for (cmark_node *child = cmark_node_first_child(node); child; child = cmark_node_next(child))
    if (cmark_node_get_type(child) == CMARK_NODE_TEXT)
      text += QString::fromUtf8(cmark_node_get_literal(child));
  return text;
}

QVariantMap imageBlockData(cmark_node *image) {
  const QUrl url(QString::fromUtf8(cmark_node_get_url(image)), QUrl::TolerantMode);
  QVariantMap map;
  imageSizeHints(url, map);
  map.insert(QStringLiteral("src"), resolveImageSource(url.toString()));
  map.insert(QStringLiteral("alt"), altText(image));
  return map;
}

QString resolveImageSource(const QString &text) {
  // The scheme decides how the reference is read, and a scheme without a branch below ends in the
  // empty string.
  const QUrl url(text);
  const QString scheme = url.scheme();
  if (scheme == u"icon")
    return text;
  if (scheme == u"https" || scheme == u"http")
    return ImageURL::http(url).toString();
  // Takes the text as written rather than the parsed URL, so the payload does not pass through
  // QUrl's re-encoding.
  if (scheme == u"data")
    return ImageURL::local(text).setType(ImageURL::Type::DataUri).toString();
  if (scheme == u"file") {
    const QString host = url.host(QUrl::FullyDecoded);
    return ImageURL::local(host.isEmpty() ? url.path(QUrl::FullyDecoded) : host + url.path(QUrl::FullyDecoded))
        .toString();
  }
  if (scheme.isEmpty()) {
    // A name relative to the extension's assets, in a subfolder too, without the size hint of
    // its query; a name that climbs out of its folder names nothing.
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.isEmpty() || QDir::isAbsolutePath(path))
      return ImageURL::local(path.isEmpty() ? text : path).toString();
    if (std::optional<QString> asset = ImageURL::findInSearchPaths(path))
      return ImageURL::local(*asset).toString();
    // Cleaning first shows where a name really leads: "a/../b" becomes "b" and is kept,
    // "a/../../b" becomes "../b" and is refused.
    const QString cleaned = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (cleaned == u".." || cleaned.startsWith(u"../"))
      return {};
    return ImageURL::local(path).toString();
  }
  return {};
}

void imageSizeHints(const QUrl &url, QVariantMap &map) {
  const QUrlQuery query(url);
  const auto hint = [&](const QString &first, const QString &second) {
    // The first key that has a value decides, even if that value is no number; the second key is
    // read only when the first is absent or empty.
    for (const QString &key : {first, second})
      if (const QString value = query.queryItemValue(key, QUrl::FullyDecoded); !value.isEmpty())
        return value.toInt();
    return 0;
  };
  if (const int width = hint(QStringLiteral("raycast-width"), QStringLiteral("zephrane-width")); width > 0)
    map.insert(QStringLiteral("width"), width);
  if (const int height = hint(QStringLiteral("raycast-height"), QStringLiteral("zephrane-height")); height > 0)
    map.insert(QStringLiteral("height"), height);
}

HtmlBlockContent walkHtmlBlock(const QByteArray &literal) {
  // The wrapper gives the parser a single root, so a block with several top-level elements or bare
  // text can be read.
  const QByteArray wrapped = "<div>" + literal + "</div>";
  pugi::xml_document document;
  // The default options, and a text node kept when it is all white space and an element's only child.
  constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;
  static_assert(kParseOptions == 1140);
  if (!document.load_buffer(wrapped.constData(), std::size_t(wrapped.size()), kParseOptions, pugi::encoding_auto))
    return {};
  HtmlBlockContent content;
  content.parsed = true;
  // Depth first, in document order, with a stack of its own: elements may nest as deep as the text.
  std::vector<pugi::xml_node> pending;
  // Children are pushed last to first, so that popping from the back yields them in document
  // order; the walk below does the same.
  for (pugi::xml_node child = document.first_child().last_child(); child; child = child.previous_sibling())
    pending.push_back(child);
  while (!pending.empty()) {
    const pugi::xml_node node = pending.back();
    pending.pop_back();
    if (node.type() == pugi::node_element) {
      if (std::strcmp(node.name(), "img") == 0) {
        readImageElement(node, content);
        continue;
      }
      for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
        pending.push_back(child);
    } else if (node.type() == pugi::node_pcdata) {
      if (const QString text = QString::fromUtf8(node.value()).trimmed(); !text.isEmpty())
        syntax::appendEscaped(content.text, text);
    }
  }
  return content;
}

} // namespace Markdown
