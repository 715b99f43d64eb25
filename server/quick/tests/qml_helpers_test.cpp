// The small QML helpers: hover activation, the modal guard, the match and placeholder
// highlighters on a real TextEdit's document, and the document edits.
#include "server/quick/document_highlighter.h"
#include "server/quick/hover_activation.h"
#include "server/quick/modal_guard.h"
#include "server/quick/text_document_edit.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

// --- HoverActivation -------------------------------------------------------------------------

void moveMouse(QWindow &window, QPointF global) {
  QMouseEvent move(QEvent::MouseMove, window.mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &move);
}

TEST(HoverActivationTest, RestingPointerUnderANewWindowDoesNotHover) {
  QCursor::setPos(200, 150);
  HoverActivation hover;
  QSignalSpy changes(&hover, &HoverActivation::activeChanged);
  QWindow window;
  window.setGeometry(100, 100, 300, 200);
  window.show();
  EXPECT_FALSE(hover.active());

  // Events at the resting position, also after rounding, are no movement.
  moveMouse(window, QPointF(200, 150));
  moveMouse(window, QPointF(200.4, 149.6));
  EXPECT_FALSE(hover.active());
  EXPECT_EQ(changes.count(), 0);
  moveMouse(window, QPointF(201, 150));
  EXPECT_TRUE(hover.active());
  EXPECT_EQ(changes.count(), 1);

  // A popup (transient) leaves hover on; another top-level window turns it off.
  QWindow popup;
  popup.setTransientParent(&window);
  popup.setGeometry(150, 150, 50, 50);
  popup.show();
  EXPECT_TRUE(hover.active());
  window.hide();
  window.show();
  EXPECT_FALSE(hover.active());
  EXPECT_EQ(changes.count(), 2);
}

TEST(HoverActivationTest, ResetWaitsForTheNextMove) {
  QCursor::setPos(10, 10);
  HoverActivation hover;
  QWindow window;
  window.setGeometry(0, 0, 100, 100);
  moveMouse(window, QPointF(30, 30));
  ASSERT_TRUE(hover.active());
  QCursor::setPos(30, 30);
  hover.reset();
  EXPECT_FALSE(hover.active());
  moveMouse(window, QPointF(30, 30));
  EXPECT_FALSE(hover.active());
  moveMouse(window, QPointF(30, 31));
  EXPECT_TRUE(hover.active());
}

// --- ModalGuard ------------------------------------------------------------------------------

struct Content {
  QQuickItem root;
  QQuickItem *page = new QQuickItem(&root);
  QQuickItem *footer = new QQuickItem(&root);
  QQuickItem *overlay = new QQuickItem(&root);
};

TEST(ModalGuardTest, TwoModalsOnOneOverlay) {
  Content content;
  ModalGuard guard;
  guard.block(content.overlay);
  guard.block(content.overlay);
  EXPECT_FALSE(content.page->isEnabled());
  EXPECT_FALSE(content.footer->isEnabled());
  EXPECT_TRUE(content.overlay->isEnabled());
  guard.unblock(content.overlay);
  EXPECT_FALSE(content.page->isEnabled()) << "the second modal is still open";
  guard.unblock(content.overlay);
  EXPECT_TRUE(content.page->isEnabled());
  EXPECT_TRUE(content.footer->isEnabled());
  // One unblock too many, and one for an overlay never blocked, change nothing.
  content.footer->setEnabled(false);
  guard.unblock(content.overlay);
  guard.unblock(content.page);
  guard.unblock(nullptr);
  guard.block(nullptr);
  EXPECT_FALSE(content.footer->isEnabled());
  EXPECT_TRUE(content.page->isEnabled());
}

