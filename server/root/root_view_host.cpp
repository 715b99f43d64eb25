#include "server/root/root_view_host.h"

#include "server/config/config_manager.h"
#include "server/config/keyboard_shortcut.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_search_model.h"
#include "server/views/action_panel_view.h"
#include "server/views/list_view_host.h"
#include "server/views/navigation_controller.h"

#include <QJSEngine>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <string>

namespace {

// Modifiers that say nothing about which key was meant.
constexpr Qt::KeyboardModifiers kIgnoredModifiers = Qt::KeypadModifier | Qt::GroupSwitchModifier;
constexpr int kNavigationUp = 1; // Keyboard::matchNavigationScheme's "up"

// ASCII letters only, as the alias is compared byte for byte.
std::string asciiLower(std::string text) {
  std::ranges::transform(text, text.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return text;
}

// The finest unit a Qt date-time format shows, in seconds: 1 with seconds (or milliseconds), 60
// with minutes, 0 with neither. Quoted text is literal and shows no unit.
qint64 finestShownUnit(const QString &format) {
  bool quoted = false;
  qint64 unit = 0;
  for (const QChar c : format) {
    if (c == u'\'')
      quoted = !quoted;
    else if (quoted)
      continue;
    else if (c == u's' || c == u'z')
      return 1;
    else if (c == u'm')
      unit = 60;
  }
  return unit;
}

} // namespace

RootViewHost::RootViewHost(Clock clock, QObject *parent)
    : ViewHostBase(parent), m_clock(std::move(clock)), m_clockTimer(new QTimer(this)) {
  m_clockTimer->setSingleShot(true);
  // A coarse timer may fire early, and the title would show the old time for another interval.
  m_clockTimer->setTimerType(Qt::PreciseTimer);
  if (!m_clock)
    m_clock = [] { return QDateTime::currentDateTime(); };
}

RootViewHost::~RootViewHost() = default;

QString RootViewHost::initialSearchPlaceholderText() const { return tr("Search for anything..."); }

void RootViewHost::initialize() {
  if (m_model)
    return;
  ApplicationContext *application = context();
  m_model = new RootSearchModel(application, this, this);
  QJSEngine::setObjectOwnership(m_model, QJSEngine::CppOwnership); // handed to QML as "cmdModel"
  if (ServiceRegistry *services = application ? application->services : nullptr) {
    m_manager = services->rootItemManager();
    m_config = services->config();
  }
  // The model itself hands the selected row's panel to this view and clears it with the selection.
  updateClock();
  if (m_config)
    connect(m_config, &config::Manager::configChanged, this, &RootViewHost::updateClock);
  connect(m_clockTimer, &QTimer::timeout, this, &RootViewHost::updateClock);
  // Every show of the root with an empty search starts at its first row, at the top, whatever
  // was selected or scrolled to before the window closed.
  if (NavigationController *nav = application ? application->navigation : nullptr)
    connect(nav, &NavigationController::windowVisiblityChanged, this, [this, nav](bool visible) {
      if (visible && nav->currentView() == this && searchText().isEmpty())
        m_model->restartSelection();
    });
}

void RootViewHost::textChanged(const QString &text) {
  if (!m_applyingHistory)
    m_walkingHistory = false;
  if (m_model)
    m_model->setFilter(text);
}

void RootViewHost::actionExecuting(AbstractAction *action) {
  if (!m_manager)
    return;
  // Whatever the row and the action, and before the action can change the text or the selection.
  m_manager->searchHistory().record(searchText().toStdString());
  // Only a use ranks the item higher: setting its alias or making it a favourite is no launch.
  if (action && !action->usesItem)
    return;
  if (const std::shared_ptr<RootItem> item = m_model ? m_model->selectedRootItem() : nullptr)
    m_manager->registerVisit(item->uniqueId());
}

bool RootViewHost::inputFilter(QKeyEvent *event) {
  if (!event || event->type() != QEvent::KeyPress || !m_model)
    return false;
  if (ListViewHost::filterQuickAccess(event, m_model))
    return true;
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~kIgnoredModifiers;
  if (event->key() == Qt::Key_Space && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier))
    return handleAliasSpace();
  if (!isHistoryKey(*event))
    return false;
  const bool wraps = m_config && m_config->value().wrap_navigation;
  if (wraps || m_model->selectedIndex() != m_model->nextSelectableIndex(-1, 1))
    return false; // the key moves in the list
  return stepHistory();
}

