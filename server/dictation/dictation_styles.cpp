/*
 * Lookups scan the stored list in order and hand out pointers into it, so a result is good only
 * until the next change. A change copies the whole root, edits the live one and passes the copy to
 * commit, which either saves and emits changed or puts the copy back.
 */
#include "server/dictation/dictation_styles.h"

#include <QUuid>

#include <algorithm>

DictationStyles::DictationStyles(std::filesystem::path path, QObject *parent)
    : QObject(parent), m_file(std::move(path), QT_TRANSLATE_NOOP("StateFile", "dictation styles")) {}

const DictationStyles::Style *DictationStyles::find(std::string_view id) const {
  const auto found = std::ranges::find(styles(), id, &Style::id);
  return found == styles().end() ? nullptr : &*found;
}

const DictationStyles::Style *DictationStyles::findByName(std::string_view name) const {
  const auto found = std::ranges::find(styles(), name, &Style::name);
  return found == styles().end() ? nullptr : &*found;
}

// When two styles list the same application, the one added earlier wins.
const DictationStyles::Style *DictationStyles::findByApp(std::string_view appId) const {
  const auto found = std::ranges::find_if(styles(), [appId](const Style &style) {
    return std::ranges::find(style.apps, appId) != style.apps.end();
  });
  return found == styles().end() ? nullptr : &*found;
}

// With A as default and B listing "editor", "editor" gives B, while "browser" or no id gives A.
const DictationStyles::Style *DictationStyles::styleFor(std::optional<std::string_view> appId) const {
  if (appId) {
    if (const Style *claimed = findByApp(*appId))
      return claimed;
  }
  // A default read from the file may name no style; it then chooses none.
  return defaultStyle() ? find(*defaultStyle()) : nullptr;
}

bool DictationStyles::isDefault(std::string_view id) const { return defaultStyle() && *defaultStyle() == id; }

std::string DictationStyles::add(Style style) {
  style.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  // Copied out first, since the style is moved into the list below.
  std::string id = style.id;
  Root before = m_file.value;
  m_file.value.styles.push_back(std::move(style));
  if (!commit(std::move(before)))
    return {};
  return id;
}

bool DictationStyles::update(Style style) {
  const auto found = std::ranges::find(styles(), style.id, &Style::id);
  if (found == styles().end())
    return false;
  // styles() is const, so the position is carried over as an index to reach the element that can
  // be changed.
  const auto index = std::size_t(found - styles().begin());
  Root before = m_file.value;
  m_file.value.styles[index] = std::move(style);
  return commit(std::move(before));
}

bool DictationStyles::remove(std::string_view id) {
  if (!find(id))
    return false;
  // The id may be a stored style's own, which the erase below moves.
  const std::string removed(id);
  Root before = m_file.value;
  std::erase_if(m_file.value.styles, [&removed](const Style &style) { return style.id == removed; });
  // Cleared before the commit, so that the removal and the lost default are saved or undone
  // together. An unset default equals no id.
  if (m_file.value.defaultStyle == removed)
    m_file.value.defaultStyle.reset();
  return commit(std::move(before));
}

bool DictationStyles::setDefaultStyle(std::optional<std::string_view> id) {
  if (id && !find(*id))
    return false;
  Root before = m_file.value;
  // The new string is built before the assignment, so an id that views the stored default stays
  // readable.
  m_file.value.defaultStyle = id ? std::optional<std::string>(std::string(*id)) : std::nullopt;
  return commit(std::move(before));
}

bool DictationStyles::commit(Root before) {
  if (!m_file.save()) {
    // This replaces the list's elements, so style pointers taken earlier are invalid after a
    // failed change too.
    m_file.value = std::move(before);
    return false;
  }
  emit changed();
  return true;
}
