#include "server/views/action_panel_model.h"

#include "server/search/fuzzy_matcher.h"
#include "server/themes/theme_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/list_stepping.h"

#include <QPointer>

#include <algorithm>
#include <utility>

ActionPanelModel::ActionPanelModel(const ActionPanelState *state, QObject *parent) : QAbstractListModel(parent) {
  resetState(state);
  // Icons carry theme colours: the URLs are read again under the new theme.
  if (ThemeService *themes = ThemeService::installed())
    connect(themes, &ThemeService::themeChanged, this, [this] {
      if (!m_rows.empty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {IconSourceRole});
    });
}

void ActionPanelModel::frontmostAppChanged() {
  if (!m_rows.empty())
    emit dataChanged(index(0), index(int(m_rows.size()) - 1), {TitleRole, IconSourceRole});
  updateHasIcons();
}

int ActionPanelModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant ActionPanelModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
    return {};
  const Row &row = m_rows[index.row()];
  if (row.kind == Row::Divider)
    return role == ItemTypeRole ? QVariant(QStringLiteral("divider")) : QVariant();

  if (row.kind == Row::Header) {
    switch (role) {
    case ItemTypeRole:
      return QStringLiteral("section");
    case TitleRole:
      return m_sections[row.section].title;
    case IconSourceRole:
      return QString();
    case ShortcutTokensRole:
      return QVariantList();
    case IsSubmenuRole:
    case IsPrimaryRole:
    case IsDangerRole:
    case ShortcutKeptRole:
      return false;
    default:
      return {};
    }
  }

  const AbstractAction &action = *m_sections[row.section].actions[row.item];
  switch (role) {
  case ItemTypeRole:
    return QStringLiteral("action");
  case TitleRole:
    return action.title();
  case IconSourceRole: {
    const auto icon = action.icon();
    return icon ? icon->toString() : QString();
  }
  case ShortcutTokensRole: {
    const std::optional<Keyboard::Shortcut> shown = action.shownShortcut();
    return shown ? shown->tokens() : QVariantList();
  }
  case ShortcutKeptRole:
    return action.shownShortcutKept();
  case IsSubmenuRole:
    return action.isSubmenu();
  case IsPrimaryRole:
    return action.primary;
  case IsDangerRole:
    return action.style == AbstractAction::Style::Danger;
  default:
    return {};
  }
}

QHash<int, QByteArray> ActionPanelModel::roleNames() const {
  return {
      {ItemTypeRole, "itemType"},     {TitleRole, "title"},
      {IconSourceRole, "iconSource"}, {ShortcutTokensRole, "shortcutTokens"},
      {IsSubmenuRole, "isSubmenu"},   {IsPrimaryRole, "isPrimary"},
      {IsDangerRole, "isDanger"},     {ShortcutKeptRole, "shortcutKept"},
  };
}

ActionPanelModel::Content ActionPanelModel::load(const ActionPanelState *state) {
  Content content;
  if (!state)
    return content;
  content.title = state->title;
  for (const auto &section : state->sections()) {
    Section &copy = content.sections.emplace_back(Section{section->title(), section->actions()});
    content.actions.insert(content.actions.end(), copy.actions.begin(), copy.actions.end());
  }
  return content;
}

std::vector<int> ActionPanelModel::filterActions(const Section &section) const {
  std::vector<int> passing;
  if (m_filter.empty()) {
    for (int i = 0; i < int(section.actions.size()); ++i)
      passing.push_back(i);
    return passing;
  }

  fzf::Matcher &matcher = fzf::Matcher::threadInstance();
  const fzf::Query query(m_filter, matcher);
  if (!query.hasWords())
    return passing;
  std::vector<std::pair<int, std::int32_t>> scored; // index, percent of a perfect match
  for (int i = 0; i < int(section.actions.size()); ++i) {
    const QByteArray title = section.actions[i]->title().toUtf8();
    const fuzzy::Match match =
        matcher.matchWeighted({fzf::WeightedField{std::string_view(title.constData(), title.size()), 1.0}}, query);
    if (match.coverage >= fuzzy::kMinCoverage)
      scored.emplace_back(i, match.score);
  }
  std::ranges::stable_sort(scored, std::ranges::greater{}, &std::pair<int, std::int32_t>::second);
  for (const auto &[index, score] : scored)
    passing.push_back(index);
  return passing;
}

std::vector<ActionPanelModel::Row> ActionPanelModel::buildRows(const std::vector<Section> &sections) const {
  std::vector<Row> rows;
  for (int i = 0; i < int(sections.size()); ++i) {
    const std::vector<int> passing = filterActions(sections[i]);
    if (passing.empty())
      continue; // no header and no divider for a section that shows nothing
    if (!rows.empty())
      rows.push_back({Row::Divider, -1, -1});
    if (!sections[i].title.isEmpty())
      rows.push_back({Row::Header, i, -1});
    for (int item : passing)
      rows.push_back({Row::Action, i, item});
  }
  return rows;
}