TEST(ModalGuardTest, DestroyedOverlayLeavesNoCount) {
  Content content;
  ModalGuard guard;
  auto *overlay = new QQuickItem(&content.root);
  guard.block(overlay);
  guard.block(overlay);
  const QQuickItem *address = overlay;
  delete overlay;
  EXPECT_EQ(guard.blockCount(address), 0);
  // Whatever is made later at any address starts unblocked: one block, one unblock.
  content.page->setEnabled(true);
  auto *next = new QQuickItem(&content.root);
  guard.block(next);
  guard.unblock(next);
  EXPECT_TRUE(content.page->isEnabled());
  EXPECT_EQ(guard.blockCount(next), 0);
}

// --- Highlighters and edits on a TextEdit's document -----------------------------------------

struct EditorFixture : ::testing::Test {
  QQmlEngine engine;
  std::unique_ptr<QObject> editor;
  QQuickTextDocument *quickDocument = nullptr;

  void SetUp() override {
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nTextEdit { textFormat: TextEdit.PlainText }", QUrl());
    editor.reset(component.create());
    ASSERT_TRUE(editor) << component.errorString().toStdString();
    quickDocument = editor->property("textDocument").value<QQuickTextDocument *>();
    ASSERT_TRUE(quickDocument);
  }

  QTextDocument *document() const { return quickDocument->textDocument(); }
  // A highlighter colours a newly attached document from the event loop.
  static void highlightPending() { QCoreApplication::processEvents(); }
  void setText(const QString &text) { editor->setProperty("text", text); }

  // Block `index` with each character that has `property` shown as X, the others as _.
  QString marked(int index, int property) const {
    const QTextBlock block = document()->findBlockByNumber(index);
    QString result(block.length() - 1, u'_');
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
      if (range.format.hasProperty(property))
        result.replace(range.start, range.length, QString(range.length, u'X'));
    }
    return result;
  }

  // The text of block `index` coloured `color` (foreground), span by span.
  QStringList coloured(int index, const QColor &color) const {
    const QTextBlock block = document()->findBlockByNumber(index);
    QStringList result;
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
      if (range.format.foreground().color() == color)
        result << block.text().mid(range.start, range.length);
    }
    return result;
  }
};

TEST(MatchFoldingTest, FoldsAccentsAndCaseUnitForUnit) {
  // Æ has no one-letter fold and Ω is no Latin letter: both are only lower-cased. The full-width
  // A folds like the matcher folds it.
  const QString text = QStringLiteral("Über Ça ŁÓDŹ Æ Ω \uFF21");
  EXPECT_EQ(foldForMatching(text), QStringLiteral("uber ca lodz æ ω a"));
  EXPECT_EQ(foldForMatching(text).size(), text.size());
}

using MatchHighlighterTest = EditorFixture;

TEST_F(MatchHighlighterTest, AccentedAndPlainTermsOverlap) {
  setText(QStringLiteral("Über alles"));
  MatchHighlighter highlighter;
  highlighter.setColor(Qt::yellow);
  highlighter.setTerms({QStringLiteral("e"), QStringLiteral("über")});
  highlighter.setTextDocument(quickDocument);
  highlightPending();
  // "uber" covers the first word; each e is marked too, the one inside Über included.
  EXPECT_EQ(marked(0, QTextFormat::BackgroundBrush), QStringLiteral("XXXX____X_"));
  EXPECT_EQ(highlighter.firstMatchPosition(), 0);
}

TEST_F(MatchHighlighterTest, EmptyTermsAreIgnored) {
  setText(QStringLiteral("some text"));
  MatchHighlighter highlighter;
  highlighter.setTextDocument(quickDocument);
  highlighter.setTerms({QString(), QString()});
  EXPECT_EQ(marked(0, QTextFormat::BackgroundBrush), QStringLiteral("_________"));
  EXPECT_EQ(highlighter.firstMatchPosition(), -1);
  highlighter.setTerms({QString(), QStringLiteral("TEXT")});
  EXPECT_EQ(marked(0, QTextFormat::BackgroundBrush), QStringLiteral("_____XXXX"));
  EXPECT_EQ(highlighter.firstMatchPosition(), 5);
}

