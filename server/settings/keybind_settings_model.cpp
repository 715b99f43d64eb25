/*
 * Turns the keybind manager's table into list rows, and turns key presses recorded on those rows
 * back into bindings. setFilter() copies each keybind's texts and shortcut tokens into m_rows, so
 * data() and the selected getters read that copy and not the manager. Row numbers are positions in
 * the current m_rows and may name another keybind after the next filter. validateShortcut() only
 * reports; setShortcut() and clearShortcut() both end in bind(), which changes the manager and the
 * copied row together.
 */
#include "server/settings/keybind_settings_model.h"

#include "server/search/fuzzy_matcher.h"
#include "server/core/service_registry.h"
#include "server/hotkeys/shortcut_conflict.h"

#include <algorithm>

namespace {

// An invalid shortcut gives an empty list, so an unbound keybind shows no tokens.
QVariantList tokensOf(const Keyboard::Shortcut &shortcut) {
  return shortcut.valid ? shortcut.tokens() : QVariantList();
}

Keyboard::Shortcut recorded(int key, int modifiers) {
  return Keyboard::Shortcut(key, Qt::KeyboardModifiers::fromInt(modifiers), true);
}

} // namespace

KeybindSettingsModel::KeybindSettingsModel(const ServiceRegistry *services, QObject *parent)
    : QAbstractListModel(parent), m_services(services) {
  // The empty filter fills the list with the whole table and selects its first row.
  setFilter(QString());
}

int KeybindSettingsModel::rowCount(const QModelIndex &) const { return int(m_rows.size()); }

QVariant KeybindSettingsModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || !isRow(index.row()))
    return {};
  const Row &row = m_rows[std::size_t(index.row())];
  switch (role) {
  case NameRole:
    return row.name;
  case IconRole:
    return QVariant::fromValue(row.icon);
  case DescriptionRole:
    return row.description;
  case ShortcutTokensRole:
    return row.shortcutTokens;
  case KeybindIdRole:
    return int(row.keybind);
  default:
    return {};
  }
}

QHash<int, QByteArray> KeybindSettingsModel::roleNames() const {
  return {{NameRole, "name"},
          {IconRole, "icon"},
          {DescriptionRole, "description"},
          {ShortcutTokensRole, "shortcutTokens"},
          {KeybindIdRole, "keybindId"}};
}

QString KeybindSettingsModel::selectedName() const {
  return hasSelection() ? m_rows[std::size_t(m_selected)].name : QString();
}

QString KeybindSettingsModel::selectedDescription() const {
  return hasSelection() ? m_rows[std::size_t(m_selected)].description : QString();
}

BuiltinIcons::BuiltinIcon KeybindSettingsModel::selectedIcon() const {
  return hasSelection() ? m_rows[std::size_t(m_selected)].icon : BuiltinIcon::QuestionMarkCircle;
}

bool KeybindSettingsModel::hasSelection() const { return isRow(m_selected); }

void KeybindSettingsModel::setFilter(const QString &text) {
  beginResetModel();
  m_rows.clear();
  fzf::Matcher &matcher = fzf::Matcher::threadInstance();
  const std::string filter = text.toStdString();
  const fzf::Query query(filter, matcher);
  // Runs parallel to m_rows: both get one entry per kept keybind, so scores[i] belongs to
  // m_rows[i] until the rows are reordered.
  std::vector<int> scores;
  const KeybindManager *manager = KeybindManager::instance();
  for (const auto &[keybind, infoRef] : KeybindManager::allKeybinds()) {
    const KeybindInfo &info = infoRef.get();
    int score = 0;
    if (!text.isEmpty()) {
      // Blanks alone give no words, and so no row.
      if (!query.hasWords())
        continue;
      const std::string title = info.title.toStdString();
      const std::string description = info.description.toStdString();
      const fuzzy::Match match = matcher.matchWeighted({{title, 1.0}, {description, 0.5}}, query);
      if (match.coverage < fuzzy::kMinCoverage)
        continue;
      score = match.score;
    }
    m_rows.push_back({keybind, info.title, info.icon, info.description, tokensOf(manager->shortcutFor(keybind))});
    scores.push_back(score);
  }
  if (!text.isEmpty()) {
    std::vector<std::size_t> order(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
      order[i] = i;
    // Sorts positions instead of rows, since moving the rows themselves would part them from their
    // scores. Scores 40, 70, 40 give the order 1, 0, 2: equal scores keep table order because the
    // sort is stable.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (const std::size_t i : order)
      sorted.push_back(std::move(m_rows[i]));
    m_rows = std::move(sorted);
  }
  endResetModel();

  m_selected = -1;
  if (!m_rows.empty()) {
    // Signalled even when row 0 was selected before, because another keybind may now stand there.
    m_selected = 0;
    emit selectedChanged();
  }
}

void KeybindSettingsModel::select(int row) {
  if (row == m_selected)
    return;
  m_selected = row;
  emit selectedChanged();
}

void KeybindSettingsModel::moveUp() {
  if (m_selected <= 0)
    return;
  --m_selected;
  emit selectedChanged();
}

void KeybindSettingsModel::moveDown() {
  // The size becomes an int before 1 is taken off, so an empty list compares -1 with -1 and stops.
  // With three rows and no selection, -1 is below 2 and the step lands on row 0.
  if (m_selected >= int(m_rows.size()) - 1)
    return;
  ++m_selected;
  emit selectedChanged();
}

QString KeybindSettingsModel::validateShortcut(int row, int key, int modifiers) const {
  // The row's own keybind is left out of the check, so recording the shortcut it already has is no
  // conflict.
  const QString excluded = isRow(row) ? KeybindManager::keybindId(m_rows[std::size_t(row)].keybind) : QString();
  return checkShortcutConflict(recorded(key, modifiers), excluded, m_services ? m_services->globalShortcuts() : nullptr);
}

void KeybindSettingsModel::setShortcut(int row, int key, int modifiers) { bind(row, recorded(key, modifiers)); }

void KeybindSettingsModel::clearShortcut(int row) { bind(row, Keyboard::Shortcut()); }

QVariantList KeybindSettingsModel::shortcutDisplayTokens(int key, int modifiers) const {
  return recorded(key, modifiers).tokens();
}

void KeybindSettingsModel::bind(int row, const Keyboard::Shortcut &shortcut) {
  if (!isRow(row))
    return;
  Row &target = m_rows[std::size_t(row)];
  KeybindManager::instance()->setShortcut(target.keybind, shortcut);
  // The row is a copy, so it must be updated here for the view to show the new shortcut; one
  // dataChanged instead of a reset keeps filter, order and selection.
  target.shortcutTokens = tokensOf(shortcut);
  const QModelIndex changed = index(row);
  emit dataChanged(changed, changed, {ShortcutTokensRole});
}