void ActionPanelModel::replace(Content content, std::vector<Row> rows) {
  m_title = std::move(content.title);
  m_actions = std::move(content.actions);
  m_sections = std::move(content.sections);
  m_rows = std::move(rows);
}

void ActionPanelModel::updateHasIcons() {
  // As the icon role answers: a row shows an icon when its action has one.
  const bool has = std::ranges::any_of(m_actions, [](const std::shared_ptr<AbstractAction> &action) {
    return action->icon().has_value();
  });
  if (std::exchange(m_hasIcons, has) != has)
    emit hasIconsChanged();
}

void ActionPanelModel::resetState(const ActionPanelState *state) {
  beginResetModel();
  m_filter.clear();
  Content content = load(state);
  std::vector<Row> rows = buildRows(content.sections);
  replace(std::move(content), std::move(rows));
  endResetModel();
  updateHasIcons();
  emit titleChanged();
}

void ActionPanelModel::updateState(const ActionPanelState *state) {
  Content content = load(state);
  std::vector<Row> rows = buildRows(content.sections);
  const int oldCount = int(m_rows.size());
  const int newCount = int(rows.size());

  if (oldCount == 0 || newCount == 0) {
    beginResetModel();
    replace(std::move(content), std::move(rows));
    endResetModel();
  } else if (newCount > oldCount) {
    beginInsertRows({}, oldCount, newCount - 1);
    replace(std::move(content), std::move(rows));
    endInsertRows();
    emit dataChanged(index(0), index(oldCount - 1), {});
  } else if (newCount < oldCount) {
    beginRemoveRows({}, newCount, oldCount - 1);
    replace(std::move(content), std::move(rows));
    endRemoveRows();
    emit dataChanged(index(0), index(newCount - 1), {});
  } else {
    replace(std::move(content), std::move(rows));
    emit dataChanged(index(0), index(newCount - 1), {});
  }
  updateHasIcons();
  emit titleChanged();
}

void ActionPanelModel::setFilter(const QString &text) {
  std::string filter = text.toStdString();
  if (filter == m_filter)
    return;
  m_filter = std::move(filter);
  beginResetModel();
  m_rows = buildRows(m_sections);
  endResetModel();
  emit filterChanged(text);
}

AbstractAction *ActionPanelModel::actionAt(int row) const {
  if (row < 0 || row >= int(m_rows.size()) || m_rows[row].kind != Row::Action)
    return nullptr;
  return m_sections[m_rows[row].section].actions[m_rows[row].item].get();
}

void ActionPanelModel::activate(int index) {
  if (!actionAt(index))
    return;
  // A receiver may load another state or delete the model; the action outlives the call.
  const std::shared_ptr<AbstractAction> action = m_sections[m_rows[index].section].actions[m_rows[index].item];
  if (action->isSubmenu()) {
    if (auto *submenu = dynamic_cast<SubmenuAction *>(action.get()))
      emit submenuActivated(submenu);
    return;
  }
  const QPointer<ActionPanelModel> self(this);
  emit actionExecuted(action.get());
  if (self && action->closeWindowOnExecute && !action->keepsPanelOpen())
    emit closeRequested();
}

bool ActionPanelModel::activateShortcut(std::span<const Keyboard::Shortcut> candidates) {
  for (const Keyboard::Shortcut &candidate : candidates) {
    for (int row = 0; row < int(m_rows.size()); ++row) {
      const AbstractAction *action = actionAt(row);
      if (action && action->shortcuts.contains(candidate)) {
        activate(row);
        return true;
      }
    }
  }
  return false;
}

StepRow ActionPanelModel::stepRow(int row) const {
  const Row &r = m_rows[row];
  return StepRow{r.kind == Row::Action, r.kind == Row::Header, r.section};
}

int ActionPanelModel::nextSelectableIndex(int from, int direction) const {
  return stepping::nextSelectableIndex(
      int(m_rows.size()), [this](int row) { return stepRow(row); }, from, direction, navigationWraps());
}

int ActionPanelModel::nextSectionIndex(int from, int direction) const {
  return stepping::nextSectionIndex(
      int(m_rows.size()), [this](int row) { return stepRow(row); }, from, direction, navigationWraps());
}

int ActionPanelModel::scrollTargetIndex(int index, int direction) const {
  return stepping::scrollTargetIndex(
      int(m_rows.size()), [this](int row) { return stepRow(row); }, index, direction);
}
