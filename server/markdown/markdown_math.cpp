/*
 * Adds dollar-delimited math to cmark and turns the resulting nodes into HTML. normalizeDelimiters
 * belongs before the parse, because cmark reads "\(" as an escaped parenthesis and drops the
 * backslash. During the parse matchMath makes nodes whose string content keeps the dollars, and
 * isDisplayNode and nodeToHtml later tell the two forms apart by them. The node type and the
 * extension are created together on the first call of syntaxExtension.
 */
#include "server/markdown/markdown_math.h"

#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
// The inline parser's text (cmark_chunk): what the extension scans.
#include <cmark-gfm/chunk.h>

#include <algorithm>
#include <utility>

namespace math {

namespace {

// The longest stretch one dollar match scans before it gives up, as if no closer followed.
constexpr int kMaxScannedCharacters = 8192;

// Set while syntaxExtension builds the extension, so it is valid before any parser can hold the
// extension and call matchMath.
cmark_node_type s_mathNodeType = CMARK_NODE_NONE;

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// "$" opens inline math, "$$" display math. Unmatched dollars stay text: no node for a lone "$";
// for "$$" a text node "$$", and the parser goes on after it without looking at it again.
cmark_node *matchMath(cmark_syntax_extension *extension, cmark_parser *, cmark_node *, unsigned char character,
                      cmark_inline_parser *inlineParser) {
  // Returning null tells cmark that nothing matched here, and it treats the character as text.
  if (character != '$')
    return nullptr;
  const cmark_chunk *chunk = cmark_inline_parser_get_chunk(inlineParser);
  const unsigned char *data = chunk->data;
  const int length = chunk->len;
  const int at = cmark_inline_parser_get_offset(inlineParser);
  const bool display = at + 1 < length && data[at + 1] == '$';
  const int delimiter = display ? 2 : 1;
  const int start = at + delimiter;
  // A space after a single dollar, as in "$ 5", rules out inline math; display math may start with
  // a space or a line break.
  if (!display && (start >= length || isSpace(data[start])))
    return nullptr;

  int closer = -1;
  int scanned = 0;
  for (int i = start; i < length && scanned <= kMaxScannedCharacters;) {
    const unsigned char c = data[i];
    // A backslash takes the next byte with it, so in "$a\$b$" the last dollar closes. The index
    // may step past the end, which the loop condition catches.
    if (c == '\\') {
      i += 2;
      scanned += 2;
      continue;
    }
    if (c == '\n' && !display)
      return nullptr;
    // Inside display math a lone dollar is content; only a double one closes.
    if (c == '$' && (!display || (i + 1 < length && data[i + 1] == '$'))) {
      closer = i;
      break;
    }
    ++i;
    ++scanned;
  }

  if (closer < 0 || closer == start) {
    if (!display)
      return nullptr;
    // Returning null here instead would let the parser reach the second dollar and try it as the
    // start of inline math.
    cmark_node *text = cmark_node_new_with_mem(CMARK_NODE_TEXT, cmark_get_default_mem_allocator());
    cmark_node_set_literal(text, "$$");
    cmark_inline_parser_set_offset(inlineParser, at + 2);
    return text;
  }
  // Prices ("$5 and $6") and "$x$2" stay text.
  if (!display && (isSpace(data[closer - 1]) || (closer + 1 < length && data[closer + 1] >= '0' &&
                                                 data[closer + 1] <= '9')))
    return nullptr;

  const int end = closer + delimiter;
  cmark_node *node =
      cmark_node_new_with_mem_and_ext(s_mathNodeType, cmark_get_default_mem_allocator(), extension);
  // The copy includes both delimiters and adds the terminating zero that cmark's string setter
  // needs, since the parser's buffer simply runs on after the formula.
  const QByteArray content(reinterpret_cast<const char *>(data + at), end - at);
  cmark_node_set_string_content(node, content.constData());
  // Moving past the closer keeps the formula's underscores and asterisks from being parsed as
  // emphasis.
  cmark_inline_parser_set_offset(inlineParser, end);
  return node;
}

const char *typeString(cmark_syntax_extension *, cmark_node *) { return "math"; }

// Where a backslash pair must stay as written: code, HTML, links and images, in bytes [start, end).
struct Range {
  qsizetype start = 0;
  qsizetype end = 0;
  // Orders by start and then by end, which the sort in protectedRanges uses.
  auto operator<=>(const Range &) const = default;
};

// Lets cmark parse the source once, without the math extension, just to learn where such nodes
// lie. The ranges come back sorted by start and may overlap, for instance an image inside a link.
std::vector<Range> protectedRanges(const QByteArray &text) {
  const qsizetype length = text.size();
  std::vector<qsizetype> lineStarts{0};
  for (qsizetype i = 0; i < length; ++i)
    if (text[i] == '\n')
      lineStarts.push_back(i + 1);
  const auto offset = [&](int line, int column) {
    const qsizetype lineStart =
        line >= 1 && std::size_t(line) <= lineStarts.size() ? lineStarts[std::size_t(line) - 1] : 0;
    return std::min(lineStart + std::max(column - 1, 0), length);
  };

  std::vector<Range> ranges;
  cmark_node *document = cmark_parse_document(text.constData(), std::size_t(length), CMARK_OPT_DEFAULT);
  cmark_iter *iter = cmark_iter_new(document);
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    if (event != CMARK_EVENT_ENTER)
      continue;
    cmark_node *node = cmark_iter_get_node(iter);
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_CODE:
    case CMARK_NODE_HTML_INLINE:
    case CMARK_NODE_LINK:
    case CMARK_NODE_IMAGE:
    case CMARK_NODE_CODE_BLOCK:
    case CMARK_NODE_HTML_BLOCK: {
      const qsizetype start = offset(cmark_node_get_start_line(node), cmark_node_get_start_column(node));
      const qsizetype last = offset(cmark_node_get_end_line(node), cmark_node_get_end_column(node));
      // cmark's end column names the last byte itself, hence the one added for a half-open range.
      ranges.push_back({start, std::min(last + 1, length)});
      break;
    }
    default:
      break;
    }
  }
  cmark_iter_free(iter);
  cmark_node_free(document);
  std::ranges::sort(ranges);
  return ranges;
}

} // namespace

