// How the block items of a document view meet their DocumentController.
//
// DocumentScope is attached to items and carries three values down the item tree: the view's
// controller (`document`, set once on the Flickable), the model row a delegate shows (`row`, set
// on each delegate) and whether the subtree exists only to be measured (`measuring`, set by the
// layout on its hidden container). Every item below inherits a value unless it sets its own;
// a change is pushed down at once.
//
// DocumentSelection stands for one block item (its `target`, by default its parent) in the
// view's shared selection: while it is complete, enabled, visible and in a document it is
// registered with that document's controller, which hands it its share of the selection. The
// base type treats the item as one unit (an image, a rule) whose length and copied text come
// from QML; DocumentTextSelection asks a TextEdit-like target by name and shows the range with
// the target's own selection. `part` says which text part of its row the item shows.
//
// GUI thread only.
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <QtQuickControls2/qquickattachedpropertypropagator.h>

#include <utility>

class DocumentController;

class DocumentScope : public QQuickAttachedPropertyPropagator {
  Q_OBJECT
  Q_PROPERTY(DocumentController *document READ document WRITE setDocument RESET resetDocument NOTIFY documentChanged)
  Q_PROPERTY(int row READ row WRITE setRow RESET resetRow NOTIFY rowChanged)
  Q_PROPERTY(bool measuring READ measuring NOTIFY measuringChanged)

public:
  explicit DocumentScope(QObject *parent = nullptr);

  static DocumentScope *qmlAttachedProperties(QObject *object);
  // The scope attached to an object, made when asked to and missing.
  static DocumentScope *of(QObject *object, bool create);

  DocumentController *document() const { return m_document; }
  void setDocument(DocumentController *document);
  void resetDocument();
  int row() const { return m_row; }
  void setRow(int row);
  void resetRow();
  bool measuring() const { return m_measuring; }
  void setMeasuring(bool measuring);

signals:
  void rowChanged();
  void documentChanged();
  void measuringChanged();

protected:
  void attachedParentChange(QQuickAttachedPropertyPropagator *newParent,
                            QQuickAttachedPropertyPropagator *oldParent) override;

private:
  void passDocumentOn(bool force);
  void applyRow(int row);
  DocumentScope *parentScope() const;

  QPointer<DocumentController> m_document;
  QMetaObject::Connection m_destroyedConnection;
  bool m_documentExplicit = false;
  bool m_rowExplicit = false;
  bool m_measuring = false;
  int m_row = -1;
};

QML_DECLARE_TYPEINFO(DocumentScope, QML_HAS_ATTACHED_PROPERTIES)

class DocumentSelection : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(DocumentController *document READ document WRITE setDocument RESET resetDocument NOTIFY documentChanged)
  Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
  Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
  Q_PROPERTY(int length READ length WRITE setLength NOTIFY lengthChanged)
  Q_PROPERTY(QString selectedText READ selectedText WRITE setSelectedText NOTIFY selectedTextChanged)
  Q_PROPERTY(int selectionStart READ selectionStart NOTIFY selectionChanged)
  Q_PROPERTY(int selectionEnd READ selectionEnd NOTIFY selectionChanged)
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
  Q_PROPERTY(int part READ part WRITE setPart NOTIFY partChanged)

public:
  explicit DocumentSelection(QObject *parent = nullptr);
  ~DocumentSelection() override;

  DocumentController *document() const { return m_document; }
  void setDocument(DocumentController *document);
  void resetDocument();
  QQuickItem *target() const { return m_target; }
  void setTarget(QQuickItem *target);
  bool enabled() const { return m_enabled; }
  void setEnabled(bool enabled);
  void setLength(int length);
  void setSelectedText(const QString &text);
  int selectionStart() const { return m_selectionStart; }
  int selectionEnd() const { return m_selectionEnd; }
  bool hasSelection() const { return m_selectionStart != m_selectionEnd; }
  int part() const { return m_part; }
  void setPart(int part);
  // The scope's row, -1 without a scope.
  int row() const;
  bool isRegistered() const { return m_registeredController != nullptr; }

  // Clamped to [0, length] and ordered; `force` re-applies an unchanged range to the target.
  void setSelection(int start, int end, bool force);

  virtual int length() const { return m_length; }
  virtual QString selectedText() const { return m_selectedText; }
  virtual int positionAt(QPointF point) const;
  virtual QRectF positionToRectangle(int offset) const;
  virtual std::pair<int, int> wordBoundsAt(int offset);
  virtual QString linkAt(QPointF point) const;

  void classBegin() override;
  void componentComplete() override;

signals:
  void documentChanged();
  void targetChanged();
  void enabledChanged();
  void lengthChanged();
  void selectedTextChanged();
  void selectionChanged();
  void partChanged();

protected:
  virtual void applySelection(int start, int end);
  virtual void attachTarget() {}
  virtual void detachTarget() {}
  // Empties the local range, applying it to the target.
  void clearLocalRange();

  QPointer<DocumentController> m_document;

private:
  void updateRegistration();
  void unregisterFromDocument();
  void bindScope();
  void applyDocument(DocumentController *document);

  QPointer<DocumentController> m_registeredController;
  QPointer<QQuickItem> m_target;
  QPointer<DocumentScope> m_scope;
  QMetaObject::Connection m_scopeDocumentConnection;
  QMetaObject::Connection m_scopeRowConnection;
  int m_part = 0;
  QString m_selectedText;
  int m_length = 1;
  int m_selectionStart = 0;
  int m_selectionEnd = 0;
  bool m_enabled = true;
  bool m_completed = true;
  bool m_documentExplicit = false;
  bool m_targetExplicit = false;
};

class DocumentTextSelection : public DocumentSelection {
  Q_OBJECT

public:
  explicit DocumentTextSelection(QObject *parent = nullptr);
  ~DocumentTextSelection() override;

  int length() const override;
  QString selectedText() const override;
  int positionAt(QPointF point) const override;
  QRectF positionToRectangle(int offset) const override;
  std::pair<int, int> wordBoundsAt(int offset) override;
  QString linkAt(QPointF point) const override;

public slots:
  void restoreTextSelection();

protected:
  void applySelection(int start, int end) override;
  void attachTarget() override;
  void detachTarget() override;

private:
  QPointer<QQuickItem> m_attachedTarget;
  Qt::MouseButtons m_savedMouseButtons;
  bool m_savedActiveFocusOnTab = false;
};