TEST_F(MatchHighlighterTest, EditsMoveTheFirstMatch) {
  setText(QStringLiteral("one\ntwo needle"));
  MatchHighlighter highlighter;
  highlighter.setTerms({QStringLiteral("needle")});
  QSignalSpy moved(&highlighter, &MatchHighlighter::firstMatchPositionChanged);
  highlighter.setTextDocument(quickDocument);
  EXPECT_EQ(highlighter.firstMatchPosition(), 8);
  TextDocumentEdit().replace(quickDocument, 0, 0, QStringLiteral("a needle "));
  EXPECT_EQ(highlighter.firstMatchPosition(), 2);
  TextDocumentEdit().replace(quickDocument, 0, 100, QStringLiteral("gone"));
  EXPECT_EQ(highlighter.firstMatchPosition(), -1);
  EXPECT_EQ(moved.count(), 3);
  // A detached document no longer reports.
  highlighter.setTextDocument(nullptr);
  setText(QStringLiteral("needle"));
  EXPECT_EQ(highlighter.firstMatchPosition(), -1);
}

using PlaceholderHighlighterTest = EditorFixture;

TEST_F(PlaceholderHighlighterTest, ColoursThePlaceholderSyntax) {
  const QColor brace(1, 0, 0), name(2, 0, 0), key(3, 0, 0), string(4, 0, 0);
  setText(QStringLiteral("Hi {user} \\{no} {input name=\"Your title\" default=abc}\n{open tail\nnext line"));
  PlaceholderHighlighter highlighter;
  highlighter.setBraceColor(brace);
  highlighter.setNameColor(name);
  highlighter.setKeyColor(key);
  highlighter.setStringColor(string);
  highlighter.setTextDocument(quickDocument);
  highlightPending();

  EXPECT_EQ(coloured(0, brace), (QStringList{"{", "}", "{", "=", "=", "}"}));
  // The escaped brace and its name stay plain.
  EXPECT_EQ(coloured(0, name), (QStringList{"user", "input"}));
  EXPECT_EQ(coloured(0, key), (QStringList{"name", "default"}));
  EXPECT_EQ(coloured(0, string), (QStringList{"\"Your title\"", "abc"}));
  // An unclosed placeholder: the name runs to the end of the line and on into the next.
  EXPECT_EQ(coloured(1, brace), QStringList{"{"});
  EXPECT_EQ(coloured(1, name), QStringList{"open"});
  EXPECT_EQ(coloured(1, key), QStringList{"tail"});
  EXPECT_EQ(coloured(2, key), QStringList{"next line"});
}

TEST_F(PlaceholderHighlighterTest, UnsetColoursPaintNothing) {
  setText(QStringLiteral("{name}"));
  PlaceholderHighlighter highlighter;
  highlighter.setTextDocument(quickDocument);
  highlightPending();
  EXPECT_TRUE(document()->firstBlock().layout()->formats().isEmpty());
  QSignalSpy changes(&highlighter, &PlaceholderHighlighter::colorsChanged);
  highlighter.setNameColor(Qt::green);
  highlighter.setNameColor(Qt::green);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(coloured(0, Qt::green), QStringList{"name"});
}

