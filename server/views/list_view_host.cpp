/*
 * Connects a section list model to its view: initialize() gives the model its context, after which
 * typed text, quick-access keys and reactivation are passed on to it. The detail variant exposes
 * the host itself to QML instead of the model, and tracks whether a search text is active to
 * decide which empty state shows.
 */
#include "server/views/list_view_host.h"

#include "server/config/keyboard_shortcut.h"
#include "server/core/application_context.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"

#include <QJSEngine>
#include <QKeyEvent>

ListViewHost::ListViewHost(QObject *parent) : ListViewHost(new SectionListModel, parent) {}

ListViewHost::ListViewHost(SectionListModel *model, QObject *parent) : ViewHostBase(parent), m_model(model) {
  m_model->setParent(this);
  QJSEngine::setObjectOwnership(m_model, QJSEngine::CppOwnership); // handed to QML as "cmdModel"
}

void ListViewHost::initialize() { attachModel(); }

void ListViewHost::attachModel() {
  if (m_attached)
    return;
  // Set before connecting, so a repeated call cannot connect the lambda twice and build the empty
  // panel twice per cleared selection.
  m_attached = true;
  m_model->setContext(context(), this);
  // The model already hands over the selected item's panel and clears the panel when the
  // selection goes; what is left is the host's own panel for an empty selection.
  connect(m_model, &SectionListModel::selectionCleared, this, [this] {
    NavigationController *nav = navigation();
    if (!nav)
      return;
    // Passing this host as the view directs the panel to its own stack entry, even when another
    // view is on top.
    if (std::unique_ptr<ActionPanelState> panel = emptyActionPanel())
      nav->setActions(std::move(panel), this);
  });
}

std::unique_ptr<ActionPanelState> ListViewHost::emptyActionPanel() { return nullptr; }

void ListViewHost::textChanged(const QString &text) { m_model->setFilter(text); }

bool ListViewHost::inputFilter(QKeyEvent *event) { return filterQuickAccess(event, listModel()); }

bool ListViewHost::filterQuickAccess(QKeyEvent *event, SectionListModel *model) {
  if (!event || event->type() != QEvent::KeyPress || event->isAutoRepeat())
    return false;
  // The keypad flag is masked out first, so Control with a keypad digit passes, while
  // Control+Shift with a digit does not.
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
    return false;
  const Keyboard::ShortcutCandidates candidates = Keyboard::Shortcut::fromKeyEvent(*event);
  for (int i = 0; i < candidates.count; ++i) {
    const int key = candidates.shortcuts[std::size_t(i)].key;
    if (key < Qt::Key_0 || key > Qt::Key_9)
      continue;
    // Slots count from zero: Key_1 gives 0, Key_9 gives 8, and Key_0 comes last as 9.
    const int slot = key == Qt::Key_0 ? 9 : key - Qt::Key_1;
    // The first candidate that is a digit decides; later candidates are not tried, even when no
    // row ran.
    return model && model->activateQuickAccess(slot);
  }
  return false;
}

QUrl ListViewHost::qmlComponentUrl() const { return m_model->qmlComponentUrl(); }

QVariantMap ListViewHost::qmlProperties() const {
  return {{QStringLiteral("cmdModel"), QVariant::fromValue(static_cast<QObject *>(m_model))}};
}

void ListViewHost::reactivated() { m_model->reapplySelection(); }

QUrl DetailListViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("DetailListView")); }

QVariantMap DetailListViewHost::qmlProperties() const {
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(const_cast<DetailListViewHost *>(this)))}};
}

void DetailListViewHost::textChanged(const QString &text) {
  ListViewHost::textChanged(text);
  // Spaces alone do not count as a filter. The signal goes out only when the state flips: typing
  // "a" emits it, going on to "ab" does not.
  if (const bool filtered = !text.trimmed().isEmpty(); filtered != m_filtered) {
    m_filtered = filtered;
    emit emptyStateChanged();
  }
}

const ImageURL &DetailListViewHost::emptyIcon() const {
  // Static because the function returns a reference, which a local icon would not outlive.
  static const ImageURL searched = ImageURL(BuiltinIcon::MagnifyingGlass).setFill(ThemeColorRole::CoreForeground);
  return m_filtered ? searched : m_emptyIcon;
}

void DetailListViewHost::setEmptyState(const QString &title, const QString &description, const ImageURL &icon) {
  m_emptyTitle = title;
  m_emptyDescription = description;
  m_emptyIcon = icon;
}
