// The text interface of a block document. The document view instantiates delegates only near the
// viewport, so selection, copying and find in document cannot ask the delegates for their text;
// they ask the model. One row is one block; each row is split into parts, each an independently
// selectable run of plain text, and a place in the document is (row, part, position), position
// in UTF-16 code units, ranges half-open. Part k of a row is the k-th record `parts` returns, the
// same number under which the delegate's text item takes part in the selection.
//
// An inline object (an image) is one character of a part's text, the object replacement
// character; a substitution gives the text that stands for it when text is extracted.
//
// Derived models: the markdown model and the chat transcript. `parts`, `partLength` and
// `partText` run on the model's (GUI) thread; `textSnapshot` is called there, but the function it
// returns may run on any thread, later, after the model changed or went: it owns what it reads.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <functional>
#include <span>
#include <vector>

struct TextSubstitution {
  int position = 0;     // of the one character it replaces
  QString replacement;

  bool operator==(const TextSubstitution &) const = default;
};

struct DocumentPart {
  // As shown; for an atomic part, what copying it yields (possibly empty).
  QString text;
  // One unit: length 1 whatever the text, and any non-empty range of it yields the whole text.
  bool atomic = false;
  // Ascending by position.
  QList<TextSubstitution> substitutions;

  bool operator==(const DocumentPart &) const = default;
};

class DocumentModel : public QAbstractListModel {
  Q_OBJECT

public:
  using TextSnapshot = std::function<std::vector<DocumentPart>()>;

  using QAbstractListModel::QAbstractListModel;

  // The row's parts, valid until the model next changes; a row may have none. The callers pass
  // a valid row, as they do to the operations below (and a valid part of it).
  virtual std::span<const DocumentPart> parts(int row) const = 0;
  // A function giving the row's parts as they are now, whenever and wherever it is called. This
  // one copies them at once.
  virtual TextSnapshot textSnapshot(int row) const;
  // 1 for an atomic part, else the length of its text.
  virtual int partLength(int row, int part) const;
  // The extracted text of [from, to) of the part: substitutions in the range stand for their
  // characters; an atomic part gives its whole text for any non-empty range.
  virtual QString partText(int row, int part, int from, int to) const;
  // Whether the row continues the text of the row above (a piece of a long paragraph): copying
  // joins the two with joinSeparator (nothing, unless the model says otherwise). The layout reads
  // the same from a "joinsPrevious" role.
  virtual bool joinsPrevious(int row) const {
    static_cast<void>(row);
    return false;
  }
  virtual QString joinSeparator(int row) const {
    static_cast<void>(row);
    return {};
  }
};
