// The blocks of a markdown text (MarkdownModel::buildBlocks). cmark-gfm parses it, with the table,
// strikethrough and math extensions and the math delimiters normalised first, and each top-level
// node becomes its blocks (a paragraph's images and display formulas stand on their own), a block
// that would cost a text item more than a few milliseconds to lay out cut in pieces of its type
// (markdown_model.h says how each type is cut and what its data hold). The blocks of one
// top-level node share the formulas they show. The parse notes where its next to last top-level
// block starts and how many blocks come before it: the model keeps those rows while the text
// grows, so a block before that place never depends on what follows it. It reads only its
// arguments: it runs on the worker, or for a short text on the calling thread.
#include "server/markdown/markdown_model.h"

#include "server/markdown/markdown_block_keys.h"
#include "server/markdown/markdown_block_parts.h"
#include "server/markdown/markdown_inline.h"

#include <QRegularExpression>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

using namespace Markdown;

namespace {

const QString kHtml = QStringLiteral("html");
const QString kItems = QStringLiteral("items");
const QString kChildren = QStringLiteral("children");
const QString kStartNumber = QStringLiteral("startNumber");
const QString kParagraphs = QStringLiteral("paragraphs");
const QString kContinued = QStringLiteral("continued");
const QString kParagraphBreak = QStringLiteral("\n\n");

// One item of a list in document order, flattened: the tree is made again for each piece.
struct ListRow {
  int depth = 0;
  bool ordered = false;
  int number = 0;        // its number in its own list
  bool startsList = false;
  bool continuation = false; // the rest of an item, or an item above the first of a piece: no marker
  std::optional<QString> html;
};

// Text of HTML made of text and spans only (a highlighted code body, the text of an HTML block):
// tags dropped, the four escapes undone.
QString unescapedText(QStringView body) {
  QString text;
  text.reserve(body.size());
  for (qsizetype i = 0; i < body.size(); ++i) {
    const QChar c = body[i];
    if (c == u'<') {
      const qsizetype end = body.indexOf(u'>', i);
      if (end < 0)
        break;
      i = end;
    } else if (c == u'&') {
      static constexpr std::pair<QStringView, QChar> kEscapes[] = {
          {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}};
      const auto escape = std::ranges::find_if(kEscapes, [&](const auto &e) { return body.sliced(i).startsWith(e.first); });
      if (escape != std::end(kEscapes)) {
        text += escape->second;
        i += escape->first.size() - 1;
      } else {
        text += c;
      }
    } else {
      text += c;
    }
  }
  return text;
}

bool hasTypeString(cmark_node *node, const char *name) { return std::strcmp(cmark_node_get_type_string(node), name) == 0; }

// Builds the blocks of one document, one top-level node after the other.
class BlockBuilder {
public:
  BlockBuilder(const QByteArray &source, const MarkdownModel::RenderContext &context,
               std::vector<MarkdownModel::Block> &blocks)
      : m_source(source), m_context(context), m_blocks(blocks) {}

  void addTopLevel(cmark_node *node) {
    math::ResourceList resources;
    m_inline = {m_context.textColor, m_context.linkColor, m_context.mathColor, m_context.monoFontFamily, &resources};
    const std::size_t first = m_blocks.size();
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_BLOCK_QUOTE:
      addQuote(node);
      break;
    case CMARK_NODE_LIST:
      addList(node);
      break;
    case CMARK_NODE_CODE_BLOCK:
      addCode(node, resources);
      break;
    case CMARK_NODE_HTML_BLOCK:
      addHtml(node);
      break;
    case CMARK_NODE_PARAGRAPH:
      addParagraph(node, resources);
      break;
    case CMARK_NODE_HEADING:
      addTextPieces(Heading, {{QStringLiteral("level"), cmark_node_get_heading_level(node)}},
                    renderInlines(node, m_inline));
      break;
    case CMARK_NODE_THEMATIC_BREAK:
      add(HorizontalRule, {});
      break;
    default:
      if (hasTypeString(node, "table"))
        addTable(node);
      break;
    }
    if (!resources.empty()) {
      const auto shared = std::make_shared<const math::ResourceList>(std::move(resources));
      for (std::size_t i = first; i < m_blocks.size(); ++i)
        m_blocks[i].mathResources = shared;
    }
  }

private:
  void add(BlockType type, QVariantMap data) { m_blocks.push_back({type, std::move(data), std::nullopt, nullptr}); }

