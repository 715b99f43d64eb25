/*
 * Passes a controller, a row and a measuring flag down the item tree, and registers block items
 * with that controller so that they can show their share of a selection. A scope takes its values
 * from the nearest ancestor's scope and pushes changes on to its children, stopping where a child
 * has set its own. A selection finds the scope of its target, takes the document from it unless
 * one was set directly, and then joins or leaves the controller whenever one of its conditions
 * changes. Leaving empties the range and gives the target back its settings. The text variant does
 * the same through properties and methods that it looks up on the target by name.
 */
#include "server/markdown/document_scope.h"

#include "server/markdown/document_controller.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QtQml/qqml.h>

#include <algorithm>

// ---- DocumentScope ----

DocumentScope::DocumentScope(QObject *parent) : QQuickAttachedPropertyPropagator(parent) {
  if (auto *item = qobject_cast<QQuickItem *>(parent)) {
    // Inheritance looks for the nearest ancestor with a scope: give every ancestor one.
    if (QQuickItem *parentItem = item->parentItem())
      of(parentItem, true);
    // On a move the new ancestors get their scopes before initialize() runs, because initialize()
    // can only find an attached parent that already exists.
    connect(item, &QQuickItem::parentChanged, this, [this, item] {
      if (QQuickItem *parentItem = item->parentItem())
        of(parentItem, true);
      initialize();
    });
  }
  initialize();
}

DocumentScope *DocumentScope::qmlAttachedProperties(QObject *object) { return new DocumentScope(object); }

DocumentScope *DocumentScope::of(QObject *object, bool create) {
  if (!object)
    return nullptr;
  return qobject_cast<DocumentScope *>(qmlAttachedPropertiesObject<DocumentScope>(object, create));
}

DocumentScope *DocumentScope::parentScope() const { return qobject_cast<DocumentScope *>(attachedParent()); }

// Values set on this scope survive a move; the others are taken from the new parent, or become
// null, -1 and false without one. The measuring flag has no explicit form, so it follows the
// parent in every case.
void DocumentScope::attachedParentChange(QQuickAttachedPropertyPropagator *newParent,
                                         QQuickAttachedPropertyPropagator *) {
  auto *p = qobject_cast<DocumentScope *>(newParent);
  DocumentController *inherited = p ? p->document() : nullptr;
  if (!m_documentExplicit && inherited != m_document) {
    m_document = inherited;
    emit documentChanged();
    passDocumentOn(false);
  }
  if (!m_rowExplicit)
    applyRow(p ? p->row() : -1);
  setMeasuring(p && p->measuring());
}

// A child that already holds the value ends the walk on its branch. `force` is for a destroyed
// controller: the guarded pointers of the whole subtree became null by themselves, so comparing
// them would find no change and nobody would be told.
void DocumentScope::passDocumentOn(bool force) {
  for (QQuickAttachedPropertyPropagator *child : attachedChildren()) {
    auto *scope = qobject_cast<DocumentScope *>(child);
    if (!scope || scope->m_documentExplicit)
      continue;
    if (scope->m_document == m_document && !force)
      continue;
    scope->m_document = m_document;
    emit scope->documentChanged();
    scope->passDocumentOn(force);
  }
}

// The new row is stored before the children are visited. A child with its own row shields
// everything below it: when a delegate goes from row 3 to 4, the scopes under it become 4 except
// below such a child.
void DocumentScope::applyRow(int row) {
  if (row == m_row)
    return;
  m_row = row;
  emit rowChanged();
  for (QQuickAttachedPropertyPropagator *child : attachedChildren()) {
    auto *scope = qobject_cast<DocumentScope *>(child);
    if (scope && !scope->m_rowExplicit)
      scope->applyRow(row);
  }
}

void DocumentScope::setMeasuring(bool measuring) {
  if (measuring == m_measuring)
    return;
  m_measuring = measuring;
  emit measuringChanged();
  for (QQuickAttachedPropertyPropagator *child : attachedChildren())
    if (auto *scope = qobject_cast<DocumentScope *>(child))
      scope->setMeasuring(measuring);
}

