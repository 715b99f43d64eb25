// MarkdownModel: one markdown text as a list of typed blocks (heading, paragraph, code block,
// lists, table, image, rule, HTML block, block quote, callout, math), one row per block, each with
// a map of ready-to-show data that the QML block components read as they stand. It is a document
// model, so the document view's layout, selection, search and copying work on it.
//
// Data of each block type ("blockData", role 258; the type is "blockType", role 257):
//   Heading         "level" (1-6), "html"
//   Paragraph       "html"; "joinsPrevious" true on each piece of a long paragraph after its first
//                   (splitParagraphHtml), which the view stacks without spacing and copying joins
//                   without a line break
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
//   HtmlBlock       "html"
//   Blockquote      "paragraphs" (inline HTML of each non-empty paragraph)
//   Callout         "paragraphs", "calloutType" ("note", "tip", "important", "warning", "caution")
//   Math            "html"
// An item map has "html" (of its last paragraph, when it has one), "children" (nested-list maps:
// "ordered", "startNumber", "items") and "selectionPart" (the index of its text among the block's
// parts). A cell map has "html". Other children of list items and quotes are not shown.
//
// Text without any sign of math is parsed at once, on the calling thread. Text that may hold math
// is parsed on the shared thread pool, one parse at a time per model; while it keeps growing, each
// finished parse of a prefix of the current text is merged into the rows, and the newest text is
// always parsed last. A text that extends the shown one updates rows in place (blocksAppended,
// then changed, removed and inserted rows); any other text resets the model. A theme change
// renders the same text again in the new colours, merged in place.
//
// GUI thread only, except what textSnapshot returns.
#pragma once

#include "server/markdown/code_highlighting.h"
#include "server/markdown/document_model.h"
#include "server/markdown/markdown_math.h"
#include "server/markdown/markdown_types.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ImageStream;
class ThemeFile;

// A table shows at most this many columns; each column is a row of widgets of its own, and a
// table of thousands would hold the GUI thread for seconds.
inline constexpr int kMaxTableColumns = 64;

class MarkdownModel : public DocumentModel {
  Q_OBJECT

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

  explicit MarkdownModel(QObject *parent = nullptr);

  Q_INVOKABLE void setMarkdown(const QString &markdown);
  // Opens web, mail and the program's own deep links (core::openableLink); refuses anything else
  // with a warning and a failure toast.
  Q_INVOKABLE void openLink(const QString &url);
  // Puts a code block's code on the clipboard and returns it; "" for any other row.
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

signals:
  // At the start of every merging update, before any row changes; never on a reset.
  void blocksAppended();
  void loadingChanged();

private:
  void refreshTheme();
  void onThemeChanged();
  void startParse();
  static std::vector<Block> buildBlocks(const QString &markdown, const RenderContext &context);
  void applyBlocks(const QString &text, std::vector<Block> newBlocks);
  void setLoading(bool loading);
  void showCopyImageFailure();

  std::vector<Block> m_blocks;
  QString m_markdown;    // the latest text given
  QString m_appliedText; // the text whose blocks are the rows
  RenderContext m_context;
  std::uint64_t m_revision = 0;
  std::uint64_t m_themeGeneration = 0;
  bool m_parseInFlight = false;
  bool m_loading = false;
  bool m_asyncMode = false;
  QPointer<ImageStream> m_copyStream; // of the last image copy
};
