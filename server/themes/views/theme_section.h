// A list section of themes for the theme browser: each row is a theme with its name, its
// description and its icon, and eight extra roles that carry a palette of the theme's own colours
// (resolved in that theme, its derived colours and parents included, never in the current one),
// so that every row previews itself whatever theme the launcher shows. The section filters its
// themes by name (weight 1.0) and description (weight 0.5) with the fuzzy sections' rules.
//
// Selecting a row calls the selection callback with its theme; clearing the selection calls
// nothing. The row's panel sets the theme (Return) and, for a theme file when a text editor is
// known, opens the file in it.
//
// GUI thread only.
#pragma once

#include "server/themes/theme_file.h"
#include "server/views/fuzzy_section.h"

#include <QCoreApplication>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class ThemeSection : public FuzzySection<std::shared_ptr<ThemeFile>> {
  Q_DECLARE_TR_FUNCTIONS(ThemeSection)

public:
  using ThemePtr = std::shared_ptr<ThemeFile>;
  using SelectedCallback = std::function<void(const ThemePtr &)>;

  // The palette roles, in swatch order.
  enum Role {
    PaletteColor0Role = 100,
    PaletteColor7Role = 107,
  };
  static constexpr std::array<ThemeColorRole, 8> kPaletteColors = {
      ThemeColorRole::AccentRed,     ThemeColorRole::AccentBlue,   ThemeColorRole::AccentCyan,
      ThemeColorRole::AccentGreen,   ThemeColorRole::AccentMagenta, ThemeColorRole::AccentOrange,
      ThemeColorRole::CoreForeground, ThemeColorRole::TextMuted,
  };

  // Replaces the title and the themes, filters them with the stored search text and has the list
  // model rebuild its rows.
  void setThemes(const QString &title, std::vector<ThemePtr> themes);
  // Replaces any earlier callback.
  void setOnSelected(SelectedCallback callback);

  using FuzzySection::title;
  QString title() const override { return m_title; }
  QString title(const ThemePtr &theme) const override { return theme->name(); }
  QString subtitle(const ThemePtr &theme) const override;
  ImageURL icon(const ThemePtr &theme) const override;
  QString id(const ThemePtr &theme) const override { return theme->id(); }
  std::unique_ptr<ActionPanelState> buildActionPanel(const ThemePtr &theme) override;
  fuzzy::Match match(const ThemePtr &theme, const fzf::Query &query, fzf::Matcher &matcher) const override;

  QVariant data(int item, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  QHash<int, QVariant> defaultRoleValues() const override;

private:
  QString m_title;
  // Scratch UTF-8 forms of the fields being matched, reused from theme to theme.
  mutable std::string m_nameBuffer;
  mutable std::string m_descriptionBuffer;
};
