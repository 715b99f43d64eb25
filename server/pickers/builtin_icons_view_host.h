// The browser of the built-in icon set: every catalogue icon by name, in catalogue order, filtered
// by what is typed; Return (or the "copy name" keybind) copies the selected icon's name, the name
// by which image references point at it.
//
// GUI thread only.
#pragma once

#include "server/images/builtin_icons.h"
#include "server/views/fuzzy_section.h"
#include "server/views/list_view_host.h"

#include <QCoreApplication>
#include <QString>

#include <string>

struct BuiltinIconEntry {
  BuiltinIcon icon;
  QString name;
};

class BuiltinIconsSection : public FuzzySection<BuiltinIconEntry> {
  Q_DECLARE_TR_FUNCTIONS(BuiltinIconsSection)

public:
  // "Icons ({count})".
  QString title() const override;
  QString title(const BuiltinIconEntry &entry) const override { return entry.name; }
  ImageURL icon(const BuiltinIconEntry &entry) const override { return ImageURL(entry.icon); }
  // "Copy Icon Name".
  std::unique_ptr<ActionPanelState> buildActionPanel(const BuiltinIconEntry &entry) override;
  fuzzy::Match match(const BuiltinIconEntry &entry, const fzf::Query &query, fzf::Matcher &matcher) const override;

private:
  mutable std::string m_nameBuffer;
};

class BuiltinIconsViewHost : public ListViewHost {
  Q_OBJECT

public:
  BuiltinIconsViewHost() = default;

  void initialize() override;
  // The catalogue is fixed for the life of the process: loaded once, here.
  void pushed() override;

  const BuiltinIconsSection &section() const { return m_section; }

private:
  BuiltinIconsSection m_section;
};