void DocumentScope::setDocument(DocumentController *document) {
  m_documentExplicit = true;
  // Dropped before the comparison further down, so that at most one destroyed connection exists.
  // It is made again even for an unchanged document: the scope now counts as explicit, and an
  // ancestor's forced pass would skip it.
  disconnect(m_destroyedConnection);
  if (document) {
    m_destroyedConnection = connect(document, &QObject::destroyed, this, [this] {
      // The guarded pointer is already empty; tell the subtree.
      emit documentChanged();
      passDocumentOn(true);
    });
  }
  if (document == m_document)
    return;
  m_document = document;
  emit documentChanged();
  passDocumentOn(false);
}

// No destroyed connection is needed after this, since the ancestor that set the document passes
// its end down. The row is read again from the parent as well, unless it was set here.
void DocumentScope::resetDocument() {
  m_documentExplicit = false;
  disconnect(m_destroyedConnection);
  DocumentScope *p = parentScope();
  DocumentController *inherited = p ? p->document() : nullptr;
  if (inherited != m_document) {
    m_document = inherited;
    emit documentChanged();
    passDocumentOn(false);
  }
  if (!m_rowExplicit)
    applyRow(p ? p->row() : -1);
}

void DocumentScope::setRow(int row) {
  m_rowExplicit = true;
  applyRow(row);
}

void DocumentScope::resetRow() {
  m_rowExplicit = false;
  DocumentScope *p = parentScope();
  applyRow(p ? p->row() : -1);
}

// ---- DocumentSelection ----

DocumentSelection::DocumentSelection(QObject *parent) : QObject(parent) {}

// Virtual calls made from here reach this class's own applySelection and detachTarget, so a
// derived class has to clean up its target in its own destructor.
DocumentSelection::~DocumentSelection() {
  unregisterFromDocument();
  disconnect(m_scopeDocumentConnection);
  disconnect(m_scopeRowConnection);
}

int DocumentSelection::row() const { return m_scope ? m_scope->row() : -1; }

// The flag starts out true, so an object made from C++, without the QML parser, can register at
// once; one made by QML waits for componentComplete().
void DocumentSelection::classBegin() { m_completed = false; }

void DocumentSelection::componentComplete() {
  // The default target is set while the object still counts as incomplete, so setTarget()
  // registers nothing and the registration happens once, below.
  if (!m_targetExplicit)
    setTarget(qobject_cast<QQuickItem *>(parent()));
  m_completed = true;
  updateRegistration();
}

// With length 5, a call with (9, 2) is clamped to (5, 2) and stored as (2, 5). The signal goes out
// only for a real change, even when `force` applies the range again.
void DocumentSelection::setSelection(int start, int end, bool force) {
  const int n = length();
  start = std::clamp(start, 0, std::max(0, n));
  end = std::clamp(end, 0, std::max(0, n));
  if (start > end)
    std::swap(start, end);
  const bool changed = start != m_selectionStart || end != m_selectionEnd;
  if (!changed && !force)
    return;
  m_selectionStart = start;
  m_selectionEnd = end;
  applySelection(start, end);
  if (changed)
    emit selectionChanged();
}

void DocumentSelection::applySelection(int, int) {}

void DocumentSelection::clearLocalRange() {
  const int n = std::max(0, length());
  const int start = std::clamp(0, 0, n);
  if (start == m_selectionStart && start == m_selectionEnd)
    return;
  m_selectionStart = m_selectionEnd = start;
  applySelection(start, start);
  emit selectionChanged();
}

int DocumentSelection::positionAt(QPointF point) const {
  if (!m_target)
    return 0;
  // The unit has two places, before and after it: at width 100, x = 49 gives 0 and x = 50 gives
  // the full length.
  return point.x() >= m_target->width() / 2 ? length() : 0;
}

QRectF DocumentSelection::positionToRectangle(int) const {
  return m_target ? m_target->boundingRect() : QRectF();
}

std::pair<int, int> DocumentSelection::wordBoundsAt(int) { return {0, length()}; }

QString DocumentSelection::linkAt(QPointF) const { return {}; }

// Brings the registration in line with the present conditions, so it can be called after any
// change and does nothing if the right controller is already registered. The target is attached
// before the controller learns of this object.
void DocumentSelection::updateRegistration() {
  if (m_completed && m_document && m_target && m_enabled && m_target->isVisible()) {
    if (m_registeredController == m_document)
      return;
    if (m_registeredController)
      unregisterFromDocument();
    attachTarget();
    m_registeredController = m_document;
    m_document->registerSelection(this);
    return;
  }
  unregisterFromDocument();
}

