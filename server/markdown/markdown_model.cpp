#include "server/markdown/markdown_model.h"

#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/core/link_policy.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/image_stream.h"
#include "server/images/image_url.h"
#include "server/markdown/markdown_block_parts.h"
#include "server/markdown/markdown_inline.h"
#include "server/themes/font_service.h"
#include "server/themes/theme_service.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QBuffer>
#include <QLoggingCategory>
#include <QMimeData>
#include <QRegularExpression>
#include <QtConcurrent>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

Q_LOGGING_CATEGORY(lcMarkdown, "orvanta.markdown")

using namespace Markdown;

namespace {

const QString kHtml = QStringLiteral("html");
const QString kItems = QStringLiteral("items");
const QString kChildren = QStringLiteral("children");
const QString kStartNumber = QStringLiteral("startNumber");
const QString kParagraphs = QStringLiteral("paragraphs");
const QString kCode = QStringLiteral("code");
const QString kJoinsPrevious = QStringLiteral("joinsPrevious");
const QString kJoinSeparator = QStringLiteral("joinSeparator");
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

MarkdownModel::MarkdownModel(QObject *parent) : DocumentModel(parent) {
  refreshTheme();
  connect(ThemeService::instance(), &ThemeService::themeChanged, this, &MarkdownModel::onThemeChanged);
}

void MarkdownModel::refreshTheme() {
  ++m_themeGeneration;
  if (const std::shared_ptr<const ThemeFile> theme = ThemeService::instance()->theme()) {
    m_context.textColor = theme->color(ThemeColorRole::CoreForeground).name();
    m_context.linkColor = theme->color(ThemeColorRole::TextLinksDefault).name();
    m_context.mathColor = m_context.textColor;
    m_context.syntaxStyles = syntax::syntaxStyles(*theme);
    m_context.isDark = theme->isDark();
  }
  const ServiceRegistry *registry = ServiceRegistry::instance();
  m_context.monoFontFamily = registry && registry->fontService()
                                 ? registry->fontService()->monospaceFamily()
                                 : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

void MarkdownModel::onThemeChanged() {
  refreshTheme();
  if (m_markdown.isEmpty())
    return;
  // Every block again, in the new colours, merged in place.
  m_stableLength = 0;
  m_stableBlocks = 0;
  if (m_asyncMode)
    setMarkdownAsync(QString(m_markdown));
  else
    setMarkdown(QString(m_markdown));
}

namespace {

// Text that may hold math is parsed on the worker: the formulas are laid out there.
bool mayHoldMath(QStringView text) {
  static const QRegularExpression mathFence(QStringLiteral("(?:`{3,}|~{3,})[ \t]*math(?:\\s|$)"));
  return text.contains(u'$') || text.contains(u"\\(") || text.contains(u"\\[") ||
         mathFence.matchView(text).hasMatch();
}

// A link reference definition may be used anywhere in the text, before it too: a text that may
// hold one is parsed whole.
bool mayDefineReferences(QStringView text) { return text.contains(u"]:"); }

} // namespace

bool MarkdownModel::extendsApplied(QStringView markdown) const {
  return m_appliedIsPrefix && m_appliedLength > 0 && markdown.size() >= m_appliedLength &&
         markdown.first(m_appliedLength) == QStringView(m_markdown).first(m_appliedLength);
}

void MarkdownModel::take(QString markdown, bool extends) {
  if (!extends) {
    // A parse on its way of a text this one begins with still shows a prefix of it.
    if (!QStringView(markdown).startsWith(m_markdown))
      ++m_textGeneration;
    m_appliedIsPrefix = false;
    m_stableLength = 0;
    m_stableBlocks = 0;
    m_hasReferences = false;
  }
  const qsizetype checkedFrom = extends ? std::max<qsizetype>(0, m_appliedLength - 1) : 0;
  m_markdown = std::move(markdown);
  if (!m_hasReferences && mayDefineReferences(QStringView(m_markdown).sliced(checkedFrom)))
    m_hasReferences = true;
}

void MarkdownModel::setMarkdown(const QString &markdown) {
  take(markdown, extendsApplied(markdown));
  update(false);
}

void MarkdownModel::appendMarkdown(QStringView more) {
  if (more.isEmpty())
    return;
  const bool extends = m_appliedIsPrefix || m_markdown.isEmpty();
  const qsizetype before = m_markdown.size();
  m_markdown.append(more);
  if (!extends) {
    // The rows are of another text still: this one is new as a whole.
    take(std::move(m_markdown), false);
  } else if (!m_hasReferences &&
             mayDefineReferences(QStringView(m_markdown).sliced(std::max<qsizetype>(0, before - 1)))) {
    m_hasReferences = true;
  }
  update(false);
}

void MarkdownModel::setMarkdownAsync(const QString &markdown) {
  take(markdown, extendsApplied(markdown));
  update(true);
}

MarkdownModel::ParseJob MarkdownModel::nextJob() const {
  // Only what follows the last top-level block's start can change when the text grows: the blocks
  // before it are kept as they are and the rest is parsed alone.
  const bool keeps = m_appliedIsPrefix && !m_hasReferences && m_stableLength > 0;
  return ParseJob{.from = keeps ? m_stableLength : 0,
                  .end = m_markdown.size(),
                  .keptBlocks = keeps ? m_stableBlocks : 0,
                  .merges = m_appliedIsPrefix,
                  .revision = m_revision,
                  .generation = m_themeGeneration,
                  .text = m_textGeneration};
}

void MarkdownModel::update(bool async) {
  ++m_revision;
  const ParseJob job = nextJob();
  const QStringView parsed = QStringView(m_markdown).sliced(job.from, job.end - job.from);
  if (!async && parsed.size() <= kSyncParseLength && !mayHoldMath(parsed)) {
    m_asyncMode = false;
    applyParse(job, buildBlocks(parsed, m_context));
    setLoading(false);
    return;
  }
  m_asyncMode = true;
  setLoading(true);
  if (!m_parseInFlight)
    startParse();
}

void MarkdownModel::setLoading(bool loading) {
  if (m_loading == loading)
    return;
  m_loading = loading;
  emit loadingChanged();
}

void MarkdownModel::startParse() {
  m_parseInFlight = true;
  const ParseJob job = nextJob();
  // Only the part parsed is copied: the rest of a text of megabytes stays where it is.
  QString text = m_markdown.sliced(job.from, job.end - job.from);
  // A watcher reports through the event loop even when the parse is done before it is watched,
  // so a result never lands inside the set that started it. It goes with the model; the parse
  // itself works on copies and may outlive both.
  auto *watcher = new QFutureWatcher<Parsed>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, job] {
    watcher->deleteLater();
    m_parseInFlight = false;
    if (!m_asyncMode)
      return; // a synchronous set came meanwhile
    // A text that still begins with the one parsed, over the rows it was parsed against.
    const ParseJob now = nextJob();
    if (job.generation == m_themeGeneration && job.text == m_textGeneration && job.end <= m_markdown.size() &&
        now.from == job.from &&
        now.keptBlocks == job.keptBlocks && (now.merges || !job.merges))
      applyParse(job, watcher->future().takeResult());
    if (m_revision != job.revision)
      startParse();
    else
      setLoading(false);
  });
  watcher->setFuture(
      QtConcurrent::run([text = std::move(text), context = m_context] { return buildBlocks(text, context); }));
}

