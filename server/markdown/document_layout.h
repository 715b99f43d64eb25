// The virtualising layout of the document views. Given a list model, a delegate component and a
// viewport (the view's Flickable), it stacks one delegate per row in one column and makes delegates
// only for the rows in the visible window plus `cacheBuffer`; those of the buffer alone come in the
// turns after the frame, about 4 ms of them a turn, and shown rows past the first 16 ms of a
// relayout too when they took over 6 ms each. A row that turns out taller than its estimate ends
// the window sooner, so the rows it pushes out are never made. Every other row is one record with a
// height; until it is measured, about that of the measured rows above it (48 before any is). They
// are measured in the background on one delegate that takes each row's data in turn, in batches of
// about 4 ms, 16 ms apart and never within 100 ms of the user's last scroll. While rows above the
// reader change height, or are inserted, removed or moved, the row at the viewport's top (and,
// through the controller, the character at the top) keeps its screen position. It can follow the
// end of a growing document, bring a text position into view, and run embedded in another layout's
// delegate (a markdown table), where it never scrolls and follows its own place in the outer
// viewport instead. Following the end, the shown rows are made from the last one up, and the
// buffer's only once the rows have not changed for kCacheSettleMs: a fast answer lays out a screen
// a step, not the rows it passes. A row whose "joinsPrevious" role is true (a piece of a block too
// long to lay out at once) follows the row above without spacing.
//
// It reads the model through the plain item-model interface only (column 0), and the viewport by
// property name, so any Flickable-like item works. Many changes in one frame coalesce into one
// relayout through polish; the model's structural changes relayout at once, so the anchor
// captured when they are announced is restored before the next frame. GUI thread only.
#pragma once

#include "server/markdown/document_controller.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QTimer>
#include <QVariantMap>

#include <optional>
#include <set>
#include <vector>

class DocumentLayout : public QQuickItem {
  Q_OBJECT
  Q_PROPERTY(QAbstractItemModel *model READ model WRITE setModel NOTIFY modelChanged)
  Q_PROPERTY(QQmlComponent *delegate READ delegate WRITE setDelegate NOTIFY delegateChanged)
  Q_PROPERTY(QQuickItem *viewport READ viewport WRITE setViewport NOTIFY viewportChanged)
  Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
  Q_PROPERTY(double cacheBuffer READ cacheBuffer WRITE setCacheBuffer NOTIFY cacheBufferChanged)
  Q_PROPERTY(bool followEnd READ followEnd WRITE setFollowEnd NOTIFY followEndChanged)
  Q_PROPERTY(double contentHeight READ contentHeight NOTIFY contentHeightChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  Q_PROPERTY(bool updating READ updating NOTIFY updatingChanged)
  Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY embeddedChanged)
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
  Q_PROPERTY(QByteArray heightRole READ heightRole WRITE setHeightRole NOTIFY heightRoleChanged)
  Q_PROPERTY(QByteArray firstPartRole READ firstPartRole WRITE setFirstPartRole NOTIFY firstPartRoleChanged)

public:
  static constexpr double kEstimatedHeight = 48;
  static constexpr double kEstimateWeight = 0.5;
  static constexpr int kMeasureDelay = 16;
  static constexpr int kScrollQuiet = 100;
  static constexpr int kMeasureBatchMs = 4;
  static constexpr int kRealizeBatchMs = 4;
  static constexpr int kShownBatchMs = 16;
  static constexpr int kDearRowMs = 6;
  static constexpr int kMaxRealizeRounds = 8;
  static constexpr int kCacheSettleMs = 100;
  static constexpr double kRevealMargin = 12;

  explicit DocumentLayout(QQuickItem *parent = nullptr);
  ~DocumentLayout() override;

  QAbstractItemModel *model() const { return m_model; }
  void setModel(QAbstractItemModel *model);
  QQmlComponent *delegate() const { return m_delegate; }
  void setDelegate(QQmlComponent *delegate);
  QQuickItem *viewport() const { return m_viewport; }
  void setViewport(QQuickItem *viewport);
  double spacing() const { return m_spacing; }
  void setSpacing(double spacing);
  double cacheBuffer() const { return m_cacheBuffer; }
  void setCacheBuffer(double cacheBuffer);
  bool followEnd() const { return m_followEnd; }
  void setFollowEnd(bool followEnd);
  double contentHeight() const { return m_contentHeight; }
  int count() const { return int(m_rows.size()); }
  bool updating() const { return m_updating; }
  bool embedded() const { return m_embedded; }
  void setEmbedded(bool embedded);
  bool active() const { return m_active; }
  void setActive(bool active);
  QByteArray heightRole() const { return m_heightRole; }
  void setHeightRole(const QByteArray &role);
  QByteArray firstPartRole() const { return m_firstPartRole; }
  void setFirstPartRole(const QByteArray &role);

public slots:
  // Slots, so that the viewport's signals reach them by signature.
  void scheduleLayout();
  void viewportScrolled();
  void forceLayout();
  void invalidate();
  void positionAtEnd();
  void positionAt(int row, int part, int position, int length);

public:

  // For tests and benchmarks.
  Q_INVOKABLE QQuickItem *itemAt(int row) const;
  Q_INVOKABLE double rowY(int row) const;
  Q_INVOKABLE double rowHeight(int row) const;
  Q_INVOKABLE int delegateCount() const;
  Q_INVOKABLE int pendingCount() const { return int(m_pendingRows.size()); }
  const QTimer &measureTimer() const { return m_measureTimer; }
  const QTimer &cacheTimer() const { return m_cacheTimer; }

signals:
  void modelChanged();
  void delegateChanged();
  void viewportChanged();
  void spacingChanged();
  void cacheBufferChanged();
  void followEndChanged();
  void contentHeightChanged();
  void countChanged();
  void updatingChanged();
  void layoutUpdated();
  void embeddedChanged();
  void activeChanged();
  void heightRoleChanged();
  void firstPartRoleChanged();

protected:
  void updatePolish() override;
  void componentComplete() override;

private:
  struct Row {
    double height = kEstimatedHeight;
    double y = 0;
    int measuredIndex = -1;
    bool measured = false;
    bool estimated = true; // never measured: the height is estimatedHeight()
    QVariantMap properties;
    QPointer<QQuickItem> item;
    QPointer<QQmlContext> context;
    std::optional<bool> joins; // the "joinsPrevious" role, read once
  };
  struct NestedAnchor {
    QPointer<DocumentLayout> layout;
    QPersistentModelIndex row;
    double offset = 0;
  };
  struct ScrollAnchor {
    bool empty = true;
    QPersistentModelIndex row;
    double offset = 0;
    std::optional<TextAnchor> text;
    std::vector<NestedAnchor> nested;
  };

  void requestPolish();
  bool delegateReady() const;
  DocumentController *documentController() const;
  double viewportNumber(const char *name) const;
  double contentY() const;
  double minContentY() const;
  double maxContentY() const;
  void scrollViewportTo(double y);
  int rowAt(double y) const;

  void relayout(ScrollAnchor anchor);
  void layoutPass(const ScrollAnchor &anchor);
  void updatePositions();
  double estimatedHeight(double screen) const;
  static double slotHeight(double height);
  bool joinsPrevious(int row);
  bool realizeVisible();
  bool realizeEnd(double viewHeight);
  // Places the rows below `row` from its bottom on, as far as `end`; the last one that begins
  // there. Rows further down keep their old place until the next updatePositions.
  int placeRowsAfter(int row, double end);
  QQuickItem *createDelegate(int row, bool measuringOnly);
  void releaseDelegate(int row);
  QQuickItem *measuringItem(int row);
  void dropMeasuringItem();
  static void pushProperties(QQuickItem *item, QQmlContext *context, const QVariantMap &values);
  void fillRowProperties(int row);
  void pushRowProperties(int row);
  void resolveHeightRole();
  void heightFromRole(int row);
  void measureRow(int row, QQuickItem *item);
  void measurePending();
  void realizeCache();
  ScrollAnchor captureAnchor() const;
  void restoreAnchor(const ScrollAnchor &anchor);
  void recordAnchor(const std::optional<TextAnchor> &previous);
  void collectNestedAnchors(QQuickItem *item);
  ScrollAnchor takePendingAnchor();

  void resetRows();
  void onRowsInserted(int first, int last);
  void onRowsRemoved(int first, int last);
  void onRowsMoved(int start, int end, int destination);
  void applyDataChange(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
  void reindexRows();
  void watchAncestors();

  QPointer<QAbstractItemModel> m_model;
  QPointer<QQmlComponent> m_delegate;
  QPointer<QQuickItem> m_viewport;
  double m_spacing = 8.0;
  double m_cacheBuffer = 0;
  bool m_followEnd = false;
  double m_contentHeight = 0;
  bool m_updating = false;
  bool m_embedded = false;
  bool m_active = true;
  QByteArray m_heightRole;
  QByteArray m_firstPartRole;

  std::vector<Row> m_rows;
  QQuickItem *m_measuringContainer = nullptr;
  QPointer<QQuickItem> m_measuringItem;
  std::set<int> m_pendingRows;
  QTimer m_measureTimer;
  // Delegates of the cache margins, made after the frame that needed only the shown rows.
  QTimer m_cacheTimer;
  QElapsedTimer m_cacheBatch;
  bool m_realizingCache = false;
  bool m_cacheShort = false;
  // The rows changed since the last relayout: while following the end, the buffer waits.
  bool m_endMoved = false;
  int m_cacheMade = 0;
  // Shown rows made by the running relayout, and since when.
  QElapsedTimer m_shownBatch;
  int m_shownMade = 0;
  QElapsedTimer m_lastScroll;
  ScrollAnchor m_pendingAnchor;
  std::optional<TextAnchor> m_textAnchor;
  std::vector<NestedAnchor> m_nestedAnchors;
  bool m_atEndPending = false;
  // The row positionAt brings into view: made in the relayouts it runs even when the shown
  // rows' batch is spent, since it places the reader by that row's delegate.
  int m_neededRow = -1;
  bool m_laidOut = false;
  int m_heightRoleId = -1;
  int m_joinsRoleId = -1;
  bool m_hasHeightRole = false;
  std::vector<QMetaObject::Connection> m_ancestorConnections;
};