// The range is emptied before the target is detached, as the derived class forgets its target's
// saved state there. Runs without a registration too, and then just makes sure that the range is
// empty and the target released.
void DocumentSelection::unregisterFromDocument() {
  if (m_registeredController)
    m_registeredController->unregisterSelection(this);
  m_registeredController = nullptr;
  clearLocalRange();
  detachTarget();
}

void DocumentSelection::bindScope() {
  disconnect(m_scopeDocumentConnection);
  disconnect(m_scopeRowConnection);
  m_scope = nullptr;
  if (m_target) {
    m_scope = DocumentScope::of(m_target, true);
    if (m_scope) {
      m_scopeRowConnection = connect(m_scope, &DocumentScope::rowChanged, this, [this] {
        // The row is not stored here, row() reads it from the scope; the controller just has to
        // sort its registrations out again.
        if (m_registeredController)
          m_registeredController->scheduleRefresh();
      });
      m_scopeDocumentConnection = connect(m_scope, &DocumentScope::documentChanged, this, [this] {
        if (!m_documentExplicit)
          applyDocument(m_scope ? m_scope->document() : nullptr);
      });
    }
  }
  if (!m_documentExplicit)
    applyDocument(m_scope ? m_scope->document() : nullptr);
}

// The old controller is left before the new one is stored, and all its connections to this object
// are cut, so its later destruction cannot clear the new document.
void DocumentSelection::applyDocument(DocumentController *document) {
  if (document == m_document)
    return;
  unregisterFromDocument();
  if (m_document)
    disconnect(m_document, nullptr, this, nullptr);
  m_document = document;
  if (document) {
    connect(document, &QObject::destroyed, this, [this] {
      // The guarded controller pointer is null by now, so no call goes to the dying object; what
      // remains is to empty the range and release the target.
      unregisterFromDocument();
      m_document = nullptr;
      emit documentChanged();
    });
  }
  emit documentChanged();
  updateRegistration();
}

void DocumentSelection::setDocument(DocumentController *document) {
  m_documentExplicit = true;
  applyDocument(document);
}

void DocumentSelection::resetDocument() {
  m_documentExplicit = false;
  bindScope();
}

void DocumentSelection::setTarget(QQuickItem *target) {
  m_targetExplicit = true;
  if (target == m_target)
    return;
  // Has to come first: the old target gets its range cleared and its settings back while it is
  // still the target. The disconnect after it also cuts the relays made by relayNotify().
  unregisterFromDocument();
  if (m_target)
    disconnect(m_target, nullptr, this, nullptr);
  m_target = target;
  bindScope();
  if (target) {
    connect(target, &QQuickItem::visibleChanged, this, &DocumentSelection::updateRegistration);
    connect(target, &QObject::destroyed, this, [this] {
      unregisterFromDocument();
      m_target = nullptr;
      bindScope();
      emit targetChanged();
    });
  }
  emit targetChanged();
  updateRegistration();
}

void DocumentSelection::setEnabled(bool enabled) {
  if (enabled == m_enabled)
    return;
  m_enabled = enabled;
  emit enabledChanged();
  updateRegistration();
}

void DocumentSelection::setLength(int length) {
  length = std::max(0, length);
  if (length == m_length)
    return;
  m_length = length;
  // Clamps the stored range to the new length before anyone hears of it: 4 to 10 becomes 4 to 6
  // when the length drops to 6. The controller then hands out the proper share again.
  setSelection(m_selectionStart, m_selectionEnd, false);
  emit lengthChanged();
  if (m_registeredController)
    m_registeredController->restoreSelection();
}

void DocumentSelection::setPart(int part) {
  if (part == m_part)
    return;
  m_part = part;
  emit partChanged();
  if (m_registeredController)
    m_registeredController->scheduleRefresh();
}

void DocumentSelection::setSelectedText(const QString &text) {
  if (text == m_selectedText)
    return;
  m_selectedText = text;
  emit selectedTextChanged();
}

// ---- DocumentTextSelection ----

namespace {

// Relays a target property's change signal to a signal of ours; a property without one is skipped.
void relayNotify(QObject *source, const char *property, QObject *receiver, const char *signature) {
  const QMetaObject *meta = source->metaObject();
  const int index = meta->indexOfProperty(property);
  if (index < 0)
    return;
  const QMetaProperty prop = meta->property(index);
  if (!prop.hasNotifySignal())
    return;
  // indexOfMethod finds signals as well as slots, so a target's change can be passed straight on
  // as a signal of this object. The unique connection keeps a repeated attach from relaying twice.
  const int slot = receiver->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature));
  if (slot < 0)
    return;
  QObject::connect(source, prop.notifySignal(), receiver, receiver->metaObject()->method(slot), Qt::UniqueConnection);
}

}  // namespace