  // A piece of a block too big to lay out at once, after its first: the view stacks it under the
  // block above without spacing and copying joins its text to the one above after `separator`.
  void addJoined(BlockType type, QVariantMap data, const QString &separator) {
    m_blocks.back().data.insert(kContinued, true);
    data.insert(kJoinsPrevious, true);
    if (!separator.isEmpty())
      data.insert(kJoinSeparator, separator);
    add(type, std::move(data));
  }

  // HTML of one text in pieces: the first as `data` holds it, the rest joined to it.
  void addTextPieces(BlockType type, const QVariantMap &data, const QString &html) {
    const QStringList pieces = splitParagraphHtml(html);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      QVariantMap piece = data;
      piece.insert(kHtml, pieces[i]);
      if (i == 0)
        add(type, std::move(piece));
      else
        addJoined(type, std::move(piece), {});
    }
  }

  void addQuote(cmark_node *quote) {
    static const QRegularExpression marker(QStringLiteral("^\\[!(NOTE|TIP|IMPORTANT|WARNING|CAUTION)\\]\\s*"));
    QString calloutType;
    if (cmark_node *first = cmark_node_first_child(quote); first && cmark_node_get_type(first) == CMARK_NODE_PARAGRAPH) {
      if (cmark_node *text = cmark_node_first_child(first); text && cmark_node_get_type(text) == CMARK_NODE_TEXT) {
        const QString literal = QString::fromUtf8(cmark_node_get_literal(text));
        if (const QRegularExpressionMatch match = marker.match(literal); match.hasMatch()) {
          calloutType = match.captured(1).toLower();
          cmark_node_set_literal(text, literal.mid(match.capturedEnd()).toUtf8().constData());
        }
      }
    }
    QStringList paragraphs;
    for (cmark_node *child = cmark_node_first_child(quote); child; child = cmark_node_next(child))
      if (cmark_node_get_type(child) == CMARK_NODE_PARAGRAPH)
        if (const QString html = renderInlines(child, m_inline); !html.isEmpty())
          paragraphs.append(html);
    QVariantMap data;
    if (!calloutType.isEmpty())
      data.insert(QStringLiteral("calloutType"), calloutType);
    addQuotePieces(calloutType.isEmpty() ? Blockquote : Callout, std::move(data), paragraphs);
  }

  // A quote's paragraphs, as many to a block as weigh a piece; a paragraph heavier than that goes
  // in pieces of its own. A block that starts a paragraph copies after a paragraph break.
  void addQuotePieces(BlockType type, QVariantMap data, const QStringList &paragraphs) {
    QVariantList shown;
    qsizetype weight = 0;
    bool first = true;
    QString separator;
    const auto flush = [&] {
      QVariantMap piece = data;
      piece.insert(kParagraphs, std::exchange(shown, {}));
      if (first)
        add(type, std::move(piece));
      else
        addJoined(type, std::move(piece), separator);
      first = false;
      weight = 0;
    };
    for (const QString &paragraph : paragraphs) {
      const QStringList pieces = splitParagraphHtml(paragraph);
      for (qsizetype i = 0; i < pieces.size(); ++i) {
        const qsizetype pieceWeight = htmlWeight(pieces[i]) + kItemWeight;
        if (!shown.isEmpty() && (i > 0 || weight + pieceWeight > kParagraphPieceLength)) {
          flush();
          separator = i > 0 ? QString() : kParagraphBreak;
        }
        shown.append(pieces[i]);
        weight += pieceWeight;
      }
    }
    if (!shown.isEmpty() || first)
      flush();
  }

  // The items of a list and of the lists inside it, in document order. Lists nested deeper than
  // kMaxListDepth show their items at the deepest level. A stack of its own, not recursion: lists
  // may nest as deep as the text allows.
  std::vector<ListRow> listRows(cmark_node *list) {
    struct Open {
      cmark_node *item;
      int depth;
      bool ordered;
      int number;
      bool first = true;
    };
    const auto open = [](cmark_node *list, int depth) {
      const bool ordered = cmark_node_get_list_type(list) == CMARK_ORDERED_LIST;
      return Open{cmark_node_first_child(list), depth, ordered, ordered ? cmark_node_get_list_start(list) : 0};
    };
    std::vector<ListRow> rows;
    std::vector<Open> stack{open(list, 0)};
    std::vector<cmark_node *> nested;
    while (!stack.empty()) {
      Open &top = stack.back();
      cmark_node *item = top.item;
      if (!item) {
        stack.pop_back();
        continue;
      }
      top.item = cmark_node_next(item);
      ListRow row{top.depth, top.ordered, top.number++, std::exchange(top.first, false), false, std::nullopt};
      nested.clear();
      for (cmark_node *child = cmark_node_first_child(item); child; child = cmark_node_next(child)) {
        if (cmark_node_get_type(child) == CMARK_NODE_PARAGRAPH)
          row.html = renderInlines(child, m_inline);
        else if (cmark_node_get_type(child) == CMARK_NODE_LIST)
          nested.push_back(child);
      }
      const int depth = std::min(row.depth + 1, kMaxListDepth - 1);
      rows.push_back(std::move(row));
      // The item's lists come before its next sibling, the first of them first.
      for (auto it = nested.rbegin(); it != nested.rend(); ++it)
        stack.push_back(open(*it, depth));
    }
    return rows;
  }

  // The list at `depth` that begins at rows[i], as the block data holds it: its items, each with
  // the lists inside it; `i` ends past its last item.
  static QVariantList listItems(const std::vector<ListRow> &rows, std::size_t &i, int depth) {
    QVariantList items;
    for (bool first = true; i < rows.size() && rows[i].depth >= depth; first = false) {
      QVariantMap item;
      if (rows[i].depth == depth) {
        if (!first && rows[i].startsList)
          break;
        const ListRow &row = rows[i++];
        if (row.html)
          item.insert(kHtml, *row.html);
        if (row.continuation)
          item.insert(QStringLiteral("continuation"), true);
      } else {
        item.insert(QStringLiteral("continuation"), true); // an item above the first of a piece
      }
      QVariantList children;
      while (i < rows.size() && rows[i].depth > depth) {
        const ListRow &head = rows[i];
        QVariantMap child{{QStringLiteral("ordered"), head.ordered}, {kStartNumber, head.ordered ? head.number : 0}};
        child.insert(kItems, listItems(rows, i, depth + 1));
        children.append(child);
      }
      item.insert(kChildren, children);
      items.append(item);
    }
    return items;
  }

  void addListBlock(const std::vector<ListRow> &rows, bool first, const QString &separator) {
    std::size_t i = 0;
    QVariantList items = listItems(rows, i, 0);
    int counter = 0;
    numberListItems(items, counter);
    const bool ordered = rows.front().ordered;
    QVariantMap data{{kItems, items}};
    if (ordered)
      data.insert(kStartNumber, rows.front().number);
    if (first)
      add(ordered ? OrderedList : BulletList, std::move(data));
    else
      addJoined(ordered ? OrderedList : BulletList, std::move(data), separator);
  }

  // A list in pieces of about one paragraph piece's weight, cut between items or inside the text of
  // one. A piece that starts below the top level repeats the items above its first as
  // continuations, so it stands at its depth; a piece that starts inside an item's text shows
  // that rest without a marker and copies without a break.
  void addList(cmark_node *list) {
    std::vector<ListRow> rows = listRows(list);
    if (rows.empty())
      return;
    std::vector<ListRow> piece;
    std::vector<const ListRow *> above(std::size_t(kMaxListDepth), nullptr);
    qsizetype weight = 0;
    bool first = true;
    QString separator;
    const auto cut = [&](const ListRow &next, bool insideText) {
      addListBlock(piece, first, separator);
      first = false;
      separator = insideText ? QString() : kParagraphBreak;
      piece.clear();
      weight = 0;
      for (int depth = 0; depth < next.depth; ++depth)
        if (const ListRow *row = above[std::size_t(depth)])
          piece.push_back({depth, row->ordered, row->number, false, true, std::nullopt});
    };
    for (const ListRow &row : rows) {
      const QStringList texts = row.html ? splitParagraphHtml(*row.html) : QStringList();
      for (qsizetype k = 0; k < std::max<qsizetype>(1, texts.size()); ++k) {
        const qsizetype rowWeight = kItemWeight + (k < texts.size() ? htmlWeight(texts[k]) : 0);
        if (!piece.empty() && (k > 0 || weight + rowWeight > kParagraphPieceLength))
          cut(row, k > 0);
        ListRow shown = row;
        if (k < texts.size())
          shown.html = texts[k];
        shown.continuation = k > 0;
        shown.startsList = row.startsList && k == 0;
        piece.push_back(std::move(shown));
        weight += rowWeight;
      }
      above[std::size_t(row.depth)] = &row;
    }
    addListBlock(piece, first, separator);
  }

  // Line `number` (from 1) of the source, trimmed.
  QByteArray sourceLine(int number) {
    if (m_lineStarts.empty()) {
      m_lineStarts.push_back(0);
      for (qsizetype i = 0; i < m_source.size(); ++i)
        if (m_source[i] == '\n')
          m_lineStarts.push_back(i + 1);
    }
    if (number < 1 || std::size_t(number) > m_lineStarts.size())
      return {};
    const qsizetype start = m_lineStarts[std::size_t(number) - 1];
    const qsizetype end = std::size_t(number) < m_lineStarts.size() ? m_lineStarts[std::size_t(number)] - 1 : m_source.size();
    return m_source.mid(start, end - start).trimmed();
  }

  // Whether the fence has its closing line yet: while a fence streams in, it stays a code block.
  bool fenceClosed(cmark_node *code) {
    const int firstNumber = cmark_node_get_start_line(code);
    const int lastNumber = cmark_node_get_end_line(code);
    const QByteArray first = sourceLine(firstNumber);
    const QByteArray last = sourceLine(lastNumber);
    if (first.isEmpty() || last.size() < 3 || firstNumber == lastNumber || (first[0] != '`' && first[0] != '~'))
      return false;
    const char fence = first[0];
    const auto run = std::find_if(first.begin(), first.end(), [&](char c) { return c != fence; }) - first.begin();
    return last.size() >= run && std::ranges::all_of(last, [&](char c) { return c == fence; });
  }

  void addCode(cmark_node *node, math::ResourceList &resources) {
    QString code = QString::fromUtf8(cmark_node_get_literal(node));
    while (!code.isEmpty() && code.back().isSpace())
      code.chop(1);
    const QString info = QString::fromUtf8(cmark_node_get_fence_info(node));
    if (info == u"math" && fenceClosed(node)) {
      add(Math, {{kHtml, math::toHtml(code, QStringLiteral("$$\n") + code + QStringLiteral("\n$$"), true,
                                      m_context.mathColor, resources)}});
      return;
    }
    addCodePieces(code, info);
  }

  // A code block in pieces of whole lines, about one paragraph piece's weight each; a line heavier
  // than that is cut anywhere. Each piece copies after a line feed, or without one inside a line.
  void addCodePieces(const QString &code, const QString &info) {
    const QString body = syntax::highlightCode(code, info, m_context.syntaxStyles, m_context.isDark);
    if (htmlWeight(body) + kLineWeight * body.count(u'\n') <= kParagraphPieceLength) {
      add(CodeBlock, {{kCode, code},
                      {QStringLiteral("language"), info},
                      {QStringLiteral("highlightedHtml"), syntax::codeBlockHtml(body, m_context.monoFontFamily)}});
      return;
    }
    QString shown;
    qsizetype weight = 0;
    int lines = 0; // lines, or pieces of one, in the block being made
    bool first = true;
    QString separator;
    const auto flush = [&] {
      QVariantMap data{{kCode, unescapedText(shown)},
                       {QStringLiteral("language"), info},
                       {QStringLiteral("highlightedHtml"), syntax::codeBlockHtml(shown, m_context.monoFontFamily)}};
      if (first)
        add(CodeBlock, std::move(data));
      else
        addJoined(CodeBlock, std::move(data), separator);
      first = false;
      shown.clear();
      weight = 0;
      lines = 0;
    };
    for (const QStringView line : QStringView(body).split(u'\n')) {
      const QStringList pieces = splitParagraphHtml(line.toString(), kParagraphPieceLength, true);
      for (qsizetype i = 0; i < pieces.size(); ++i) {
        const qsizetype pieceWeight = htmlWeight(pieces[i]) + kLineWeight;
        if (lines > 0) {
          if (i > 0 || weight + pieceWeight > kParagraphPieceLength) {
            flush();
            separator = i > 0 ? QString() : QStringLiteral("\n");
          } else {
            shown += u'\n';
          }
        }
        shown += pieces[i];
        weight += pieceWeight;
        ++lines;
      }
    }
    flush();
  }

  // Raw HTML goes to the text item's rich-text parser only while it is short and shallow;
  // anything else is shown as its source text, in pieces.
  void addHtml(cmark_node *node) {
    const char *literal = cmark_node_get_literal(node);
    const QByteArray bytes(literal ? literal : "");
    const HtmlBlockContent content = walkHtmlBlock(bytes);
    if (!content.parsed) {
      const QString raw = QString::fromUtf8(bytes);
      if (raw.size() <= kMaxRawHtmlLength && rawHtmlNesting(raw) <= kMaxRawHtmlNesting)
        add(HtmlBlock, {{kHtml, raw}});
      else
        addTextPieces(HtmlBlock, {}, textWithBreaks(QStringView(raw).trimmed()));
      return;
    }
    for (const QVariant &image : content.images)
      add(Image, image.toMap());
    if (!content.text.isEmpty())
      addTextPieces(HtmlBlock, {}, textWithBreaks(unescapedText(content.text)));
  }

  void addParagraphHtml(const QString &html) { addTextPieces(Paragraph, {}, html); }

  static bool isLinkedImage(cmark_node *node) {
    if (cmark_node_get_type(node) != CMARK_NODE_LINK)
      return false;
    cmark_node *child = cmark_node_first_child(node);
    return child && !cmark_node_next(child) && cmark_node_get_type(child) == CMARK_NODE_IMAGE;
  }

  void addParagraph(cmark_node *paragraph, math::ResourceList &resources) {
    m_inline.startText();
    bool split = false;
    for (cmark_node *child = cmark_node_first_child(paragraph); child && !split; child = cmark_node_next(child))
      split = cmark_node_get_type(child) == CMARK_NODE_IMAGE || math::isDisplayNode(child) || isLinkedImage(child);
    if (!split) {
      addParagraphHtml(renderInlines(paragraph, m_inline));
      return;
    }
    QString pending;
    const auto flush = [&] {
      if (!pending.trimmed().isEmpty())
        addParagraphHtml(pending);
      pending.clear();
    };
    for (cmark_node *child = cmark_node_first_child(paragraph); child; child = cmark_node_next(child)) {
      if (math::isDisplayNode(child)) {
        flush();
        add(Math, {{kHtml, math::nodeToHtml(child, m_context.mathColor, resources)}});
      } else if (cmark_node_get_type(child) == CMARK_NODE_IMAGE) {
        flush();
        add(Image, imageBlockData(child));
      } else if (isLinkedImage(child)) {
        flush();
        QVariantMap image = imageBlockData(cmark_node_first_child(child));
        image.insert(QStringLiteral("link"), QString::fromUtf8(cmark_node_get_url(child)));
        add(Image, std::move(image));
      } else {
        pending += renderInline(child, m_inline);
      }
    }
    flush();
  }

  // The cells the row was written with: the table extension fills a short row up to the column
  // count with cells of its own, which come from no source column. Past kMaxTableColumns the
  // rest of the row joins the last shown cell, separated by " | ": nothing is lost, and the table
  // makes a bounded number of cells.
  QVariantList cells(cmark_node *row, int columns) {
    const int shown = std::min(columns, kMaxTableColumns);
    QVariantList result;
    QString joined;
    int index = 0;
    for (cmark_node *cell = cmark_node_first_child(row); cell && index < columns; cell = cmark_node_next(cell), ++index) {
      if (cmark_node_get_start_column(cell) == 0)
        break;
      const QString html = renderInlines(cell, m_inline);
      if (columns <= kMaxTableColumns || index < shown - 1) {
        result.append(QVariantMap{{kHtml, html}});
        continue;
      }
      if (index > shown - 1)
        joined += QStringLiteral(" | ");
      joined += html;
    }
    if (columns > kMaxTableColumns && index >= shown)
      result.append(QVariantMap{{kHtml, joined}});
    return result;
  }

  void addTable(cmark_node *table) {
    const int columns = cmark_gfm_extensions_get_table_columns(table);
    if (columns < 1)
      return;
    const std::uint8_t *alignmentCodes = cmark_gfm_extensions_get_table_alignments(table);
    QVariantList alignments;
    for (int i = 0; i < std::min(columns, kMaxTableColumns); ++i) {
      const std::uint8_t code = alignmentCodes ? alignmentCodes[i] : 0;
      alignments.append(code == 'c' ? 1 : code == 'r' ? 2 : 0);
    }
    cmark_node *header = nullptr;
    std::vector<cmark_node *> bodyRows;
    std::vector<cmark_node *> plainRows;
    for (cmark_node *child = cmark_node_first_child(table); child; child = cmark_node_next(child)) {
      if (hasTypeString(child, "table_header")) {
        if (!header)
          header = child;
      } else if (hasTypeString(child, "table_body")) {
        for (cmark_node *row = cmark_node_first_child(child); row; row = cmark_node_next(row))
          bodyRows.push_back(row);
      } else if (hasTypeString(child, "table_row")) {
        plainRows.push_back(child);
      }
    }
    QVariantList headers;
    if (header) {
      cmark_node *first = cmark_node_first_child(header);
      headers = cells(first && hasTypeString(first, "table_row") ? first : header, columns);
    }
    addTablePieces({{QStringLiteral("columnCount"), std::min(columns, kMaxTableColumns)},
                    {QStringLiteral("alignments"), alignments}},
                   headers, bodyRows, plainRows, columns);
  }

  static qsizetype cellsWeight(const QVariantList &cells) {
    qsizetype weight = 0;
    for (const QVariant &cell : cells)
      weight += kCellWeight + htmlWeight(cell.toMap().value(kHtml).toString());
    return weight;
  }

  // A table in pieces of rows of about kTablePieceWeight each, the header on the first only. A row
  // whose cells weigh more than a piece of text goes on in rows of its own that hold the rest of
  // its cells' text; such a row copies without a break.
  void addTablePieces(const QVariantMap &data, const QVariantList &headers, const std::vector<cmark_node *> &bodyRows,
                      const std::vector<cmark_node *> &plainRows, int columns) {
    QVariantList shown;
    qsizetype weight = cellsWeight(headers);
    bool first = true;
    QString separator;
    const auto flush = [&] {
      QVariantMap piece = data;
      piece.insert(QStringLiteral("headers"), first ? headers : QVariantList());
      piece.insert(QStringLiteral("rows"), std::exchange(shown, {}));
      if (first)
        add(Table, std::move(piece));
      else
        addJoined(Table, std::move(piece), separator);
      first = false;
      weight = 0;
    };
    for (const auto *list : {&bodyRows, &plainRows}) {
      for (cmark_node *node : *list) {
        const QVariantList row = cells(node, columns);
        std::vector<QStringList> texts;
        qsizetype count = 1;
        for (const QVariant &cell : row) {
          texts.push_back(splitParagraphHtml(cell.toMap().value(kHtml).toString()));
          count = std::max(count, texts.back().size());
        }
        for (qsizetype k = 0; k < count; ++k) {
          QVariantList part;
          if (count == 1) {
            part = row;
          } else {
            for (const QStringList &pieces : texts)
              part.append(QVariantMap{{kHtml, k < pieces.size() ? pieces[k] : QString()}});
          }
          const qsizetype partWeight = cellsWeight(part);
          if (!shown.isEmpty() && (k > 0 || weight + partWeight > kTablePieceWeight)) {
            flush();
            separator = k > 0 ? QString() : kParagraphBreak;
          }
          shown.append(QVariant(part));
          weight += partWeight;
        }
      }
    }
    if (!shown.isEmpty() || first)
      flush();
  }

  const QByteArray &m_source;
  const MarkdownModel::RenderContext &m_context;
  std::vector<MarkdownModel::Block> &m_blocks;
  InlineContext m_inline;
  std::vector<qsizetype> m_lineStarts;
};

} // namespace