void MarkdownModel::applyParse(const ParseJob &job, Parsed parsed) {
  const std::size_t kept = std::min(job.keptBlocks, m_blocks.size());
  m_appliedLength = job.end;
  m_stableLength = parsed.blocks.empty() ? job.from : job.from + parsed.lastStart;
  m_stableBlocks = parsed.blocks.empty() ? kept : kept + parsed.blocksBeforeLast;
  if (!job.merges || !m_appliedIsPrefix) {
    m_appliedIsPrefix = true;
    beginResetModel();
    std::vector<Block> old = std::exchange(m_blocks, std::move(parsed.blocks));
    endResetModel();
    // The blocks of a long text are hundreds of thousands of maps: they are freed on the pool.
    // What they share with others (data a delegate still holds, formulas) is counted atomically.
    if (old.size() > 64)
      QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old.clear(); });
    return;
  }
  std::vector<Block> &newBlocks = parsed.blocks;
  const std::size_t oldCount = m_blocks.size();
  const std::size_t newCount = kept + newBlocks.size();
  emit blocksAppended();
  // The kept blocks are the same by construction; the parsed ones are compared with what stands.
  std::size_t i = kept;
  for (; i < oldCount && i < newCount; ++i) {
    Block &incoming = newBlocks[i - kept];
    if (m_blocks[i].type != incoming.type)
      break;
    if (m_blocks[i].data != incoming.data) {
      m_blocks[i] = std::move(incoming);
      const QModelIndex changed = index(int(i));
      emit dataChanged(changed, changed, {BlockDataRole});
    }
  }
  if (i < oldCount) {
    beginRemoveRows({}, int(i), int(oldCount) - 1);
    m_blocks.erase(m_blocks.begin() + std::ptrdiff_t(i), m_blocks.end());
    endRemoveRows();
  }
  if (i < newCount) {
    beginInsertRows({}, int(i), int(newCount) - 1);
    m_blocks.insert(m_blocks.end(), std::make_move_iterator(newBlocks.begin() + std::ptrdiff_t(i - kept)),
                    std::make_move_iterator(newBlocks.end()));
    endInsertRows();
  }
}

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

int MarkdownModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_blocks.size()); }