DocumentTextSelection::DocumentTextSelection(QObject *parent) : DocumentSelection(parent) {}

// Done here because the base destructor can no longer reach this class's overrides, and the target
// would keep its selection and changed input settings.
DocumentTextSelection::~DocumentTextSelection() {
  clearLocalRange();
  detachTarget();
}

int DocumentTextSelection::length() const {
  QQuickItem *t = target();
  return t ? t->property("length").toInt() : 0;
}

QString DocumentTextSelection::selectedText() const {
  QQuickItem *t = target();
  return t ? t->property("selectedText").toString() : QString();
}

int DocumentTextSelection::positionAt(QPointF point) const {
  QQuickItem *t = target();
  if (!t)
    return 0;
  // Stays 0 if the target has no such method.
  int result = 0;
  QMetaObject::invokeMethod(t, "positionAt", Qt::DirectConnection, qReturnArg(result), double(point.x()),
                            double(point.y()));
  return std::clamp(result, 0, std::max(0, length()));
}

QRectF DocumentTextSelection::positionToRectangle(int offset) const {
  QQuickItem *t = target();
  if (!t)
    return {};
  QRectF result;
  QMetaObject::invokeMethod(t, "positionToRectangle", Qt::DirectConnection, qReturnArg(result), offset);
  return result;
}

// Has a side effect: the target's cursor moves and the word becomes its visible selection, while
// the stored range stays as it was. A later setSelection() that changes the range, or is forced,
// brings the two together again.
std::pair<int, int> DocumentTextSelection::wordBoundsAt(int offset) {
  QQuickItem *t = target();
  if (!t)
    return {0, 0};
  t->setProperty("cursorPosition", offset);
  QMetaObject::invokeMethod(t, "selectWord", Qt::DirectConnection);
  return {t->property("selectionStart").toInt(), t->property("selectionEnd").toInt()};
}

QString DocumentTextSelection::linkAt(QPointF point) const {
  QQuickItem *t = target();
  if (!t)
    return {};
  QString result;
  QMetaObject::invokeMethod(t, "linkAt", Qt::DirectConnection, qReturnArg(result), double(point.x()),
                            double(point.y()));
  return result;
}

void DocumentTextSelection::applySelection(int start, int end) {
  QQuickItem *t = target();
  if (!t)
    return;
  // Compares with what the target shows, not with the stored range, as the target can lose its
  // selection by itself.
  if (t->property("selectionStart").toInt() == start && t->property("selectionEnd").toInt() == end)
    return;
  QMetaObject::invokeMethod(t, "select", Qt::DirectConnection, start, end);
}

void DocumentTextSelection::attachTarget() {
  QQuickItem *t = target();
  if (!t)
    return;
  // Saved once per target; a second attach would otherwise save the values set below as if they
  // were the target's own.
  if (m_attachedTarget != t) {
    m_attachedTarget = t;
    m_savedMouseButtons = t->acceptedMouseButtons();
    m_savedActiveFocusOnTab = t->activeFocusOnTab();
  }
  // Presses fall through to the Flickable, where the controller takes them; Tab skips blocks.
  t->setAcceptedMouseButtons(Qt::NoButton);
  t->setActiveFocusOnTab(false);
  relayNotify(t, "length", this, "lengthChanged()");
  relayNotify(t, "selectedText", this, "selectedTextChanged()");
  // A replaced text (a streamed answer growing) drops the TextEdit's own selection.
  relayNotify(t, "text", this, "restoreTextSelection()");
  // Both values are read from the target, so a new target may have changed them without any signal
  // of its own.
  emit lengthChanged();
  emit selectedTextChanged();
}

void DocumentTextSelection::detachTarget() {
  if (m_attachedTarget) {
    m_attachedTarget->setAcceptedMouseButtons(m_savedMouseButtons);
    m_attachedTarget->setActiveFocusOnTab(m_savedActiveFocusOnTab);
  }
  m_attachedTarget = nullptr;
}

void DocumentTextSelection::restoreTextSelection() {
  if (m_attachedTarget && m_document && m_document->model())
    m_document->restoreSelection();
}
