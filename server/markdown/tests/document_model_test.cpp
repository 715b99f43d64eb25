// The base text operations of a document model, over a model with fixed parts.
#include "server/markdown/document_model.h"

#include <gtest/gtest.h>

#include <QtConcurrent>

#include <vector>

namespace {

class FixedModel : public DocumentModel {
public:
  std::vector<std::vector<DocumentPart>> rows;

  int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
  QVariant data(const QModelIndex &, int) const override { return {}; }
  std::span<const DocumentPart> parts(int row) const override { return rows[std::size_t(row)]; }
};

TEST(DocumentModelTest, RangesReplaceTheirSubstitutedCharacters) {
  FixedModel model;
  // "abc" U+FFFC "efghij": ten characters, an image at 3 standing for "IMG".
  const QString text = QStringLiteral("abc") + QChar(0xFFFC) + QStringLiteral("efghij");
  model.rows = {{{text, false, {{3, QStringLiteral("IMG")}}},
                 {QStringLiteral("a") + QChar(0xFFFC) + QStringLiteral("b") + QChar(0xFFFC) + QStringLiteral("c"),
                  false,
                  {{1, QStringLiteral("long one")}, {3, QStringLiteral("two")}}},
                 {QStringLiteral("---"), true, {}},
                 {QString(), true, {}}}};
  struct Case {
    int part, from, to;
    QString expected;
  };
  const Case cases[] = {
      {0, 0, 10, QStringLiteral("abcIMGefghij")}, // twelve characters
      {0, 4, 10, QStringLiteral("efghij")},
      {0, 3, 4, QStringLiteral("IMG")},
      {0, 2, 2, QString()},
      {0, 0, 3, QStringLiteral("abc")},
      {1, 0, 5, QStringLiteral("along onebtwoc")}, // the first replacement longer than its character
      {1, 2, 5, QStringLiteral("btwoc")},
      {2, 0, 1, QStringLiteral("---")},           // atomic: the whole text
      {2, 0, 0, QString()},                       // from = to, also when atomic
      {3, 0, 1, QString()},                       // an atomic part may copy as nothing
  };
  for (const Case &c : cases)
    EXPECT_EQ(model.partText(0, c.part, c.from, c.to), c.expected) << c.part << " [" << c.from << "," << c.to << ")";
  EXPECT_EQ(model.partLength(0, 0), 10);
  EXPECT_EQ(model.partLength(0, 2), 1) << "an atomic part is one position";
  EXPECT_EQ(model.partLength(0, 3), 1);
}

TEST(DocumentModelTest, TheBaseSnapshotKeepsThePartsOfItsMoment) {
  FixedModel model;
  model.rows = {{{QStringLiteral("before"), false, {}}}};
  const DocumentModel::TextSnapshot snapshot = model.textSnapshot(0);
  model.rows[0][0].text = QStringLiteral("after");
  const std::vector<DocumentPart> expected{{QStringLiteral("before"), false, {}}};
  EXPECT_EQ(snapshot(), expected);
  EXPECT_EQ(QtConcurrent::run(snapshot).result(), expected) << "on another thread, again";
}

} // namespace