// A one-line text past the long-line bound is coloured only around what its editor shows, and
// coloured again once what shows nears the edge of the coloured stretch; a short one all along.
TEST_F(PlaceholderHighlighterTest, ALongLineIsColouredAroundWhatShows) {
  const QColor name(2, 0, 0);
  QString text;
  for (int i = 0; text.size() < 8000; ++i)
    text += QStringLiteral("go {n%1} ").arg(i % 10);
  setText(text);
  PlaceholderHighlighter highlighter;
  highlighter.setNameColor(name);
  highlighter.setTextDocument(quickDocument);
  highlightPending();
  const auto names = [&] { return coloured(0, name).size(); };
  const qsizetype all = names();
  EXPECT_EQ(all, text.count(u'{'));

  const auto colouredSpan = [&] {
    qsizetype from = text.size(), to = 0;
    for (const QTextLayout::FormatRange &range : document()->firstBlock().layout()->formats()) {
      from = std::min<qsizetype>(from, range.start);
      to = std::max<qsizetype>(to, range.start + range.length);
    }
    return std::pair{from, to};
  };
  highlighter.colourAround(4000, 4080);
  auto [from, to] = colouredSpan();
  EXPECT_GE(from, 4000 - PlaceholderHighlighter::kColouredMargin - 10);
  EXPECT_LE(to, 4080 + PlaceholderHighlighter::kColouredMargin + 10);
  EXPECT_LT(names(), all / 4);
  // A little further: still inside what is coloured, nothing changes.
  highlighter.colourAround(4100, 4180);
  EXPECT_EQ(colouredSpan(), std::pair(from, to));
  // Near its edge: coloured anew around it; at the end, up to the end.
  highlighter.colourAround(int(text.size()) - 80, int(text.size()));
  EXPECT_EQ(colouredSpan().second, text.lastIndexOf(u'}')) << "the last name";
  EXPECT_GE(colouredSpan().first, text.size() - 80 - PlaceholderHighlighter::kColouredMargin - 10);
  // Short again: coloured whole.
  setText(QStringLiteral("{a} {b}"));
  highlighter.colourAround(0, 3);
  EXPECT_EQ(coloured(0, name), (QStringList{"a", "b"}));
}

using TextDocumentEditTest = EditorFixture;

TEST_F(TextDocumentEditTest, ReplaceAndInsert) {
  setText(QStringLiteral("hello world"));
  TextDocumentEdit edit;
  edit.replace(quickDocument, 6, 11, QStringLiteral("there"));
  EXPECT_EQ(document()->toPlainText(), QStringLiteral("hello there"));
  edit.replace(quickDocument, 5, 5, QStringLiteral(","));
  EXPECT_EQ(document()->toPlainText(), QStringLiteral("hello, there"));
  // Out of range is clamped, not a cursor warning and a lost edit.
  edit.replace(quickDocument, 100, 200, QStringLiteral("!"));
  EXPECT_EQ(document()->toPlainText(), QStringLiteral("hello, there!"));
  edit.replace(nullptr, 0, 1, QStringLiteral("x"));
  // One undo step per edit.
  document()->undo();
  EXPECT_EQ(document()->toPlainText(), QStringLiteral("hello, there"));
}

TEST_F(TextDocumentEditTest, LineHeightIsSetOnceOnEveryParagraph) {
  setText(QStringLiteral("one\ntwo\nthree"));
  TextDocumentEdit edit;
  QSignalSpy changes(document(), &QTextDocument::contentsChanged);
  edit.setLineHeight(quickDocument, 1.0);
  EXPECT_EQ(changes.count(), 0) << "factor 1 on a document that never had a line height";
  edit.setLineHeight(quickDocument, 1.25);
  EXPECT_EQ(changes.count(), 1);
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    EXPECT_EQ(block.blockFormat().lineHeightType(), QTextBlockFormat::ProportionalHeight);
    EXPECT_DOUBLE_EQ(block.blockFormat().lineHeight(), 125);
  }
  edit.setLineHeight(quickDocument, 1.25);
  EXPECT_EQ(changes.count(), 1);
  for (double bad : {0.0, -1.0, qQNaN(), qInf()})
    edit.setLineHeight(quickDocument, bad);
  EXPECT_EQ(changes.count(), 1);
  // Back to 1 on a document that has a height does change it.
  edit.setLineHeight(quickDocument, 1.0);
  EXPECT_EQ(changes.count(), 2);
  EXPECT_DOUBLE_EQ(document()->lastBlock().blockFormat().lineHeight(), 100);
}

} // namespace