QVariant MarkdownModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= m_blocks.size())
    return {};
  const Block &block = m_blocks[std::size_t(index.row())];
  if (role == BlockTypeRole)
    return int(block.type);
  if (role == BlockDataRole)
    return block.data;
  if (role == JoinsPreviousRole)
    return block.data.value(kJoinsPrevious).toBool();
  return {};
}

QHash<int, QByteArray> MarkdownModel::roleNames() const {
  return {{BlockTypeRole, QByteArrayLiteral("blockType")},
          {BlockDataRole, QByteArrayLiteral("blockData")},
          {JoinsPreviousRole, QByteArrayLiteral("joinsPrevious")}};
}

bool MarkdownModel::joinsPrevious(int row) const {
  return row > 0 && std::size_t(row) < m_blocks.size() && m_blocks[std::size_t(row)].data.value(kJoinsPrevious).toBool();
}

QString MarkdownModel::joinSeparator(int row) const {
  return row > 0 && std::size_t(row) < m_blocks.size() ? m_blocks[std::size_t(row)].data.value(kJoinSeparator).toString()
                                                       : QString();
}

std::span<const DocumentPart> MarkdownModel::parts(int row) const {
  const Block &block = m_blocks[std::size_t(row)];
  if (!block.parts)
    block.parts = blockParts(block.type, block.data);
  return *block.parts;
}

DocumentModel::TextSnapshot MarkdownModel::textSnapshot(int row) const {
  const Block &block = m_blocks[std::size_t(row)];
  if (block.parts)
    return DocumentModel::textSnapshot(row);
  // The search's worker builds the parts from the block as it is now, and touches nothing of the model.
  return [type = block.type, data = block.data] { return blockParts(type, data); };
}

void MarkdownModel::openLink(const QString &url) {
  ServiceRegistry *registry = ServiceRegistry::instance();
  const std::optional<QString> link = core::openableLink(url);
  if (!link) {
    qCWarning(lcMarkdown) << "MarkdownModel: refusing to open link" << url;
    if (ToastService *toasts = registry ? registry->toastService() : nullptr)
      toasts->failure(tr("Failed to open link"));
    return;
  }
  AppService *apps = registry ? registry->appService() : nullptr;
  if (!apps || !apps->openTarget(*link))
    qCWarning(lcMarkdown) << "MarkdownModel: failed to open link" << url;
}

QString MarkdownModel::copyCodeBlock(int blockIndex) {
  if (blockIndex < 0 || std::size_t(blockIndex) >= m_blocks.size() || m_blocks[std::size_t(blockIndex)].type != CodeBlock)
    return {};
  // A long block's pieces copy as the one block they are.
  std::size_t first = std::size_t(blockIndex);
  while (first > 0 && joinsPrevious(int(first)))
    --first;
  QString code = m_blocks[first].data.value(kCode).toString();
  for (std::size_t i = first + 1; i < m_blocks.size() && joinsPrevious(int(i)); ++i)
    code += joinSeparator(int(i)) + m_blocks[i].data.value(kCode).toString();
  QGuiApplication::clipboard()->setText(code, QClipboard::Clipboard);
  return code;
}

void MarkdownModel::copyImage(const QString &source) {
  const ImageURL url = ImageURL::fromUrlString(source);
  if (!url.isValid())
    return;
  if (m_copyStream)
    m_copyStream->deleteLater();
  auto *stream = new ImageStream(url, QSize(), {.safetyMargins = false, .cache = true, .fallbackEnabled = false}, this);
  m_copyStream = stream;
  connect(stream, &ImageStream::failed, this, [this, stream] {
    stream->deleteLater();
    showCopyImageFailure();
  });
  connect(stream, &ImageStream::frameReady, this, [this, stream](const QImage &image) {
    disconnect(stream, nullptr, this, nullptr);
    stream->deleteLater();
    QtConcurrent::run(QThreadPool::globalInstance(), [image]() -> std::optional<QByteArray> {
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      if (!image.save(&buffer, "PNG"))
        return std::nullopt;
      return bytes;
    }).then(this, [this](const std::optional<QByteArray> &png) {
      ServiceRegistry *registry = ServiceRegistry::instance();
      ClipboardService *clipboard = registry ? registry->clipboard() : nullptr;
      if (!png || !clipboard) {
        showCopyImageFailure();
        return;
      }
      auto *data = new QMimeData;
      data->setData(QStringLiteral("image/png"), *png);
      if (!clipboard->copyMimeData(data))
        showCopyImageFailure();
    });
  });
  stream->start();
}

void MarkdownModel::showCopyImageFailure() {
  ServiceRegistry *registry = ServiceRegistry::instance();
  if (ToastService *toasts = registry ? registry->toastService() : nullptr)
    toasts->setToast(tr("Could not copy the image."), ToastStyle::danger, {}, ToastService::kDefaultDurationMs);
}
