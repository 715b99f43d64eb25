// Makes one scrollable document view behave like a single piece of selectable text although it
// is drawn as many block items. The controller filters the Flickable's pointer and key events:
// presses, drags, double and triple clicks become a selection that may span many blocks (and
// scroll the Flickable while the pointer is held near an edge), and once a click has placed its
// end, Shift with an arrow, Home or End moves that end; Copy and Select All are
// answered; typed text, paste and input-method events go to a typing target (the chat
// composer). The selection is two end points; the share of it that falls into each registered
// block item (a DocumentSelection) is pushed into that item, which draws it.
//
// Model mode (a live `model`): positions are (row, part, offset) held as persistent indexes, so
// a selection may cover rows that have no delegate at the moment, and copying reads the covered
// text from the model. Item mode (no model): positions are indexes into the registered items,
// and copying joins the items' own selected texts.
//
// The controller owns the view's DocumentSearch and offers the layout the position operations
// it needs to keep the reading position and to reveal text. GUI thread only; re-entrancy is
// stopped by flags.
#pragma once

#include "server/markdown/document_model.h"
#include "server/markdown/document_search.h"

#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QTimer>

#include <optional>
#include <vector>

class DocumentSelection;

// A character at the top of the viewport, kept by the layout through a relayout.
struct TextAnchor {
  QPersistentModelIndex row;
  int part = 0;
  int position = 0;
  double y = 0;  // top of its cursor rectangle in Flickable coordinates when captured
};

class DocumentController : public QObject {
  Q_OBJECT
  Q_PROPERTY(DocumentModel *model READ model WRITE setModel NOTIFY modelChanged)
  Q_PROPERTY(QQuickItem *container READ container WRITE setContainer)
  Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
  Q_PROPERTY(double topInset READ topInset WRITE setTopInset)
  Q_PROPERTY(double bottomInset READ bottomInset WRITE setBottomInset)
  Q_PROPERTY(QQuickItem *typingTarget READ typingTarget WRITE setTypingTarget NOTIFY typingTargetChanged)
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY hasSelectionChanged)
  Q_PROPERTY(bool selecting READ selecting NOTIFY selectingChanged)
  Q_PROPERTY(DocumentSearch *search READ search CONSTANT)
  // Home and End alone move the caret a click left to its line's start or end, as in a text; off
  // where they are the view's own keys (the chat's transcript scrolls with them).
  Q_PROPERTY(bool lineEndsMoveCaret MEMBER m_lineEndsMoveCaret)

public:
  static constexpr int kAutoScrollInterval = 16;
  static constexpr double kEdgeZone = 60;
  static constexpr double kMaxAutoScrollStep = 12;
  static constexpr double kDragThreshold = 5;

  explicit DocumentController(QObject *parent = nullptr);
  ~DocumentController() override;

  DocumentModel *model() const { return m_model; }
  void setModel(DocumentModel *model);
  QQuickItem *container() const { return m_container; }
  void setContainer(QQuickItem *container) { m_container = container; }
  QQuickItem *flickable() const { return m_flickable; }
  void setFlickable(QQuickItem *flickable);
  double topInset() const { return m_topInset; }
  void setTopInset(double inset) {
    if (inset != m_topInset)
      m_topInset = inset;
  }
  double bottomInset() const { return m_bottomInset; }
  void setBottomInset(double inset) {
    if (inset != m_bottomInset)
      m_bottomInset = inset;
  }
  QQuickItem *typingTarget() const { return m_typingTarget; }
  void setTypingTarget(QQuickItem *target);
  bool hasSelection() const { return m_hasSelection; }
  bool selecting() const { return m_selecting; }
  DocumentSearch *search() { return &m_search; }

  Q_INVOKABLE void selectAll();
  Q_INVOKABLE void restoreSelection();
  Q_INVOKABLE void clearSelection();
  Q_INVOKABLE void copy();

  // For DocumentSelection.
  void registerSelection(DocumentSelection *selection);
  void unregisterSelection(DocumentSelection *selection);
  void scheduleRefresh();

  // For DocumentLayout; Flickable coordinates.
  std::optional<QRectF> positionRect(int row, int part, int position) const;
  void revealHorizontally(int row, int part, int position, int length);
  std::optional<TextAnchor> anchorAt(int row) const;
  std::optional<double> anchorDrift(const TextAnchor &anchor) const;

  // For tests.
  const QTimer &autoScrollTimer() const { return m_autoScrollTimer; }
  int registeredCount() const { return int(m_items.size()); }

signals:
  void modelChanged();
  void hasSelectionChanged();
  void selectingChanged();
  void linkActivated(const QString &link);
  void typingTargetChanged();
  void flickableChanged();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  struct Position {
    int item = -1;
    int offset = 0;
    QPersistentModelIndex row;
    int part = 0;
  };
  struct Entry {
    DocumentSelection *selection = nullptr;
    double y = 0;
    double height = 0;
    double x = 0;
    double width = 0;
  };

  bool modelMode() const { return m_model != nullptr; }
  bool isValid(const Position &p) const;
  static bool lessThan(const Position &a, const Position &b, bool modelMode);
  void updateGeometry();
  QPointF mapToContainer(QPointF point) const;
  int itemIndexAt(QPointF point) const;
  int offsetAt(int index, QPointF point) const;
  Position positionFor(int index, int offset) const;
  bool clampPosition(Position &p) const;
  void refreshSelection(bool restore);
  void setHasSelection(bool value);
  void setSelecting(bool value);
  void handlePress(QPointF p, bool shift);
  void handleDoubleClick(QPointF p);
  void dragTo(QPointF p);
  void autoScrollStep();
  bool handleKey(QKeyEvent *event);
  // With `extend` false the selection's end moves alone and the anchor follows it: the caret
  // moves.
  bool extendSelection(int key, bool extend = true);
  int focusIndex() const;
  bool forwardToTypingTarget(QEvent *event);
  void updateInputMethodFlag();
  void detachFlickable();
  const Entry *findEntry(int row, int part, int minLength = -1) const;

  DocumentSearch m_search;
  QPointer<DocumentModel> m_model;
  QPointer<QQuickItem> m_container;
  QPointer<QQuickItem> m_flickable;
  QPointer<QQuickItem> m_typingTarget;
  double m_topInset = 0;
  double m_bottomInset = 0;
  std::vector<Entry> m_items;
  bool m_needsSort = false;
  int m_selectedFirst = -1;
  int m_selectedLast = -1;
  Position m_anchor;
  Position m_focus;
  bool m_dragged = false;
  QPointF m_pressPosition;
  QPointF m_lastPointerPosition;
  QPointF m_doubleClickPosition;
  QString m_pressedLink;
  QTimer m_autoScrollTimer;
  QElapsedTimer m_doubleClickTimer;
  bool m_refreshPending = false;
  bool m_updating = false;
  bool m_forwarding = false;
  bool m_savedAcceptsInputMethod = false;
  bool m_hasSelection = false;
  bool m_selecting = false;
  bool m_lineEndsMoveCaret = false;
  QMetaObject::Connection m_typingTargetDestroyed;
};
