// One section of a launcher grid: a titled group of cells that the section grid model lays out in
// rows. A section may give its own column count, cell aspect ratio and inset; it answers for its
// cells by index and answers an index outside 0 to count() - 1 with the empty value, builds a
// cell's action panel on demand, and is told about the selection and the search text. When its
// content changes by itself it calls notifyChanged() and the model that lists it reloads.
//
// Sections are owned by their view host or grid model subclass, never by the model that lists
// them. The model hands a section its application context, owning view and change callback when
// it is added, and takes the callback back when its sections are cleared.
//
// GUI thread only.
#pragma once

#include "server/images/image_url.h"
#include "server/views/item_source.h"

#include <QString>

#include <functional>
#include <optional>

class GridSource : public ItemSource {
public:
  using ChangeCallback = std::function<void()>;

  // title() is shown as it is, one line of it; onItemSelected() runs every time the model selects a cell, also
  // when it already was selected.

  // The section's own layout; none takes the model's. A column count is at least 1.
  virtual std::optional<int> columns() const { return std::nullopt; }
  virtual std::optional<double> aspectRatio() const { return std::nullopt; } // width / height
  virtual std::optional<double> inset() const { return std::nullopt; }       // a fraction of the cell

  virtual QString cellTitle(int item) const {
    static_cast<void>(item);
    return {};
  }
  virtual QString cellSubtitle(int item) const {
    static_cast<void>(item);
    return {};
  }
  virtual QString cellTooltip(int item) const {
    static_cast<void>(item);
    return {};
  }
  virtual std::optional<ImageURL> cellIcon(int item) const {
    static_cast<void>(item);
    return std::nullopt;
  }
  // A colour name the cell shows instead of an image.
  virtual std::optional<QString> cellColor(int item) const {
    static_cast<void>(item);
    return std::nullopt;
  }

protected:
  // Makes the model that lists the section, if any, reload.
  void notifyChanged() const {
    if (m_onChanged)
      m_onChanged();
  }

private:
  friend class SectionGridModel;

  ChangeCallback m_onChanged;
};