MarkdownModel::Parsed MarkdownModel::buildBlocks(QStringView markdown, const RenderContext &context) {
  Parsed parsed;
  std::vector<Block> &blocks = parsed.blocks;
  blocks.reserve(32);
  static std::once_flag extensionsRegistered;
  std::call_once(extensionsRegistered, [] {
    cmark_gfm_core_extensions_ensure_registered();
    math::syntaxExtension();
  });

  const QByteArray source = math::normalizeDelimiters(markdown.toUtf8());
  cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT);
  for (const char *name : {"table", "strikethrough"})
    if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
      cmark_parser_attach_syntax_extension(parser, extension);
  cmark_parser_attach_syntax_extension(parser, math::syntaxExtension());
  cmark_parser_feed(parser, source.constData(), std::size_t(source.size()));
  cmark_node *document = cmark_parser_finish(parser);
  cmark_parser_free(parser);

  BlockBuilder builder(source, context, blocks);
  // The last two blocks stay open to what follows: a line still coming may start a block of its
  // own now and join the one before it once it is whole (a table's row, begun with "|").
  int lastLine = 0;
  for (cmark_node *node = cmark_node_first_child(document); node; node = cmark_node_next(node)) {
    const cmark_node *next = cmark_node_next(node);
    if (!next || !cmark_node_next(const_cast<cmark_node *>(next))) {
      if (lastLine == 0) {
        parsed.blocksBeforeLast = blocks.size();
        lastLine = cmark_node_get_start_line(node);
      }
    }
    builder.addTopLevel(node);
  }
  cmark_node_free(document);
  // Where the next to last top-level block starts, in the text as given: after its line's line feed. Lines
  // end in a line feed alone unless a carriage return is there, which keeps every block parsed.
  if (lastLine > 1 && !markdown.contains(u'\r')) {
    qsizetype at = 0;
    for (int line = 1; line < lastLine && at >= 0; ++line) {
      at = markdown.indexOf(u'\n', at);
      if (at >= 0)
        ++at;
    }
    if (at > 0)
      parsed.lastStart = at;
    else
      parsed.blocksBeforeLast = 0;
  } else {
    parsed.blocksBeforeLast = 0;
  }
  return parsed;
}