bool RootViewHost::isHistoryKey(const QKeyEvent &event) const {
  if (event.key() == Qt::Key_Up)
    return true;
  const QString scheme = m_config ? QString::fromStdString(m_config->value().keybinding) : QString();
  return Keyboard::matchNavigationScheme(event.key(), event.modifiers(), scheme) == kNavigationUp;
}

bool RootViewHost::stepHistory() {
  if (!m_manager)
    return true;
  if (!m_walkingHistory) {
    m_walkingHistory = true;
    m_historyIndex = 0;
  } else {
    ++m_historyIndex;
  }
  const SearchHistory &history = m_manager->searchHistory();
  const std::string current = searchText().toStdString();
  std::optional<SearchHistory::Entry> entry = history.entryAt(m_historyIndex);
  while (entry && entry->q == current)
    entry = history.entryAt(++m_historyIndex);
  if (entry) {
    m_applyingHistory = true;
    setSearchText(QString::fromStdString(entry->q));
    m_applyingHistory = false;
  }
  // Also at the end of the history: the key does nothing else.
  return true;
}

bool RootViewHost::handleAliasSpace() {
  const std::shared_ptr<RootItem> item = m_model->selectedRootItem();
  if (!item || !m_manager)
    return false;
  const RootItemMetadata metadata = m_manager->itemMetadata(item->uniqueId());
  // Both sides lowered: an alias saved with capitals still matches what the user types.
  if (!metadata.alias || metadata.alias->empty() ||
      asciiLower(*metadata.alias) != asciiLower(searchText().toStdString()))
    return false;
  NavigationController *nav = navigation();
  if (nav && nav->hasCompletion()) {
    const ArgumentValues values = nav->completionValues();
    if (std::ranges::any_of(values, [](const auto &value) { return !value.second.isEmpty(); }))
      return false;
    nav->requestCompleterFocus();
    return true;
  }
  if (!item->opensView())
    return false;
  m_model->activateSelected();
  return true;
}

void RootViewHost::updateClock() {
  const config::ClockConfig clock = m_config ? m_config->value().launcher_window.clock : config::ClockConfig{};
  if (!clock.enabled) {
    setNavigationTitle(QString());
    m_clockTimer->stop();
    return;
  }
  const QDateTime now = m_clock();
  const QLocale locale = QLocale::system();
  setNavigationTitle(clock.format ? locale.toString(now, QString::fromStdString(*clock.format))
                                  : locale.toString(now.time(), QLocale::ShortFormat));
  const QString format =
      clock.format ? QString::fromStdString(*clock.format) : locale.timeFormat(QLocale::ShortFormat);
  // The next boundary of the interval counted from the epoch (on the minute for 60), to the
  // millisecond so that the title never lags behind it. A title that shows seconds (a format of
  // the user's, or a locale whose short time has them) is refreshed each second whatever the
  // interval says, minutes at least each minute: a clock never shows a stale time.
  qint64 seconds = std::max<std::uint32_t>(clock.interval, 1);
  if (const qint64 unit = finestShownUnit(format); unit > 0)
    seconds = std::min(seconds, unit);
  const qint64 period = seconds * 1000;
  const qint64 elapsed = (now.toMSecsSinceEpoch() % period + period) % period;
  m_clockTimer->start(int(period - elapsed));
}

QUrl RootViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("RootSearchList")); }

SectionListModel *RootViewHost::listModel() const { return m_model; }

QVariantMap RootViewHost::qmlProperties() const {
  return {{QStringLiteral("cmdModel"), QVariant::fromValue(static_cast<QObject *>(m_model))}};
}

void RootViewHost::reactivated() {
  if (m_model)
    m_model->reapplySelection();
}
