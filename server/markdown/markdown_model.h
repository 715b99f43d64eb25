// MarkdownModel: one markdown text as a list of typed blocks (heading, paragraph, code block,
// lists, table, image, rule, HTML block, block quote, callout, math), one row per block, each with
// a map of ready-to-show data that the QML block components read as they stand. It is a document
// model, so the document view's layout, selection, search and copying work on it.
//
// Data of each block type ("blockData", role 258; the type is "blockType", role 257):
//   Heading         "level" (1-6), "html"
//   Paragraph       "html"
//   CodeBlock       "code" (trailing white space removed), "language" (the whole fence info),
//                   "highlightedHtml"
//   BulletList      "items"
//   OrderedList     "items", "startNumber"
//   Table           "columnCount" (1 to kMaxTableColumns), "alignments" (0 left or none,
//                   1 centre, 2 right), "headers" (cell maps), "rows" (lists of at most
//                   "columnCount" cell maps; the cells of a wider table past the last column
//                   join its last cell)
//   Image           "src" (image reference text), "alt", "width"/"height" (positive hints only),
//                   "link" (when the image is all a link holds)
//   HorizontalRule  nothing
//   HtmlBlock       "html": the text of well-formed HTML; raw HTML while it is at most
//                   kMaxRawHtmlLength long and nests at most kMaxRawHtmlNesting deep; else its
//                   source as text
//   Blockquote      "paragraphs" (inline HTML of each non-empty paragraph)
//   Callout         "paragraphs", "calloutType" ("note", "tip", "important", "warning", "caution")
//   Math            "html"
// An item map has "html" (of its last paragraph, when it has one), "children" (nested-list maps:
// "ordered", "startNumber", "items") and "selectionPart" (the index of its text among the block's
// parts); "continuation" true marks an item shown without its marker (below). A cell map has
// "html". Other children of list items and quotes are not shown. Lists nested deeper than
// kMaxListDepth show their items at the deepest level.
//
// Pieces: a block that would cost a text item more than a few milliseconds to lay out (weighed
// as splitParagraphHtml weighs HTML) is shown as blocks of the same type, each of about
// kParagraphPieceLength: paragraphs, headings and HTML blocks cut in their text, quotes between
// or inside paragraphs, lists between or inside items, tables between rows (a row too heavy goes
// on in rows that hold the rest of its cells), code between lines (a line too long anywhere).
// Each piece after the first has "joinsPrevious" true, which the view reads to stack it under the
// one above without spacing, and "joinSeparator" when copying puts more than nothing between the
// two texts ("\n" between lines of code, "\n\n" between paragraphs, items and cells); each
// piece before the last has "continued" true. A list piece that starts below the top level
// repeats the items above its first as continuations; a piece inside an item's text shows that
// rest as a continuation.
//
// Text without any sign of math and within kSyncParseLength is parsed at once, on the calling
// thread. Text that may hold math, or longer text, is parsed on the shared thread pool, one parse
// at a time per model, while `loading` is true; while it keeps growing, each finished parse of a
// prefix of the current text is merged into the rows, and the newest text is always parsed last.
// A text that extends the shown one updates rows in place (blocksAppended, then changed, removed
// and inserted rows); any other text resets the model. A theme change renders the same text
// again in the new colours, merged in place.
//
// A text that grows (a streamed answer) is parsed from the start of its last top-level block on:
// what came before that block is no longer changed by what follows, so its rows stay, and what a
// parse costs, and how soon it may run on the calling thread, is set by that last block alone. A
// text that may define link references is parsed whole, as they reach back.
//
// Links open, and images are copied, through the services of the registry the model was made
// with; a model made by QML takes the registry its window entered for its engine
// (qmlSingletonInstances), and one made without a registry only logs what it could not do. The
// registry's font service names the code's font.
//
// GUI thread only, except what textSnapshot returns.
#pragma once

#include "server/markdown/code_highlighting.h"
#include "server/markdown/document_model.h"
#include "server/markdown/markdown_inline.h"
#include "server/markdown/markdown_math.h"
#include "server/markdown/markdown_types.h"

#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ImageStream;
class ServiceRegistry;
class ThemeService;
class ThemeFile;

// A table shows at most this many columns; each column is a row of widgets of its own, and a
// table of thousands would hold the GUI thread for seconds.
inline constexpr int kMaxTableColumns = 64;
// Lists show at most this many levels: each level is a nested list component and 16 pixels of
// indentation, and a thousand levels overflow the script engine's stack.
inline constexpr int kMaxListDepth = 16;
// What a list item and a quote paragraph weigh beyond their text (a few items of their own in the
// view, about as dear as 256 letters), a table cell (measured ahead as a text document of its
// own) and a line of code, for cutting blocks in pieces of about kParagraphPieceLength.
inline constexpr qsizetype kItemWeight = 256;
inline constexpr qsizetype kCellWeight = 24;
inline constexpr qsizetype kLineWeight = 8;
// A table's rows are measured by its table model, and only those near the view get items: a
// piece of a table may weigh more than one of text.
inline constexpr qsizetype kTablePieceWeight = 2 * Markdown::kParagraphPieceLength;
// Longer text is parsed on the worker even without math: a megabyte of dense markup takes the
// parser and the block builder most of a second.
inline constexpr qsizetype kSyncParseLength = 64 * 1024;

