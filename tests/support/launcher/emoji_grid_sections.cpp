/*
 * Turns the groups of the emoji catalogue into grid sections, one per group, each keeping its own
 * group value and answering the grid's questions from it by item index.
 */
#include "tests/support/launcher/emoji_grid_sections.h"

#include "server/emoji/emoji.h"
#include "server/views/action_panel_state.h"

#include <algorithm>

namespace testsupport {

namespace {

// The size is passed along because a string_view need not end in a zero byte.
QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

class EmojiGroupSection : public GridSource {
public:
  explicit EmojiGroupSection(const emoji::EmojiGroupInfo &group) : m_group(group) {}

  QString title() const override { return text(m_group.name); }
  int count() const override { return int(m_group.entries.size()); }
  std::optional<int> columns() const override { return 8; }
  std::optional<double> aspectRatio() const override { return 1.0; }
  // Taken off on each side: 1 - 2 * 0.15 leaves 0.70 of the cell for the emoji.
  std::optional<double> inset() const override { return 0.15; }
  QString cellTooltip(int item) const override { return valid(item) ? text(m_group.entries[std::size_t(item)].name) : QString(); }
  std::optional<ImageURL> cellIcon(int item) const override {
    if (!valid(item))
      return std::nullopt;
    return ImageURL::emoji(text(m_group.entries[std::size_t(item)].emoji));
  }
  std::unique_ptr<ActionPanelState> actionPanel(int) override { return nullptr; }

private:
  // Checked before an index is cast to size_t, where -1 would become a huge number; in an empty
  // group no index passes.
  bool valid(int item) const { return item >= 0 && item < count(); }

  emoji::EmojiGroupInfo m_group;
};

} // namespace

std::vector<std::unique_ptr<GridSource>> emojiGridSections(int groups) {
  const auto all = emoji::emojiGroups();
  // With 9 groups in the catalogue, 3 gives 3, 20 gives 9, -1 gives 9 and 0 gives no sections.
  const std::size_t wanted = groups < 0 ? all.size() : std::min(all.size(), std::size_t(groups));
  std::vector<std::unique_ptr<GridSource>> sections;
  for (std::size_t i = 0; i < wanted; ++i)
    sections.push_back(std::make_unique<EmojiGroupSection>(all[i]));
  return sections;
}

} // namespace testsupport