QByteArray normalizeDelimiters(const QByteArray &markdown) {
  // Text without either opener is returned unchanged and is spared the extra parse.
  if (!markdown.contains("\\(") && !markdown.contains("\\["))
    return markdown;
  const std::vector<Range> ranges = protectedRanges(markdown);
  const qsizetype length = markdown.size();
  QByteArray result;
  result.reserve(length);
  std::size_t k = 0;
  for (qsizetype n = 0; n < length;) {
    // Also drops ranges nested in one already copied, because they end at or before the new
    // position.
    while (k < ranges.size() && ranges[k].end <= n)
      ++k;
    if (k < ranges.size() && ranges[k].start <= n) {
      result.append(markdown.constData() + n, ranges[k].end - n);
      n = ranges[k].end;
      continue;
    }
    const char c = markdown[n];
    if (c != '\\' || n + 1 >= length) {
      result.append(c);
      ++n;
      continue;
    }
    const char next = markdown[n + 1];
    if (next == '(' || next == '[') {
      const bool inlineForm = next == '(';
      const qsizetype closer = markdown.indexOf(inlineForm ? "\\)" : "\\]", n + 2);
      // Every range that starts at or before this position has been dealt with, so ranges[k] is
      // the next one ahead. A closer beyond its start does not count, which keeps math from
      // reaching into code or a link.
      const qsizetype limit = k < ranges.size() ? ranges[k].start : length;
      const bool crossesLine =
          inlineForm && closer >= 0 && std::find(markdown.begin() + n, markdown.begin() + closer, '\n') !=
                                           markdown.begin() + closer;
      // "\(x\)" becomes "$x$" and "\[x\]" becomes "$$x$$". The inline form must stay on one line
      // because matchMath gives up on a single dollar at a line break.
      if (closer >= 0 && closer < limit && !crossesLine) {
        const char *delimiter = inlineForm ? "$" : "$$";
        result.append(delimiter);
        result.append(markdown.constData() + n + 2, closer - n - 2);
        result.append(delimiter);
        n = closer + 2;
        continue;
      }
    }
    // Copied with the byte after it, so an escaped backslash never opens math.
    result.append(c);
    result.append(next);
    n += 2;
  }
  return result;
}

cmark_syntax_extension *syntaxExtension() {
  // A function-local static is built once even when several threads arrive together, and
  // isMathNode depends on the pointer staying the same.
  static cmark_syntax_extension *const extension = [] {
    cmark_syntax_extension *made = cmark_syntax_extension_new("math");
    s_mathNodeType = cmark_syntax_extension_add_node(1);
    cmark_syntax_extension_set_get_type_string_func(made, typeString);
    cmark_syntax_extension_set_match_inline_func(made, matchMath);
    // cmark stops at these characters while scanning inline text; without the dollar here
    // matchMath would never be called.
    cmark_syntax_extension_set_special_inline_chars(
        made, cmark_llist_append(cmark_get_default_mem_allocator(), nullptr, reinterpret_cast<void *>('$')));
    return made;
  }();
  return extension;
}

bool isMathNode(cmark_node *node) { return node && cmark_node_get_syntax_extension(node) == syntaxExtension(); }

bool isDisplayNode(cmark_node *node) {
  if (!isMathNode(node))
    return false;
  // Inline content cannot begin with two dollars, because matchMath takes that start as display
  // math.
  const char *content = cmark_node_get_string_content(node);
  return content && content[0] == '$' && content[1] == '$';
}

QString nodeToHtml(cmark_node *node, const QString &colorName, ResourceList &resources) {
  const QString content = QString::fromUtf8(cmark_node_get_string_content(node));
  const bool display = content.startsWith(u"$$");
  const qsizetype delimiter = display ? 2 : 1;
  // "$$x$$" has 5 characters, so 5 - 4 = 1 remains from index 2. The lower bound matters because
  // mid() reads a negative length as "up to the end".
  const QString latex = content.mid(delimiter, std::max<qsizetype>(content.size() - 2 * delimiter, 0));
  return toHtml(latex, content, display, colorName, resources);
}

} // namespace math
