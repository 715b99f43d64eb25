// Markdown documents that are hard on the document engine, shared by the model's and the view's
// benchmarks.
#pragma once

#include <QString>

// Documents within the one-megabyte bound of an extension's text that are hard on a document
// view: 0 200,000 nested HTML elements, 1 a table of 5,000 rows of 100 columns, 2 CJK text
// (which has no spaces), 3 262,144 emphasised words, 4 links, 5 lists nested 1,000 deep, and
// blocks of a megabyte: 6 a heading, 7 a code block, 8 a list of 262,144 items, 9 349,525 short
// paragraphs, 10 a quote, 11 a table cell. `variant` changes a letter, so that two samples never
// hand the view the same text.
inline QString hostileDocument(int kind, int variant) {
  constexpr qsizetype kBound = 1024 * 1024;
  const QChar letter = variant == 0 ? u'a' : u'b';
  QString text;
  switch (kind) {
  case 0:
    text = QString(letter) + QStringLiteral("<div>").repeated(200'000);
    text.prepend(QStringLiteral("<div>"));
    break;
  case 1: {
    QString row = QStringLiteral("|");
    for (int column = 0; column < 100; ++column)
      row += QString(letter) + u'|';
    text = row + u'\n' + QStringLiteral("|-").repeated(100) + QStringLiteral("|\n");
    for (int i = 0; i < 5000; ++i)
      text += row + u'\n';
    break;
  }
  case 2: {
    const QString sentence = QStringLiteral("漢字仮名交じり文は空白なしで続く長い段落になる。");
    text = QString(letter);
    while (text.toUtf8().size() + sentence.toUtf8().size() <= kBound)
      text += sentence;
    break;
  }
  case 3:
    text = (QStringLiteral("*") + letter + QStringLiteral("* ")).repeated(kBound / 4);
    break;
  case 4:
    text = (QStringLiteral("[") + letter + QStringLiteral("](https://example.com/) ")).repeated(kBound / 26);
    break;
  case 5:
    for (int depth = 0; depth < 1000; ++depth)
      text += QString(2 * depth, u' ') + QStringLiteral("- item ") + letter + u'\n';
    break;
  case 6:
    text = QStringLiteral("# ") + (QString(letter) + QStringLiteral("word ")).repeated(kBound / 6);
    break;
  case 7:
    text = QStringLiteral("```\n") + (QString(letter) + QStringLiteral(" = line + 1;\n")).repeated(kBound / 14) + QStringLiteral("```\n");
    break;
  case 8:
    text = (QStringLiteral("- ") + letter + u'\n').repeated(kBound / 4);
    break;
  case 9:
    text = (QString(letter) + QStringLiteral("\n\n")).repeated(kBound / 3);
    break;
  case 10:
    text = QStringLiteral("> ") + (QString(letter) + QStringLiteral("word ")).repeated(kBound / 6);
    break;
  case 11:
    text = QStringLiteral("| a |\n|---|\n| ") + (QString(letter) + QStringLiteral("word ")).repeated(kBound / 6) + QStringLiteral(" |\n");
    break;
  }
  return text;
}
