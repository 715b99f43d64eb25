// The grid model of an extension view that renders a grid. Each render's GridModel becomes the
// sections of the launcher's section grid model: the payload's sections with their own columns,
// aspect ratio and inset, and loose items before, between and after them gathered into untitled
// sections without layout values of their own. On top of the base model this adds the grid's
// layout values (a render without "columns" or with a ratio of 0 or less keeps the previous one;
// fit and inset are set by every render), the extension's local fuzzy filter, the selected cell
// kept across renders, the empty view, cell action panels and the selection callback.
//
// The selection is kept by position (section, item), as the extension's grid keeps it. When a
// render puts another item at the kept position, the extension is told the new item's id, so
// that what it believes is selected matches the cell and panel on screen.
//
// Ownership: the view host owns the model; the model owns its sections and replaces them on every
// render. A section's grid actions point into the model's kept GridModel and stay valid until the
// next render.
//
// GUI thread only.
#pragma once

#include "server/extensions/render/render_models.h"
#include "server/extensions/views/extension_actions.h"
#include "server/extensions/views/extension_section.h"
#include "server/views/grid_source.h"
#include "server/views/section_grid_model.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The inset of a cell's image as a fraction of the cell: small 0.1, medium 0.15, large 0.25,
// anything else 0.
double gridInsetFraction(render::GridInset inset);

// The colour a cell shows for a colour content: a literal as #AARRGGBB, a colour text unchanged, a
// theme role as the current theme's colour in #AARRGGBB, a light/dark pair the text of the current
// theme's variant.
QString gridCellColorText(const ColorLike &color);

// One section of an extension's grid, with its own copies of the items and its own layout values.
class ExtensionGridSection : public extension_views::ExtensionSection<GridSource, render::GridItemViewModel> {
public:
  // `defaultActions`: the grid's own panel, for items without one; it belongs to the model.
  ExtensionGridSection(std::string title, std::vector<render::GridItemViewModel> items, std::optional<int> columns,
                       std::optional<double> aspectRatio, std::optional<render::GridInset> inset, bool filtering,
                       HandlerSender notify, const std::optional<render::ActionPannelModel> *defaultActions);

  std::optional<int> columns() const override { return m_columns; }
  std::optional<double> aspectRatio() const override { return m_aspectRatio; }
  std::optional<double> inset() const override;
  QString cellTitle(int item) const override;
  QString cellSubtitle(int item) const override;
  QString cellTooltip(int item) const override;
  std::optional<ImageURL> cellIcon(int item) const override;
  std::optional<QString> cellColor(int item) const override;

private:
  std::optional<int> m_columns;
  std::optional<double> m_aspectRatio;
  std::optional<render::GridInset> m_inset;
};

class ExtensionGridModel : public SectionGridModel {
  Q_OBJECT
  // How a cell's image fills it: 0 contain, 1 fill (cropped), 2 stretch.
  Q_PROPERTY(int fit READ fit NOTIFY fitChanged)

public:
  explicit ExtensionGridModel(HandlerSender notify, QObject *parent = nullptr);
  ~ExtensionGridModel() override;

  // Applies a rendered grid. resetSelection selects the first cell afterwards; otherwise the
  // selected (section, item) position is kept while it exists. The items of a grid handed over
  // are moved into the sections; of one lent, copied.
  void setExtensionData(render::GridModel &&model, bool resetSelection);
  void setExtensionData(const render::GridModel &model, bool resetSelection);
  // The user's search text. While the extension filters locally it resets the grid and selects
  // the first matching cell; kept either way, so that the next render is filtered by it too.
  void setFilter(const QString &text);

  int fit() const { return m_fit; }
  // The empty view's title when there is an empty view, also an empty one; otherwise "No results".
  QString emptyTitle() const override;
  QString emptyDescription() const override;
  ImageURL emptyIcon() const override;

  const std::vector<std::unique_ptr<ExtensionGridSection>> &sections() const { return m_sections; }

signals:
  void fitChanged();

protected:
  // The empty view's actions, else the grid's; the base handler only when neither gives a panel.
  void onSelectionCleared() override;

private:
  void rebuildFromSections(std::vector<render::GridEntry> &&entries, bool resetSelection);
  void addSection(std::string title, std::vector<render::GridItemViewModel> items, std::optional<int> columns,
                  std::optional<double> aspectRatio, std::optional<render::GridInset> inset);
  void handleItemSelected(const render::GridItemViewModel *item);

  HandlerSender m_notify;
  std::vector<std::unique_ptr<ExtensionGridSection>> m_sections;
  render::GridModel m_model; // the last render, without its items (the sections hold those)
  int m_fit = 0;
  QString m_filterText;
  // The id of the item last selected, so a kept cell that now holds another item is told.
  std::optional<std::string> m_selectedId;
};