class MarkdownModel : public DocumentModel, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  // A worker parse is outstanding: the rows are those of an older text, or none yet.
  Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)

public:
  enum Role {
    BlockTypeRole = Qt::UserRole + 1, // 257
    BlockDataRole,                    // 258
    JoinsPreviousRole,                // 259: the "joinsPrevious" of the data, false without
  };

  struct Block {
    Markdown::BlockType type = Markdown::Paragraph;
    QVariantMap data; // never changed once built
    // Filled by the first `parts` request, kept until the block is replaced.
    mutable std::optional<std::vector<DocumentPart>> parts;
    // Keeps the formulas that `data` names alive; shared by the blocks of one top-level node.
    std::shared_ptr<const math::ResourceList> mathResources;
  };

  // What a parse reads of the theme and the fonts; copied as a whole into each worker parse.
  struct RenderContext {
    QString textColor;      // core.foreground, for inline code
    QString linkColor;      // text.links.default
    QString mathColor;      // core.foreground
    QString monoFontFamily;
    syntax::SyntaxStyles syntaxStyles;
    bool isDark = true;
  };

  // Without a registry; one made by QML takes the registry entered for its engine, if any.
  explicit MarkdownModel(QObject *parent = nullptr);
  // Acts through `services` (none: only logs what it could not do), which outlives the model.
  explicit MarkdownModel(ServiceRegistry *services, QObject *parent = nullptr);

  Q_INVOKABLE void setMarkdown(const QString &markdown);
  // The text given so far, with `more` after it: a streamed answer hands on only what is new, and
  // only the blocks from the last one on are parsed again.
  void appendMarkdown(QStringView more);
  // Opens web, mail and the program's own deep links (core::openableLink); refuses anything else
  // with a warning and a failure toast.
  Q_INVOKABLE void openLink(const QString &url);
  // Puts a code block's code on the clipboard and returns it, all its pieces; "" for any other
  // row.
  Q_INVOKABLE QString copyCodeBlock(int blockIndex);
  // Copies the image of an image reference text (an image block's "src") to the clipboard as
  // PNG, through the clipboard service; a failure shows the toast "Could not copy the image.".
  // An invalid reference does nothing.
  Q_INVOKABLE void copyImage(const QString &source);

  // Always parses on the worker, as the chat transcript does for answers.
  void setMarkdownAsync(const QString &markdown);
  // Whether a worker parse is outstanding.
  bool isLoading() const { return m_loading; }

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  std::span<const DocumentPart> parts(int row) const override;
  TextSnapshot textSnapshot(int row) const override;
  bool joinsPrevious(int row) const override;
  QString joinSeparator(int row) const override;

  void classBegin() override;
  void componentComplete() override {}

signals:
  // At the start of every merging update, before any row changes; never on a reset.
  void blocksAppended();
  void loadingChanged();

private:
  // What one parse reads: the text from `from` (the start of a top-level block) to `end`, put
  // after the first `keptBlocks` rows, merged into the rows or in their place.
  struct ParseJob {
    qsizetype from = 0;
    qsizetype end = 0;
    std::size_t keptBlocks = 0;
    bool merges = false;
    std::uint64_t revision = 0;
    std::uint64_t generation = 0;
    std::uint64_t text = 0; // the text generation: a text that is no extension is a new one
  };
  // Its blocks, and where the last top-level block began: the offset in the parsed text and the
  // blocks before it.
  struct Parsed {
    std::vector<Block> blocks;
    qsizetype lastStart = 0;
    std::size_t blocksBeforeLast = 0;
  };

  bool followThemes();
  void refreshTheme();
  void refreshFonts();
  void onThemeChanged();
  bool extendsApplied(QStringView markdown) const;
  void take(QString markdown, bool extends);
  ParseJob nextJob() const;
  void update(bool async);
  void startParse();
  static Parsed buildBlocks(QStringView markdown, const RenderContext &context);
  void applyParse(const ParseJob &job, Parsed parsed);
  void setLoading(bool loading);
  void showCopyImageFailure();

  std::vector<Block> m_blocks;
  QString m_markdown;            // the latest text given
  qsizetype m_appliedLength = 0; // how much of it the rows show, while m_appliedIsPrefix
  bool m_appliedIsPrefix = false;
  // The rows before m_stableBlocks are those of the text before m_stableLength, which no text
  // that extends the applied one changes.
  qsizetype m_stableLength = 0;
  std::size_t m_stableBlocks = 0;
  bool m_hasReferences = false;
  RenderContext m_context;
  std::uint64_t m_revision = 0;
  std::uint64_t m_themeGeneration = 0;
  std::uint64_t m_textGeneration = 0;
  bool m_parseInFlight = false;
  bool m_loading = false;
  bool m_asyncMode = false;
  QPointer<ImageStream> m_copyStream; // of the last image copy
  ServiceRegistry *m_services = nullptr;
  // Whose theme the model draws in: its registry's.
  QPointer<ThemeService> m_themes;
};
