// One section of a launcher list: a titled group of items that the section list model flattens
// into rows. A section answers for its items by index (0 to count() - 1, after its own filtering),
// builds the action panel of an item on demand and is told about the selection and the search
// text. It never holds rows or model indexes; when its title, count or items change it calls
// notifyChanged() and the model that lists it reads it again.
//
// Sections are owned by their view host, never by the model. The model hands a section its
// application context, owning view and change callback when it is added, and takes the callback
// back when its sections are cleared. A section that goes while still listed (its host's members
// die before the model, a child of the host, and a page may still show that model) makes the model
// forget every section, so that nothing reads it once it is gone.
//
// GUI thread only.
#pragma once

#include "server/config/keyboard_shortcut.h"
#include "server/images/image_url.h"
#include "server/views/item_source.h"
#include "server/views/list_item_accessory.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class SectionListModel;

class SectionSource : public ItemSource {
public:
  // keepSelection: the model keeps the selected item (by id) and rebuilds its rows in place.
  using ChangeCallback = std::function<void(bool keepSelection)>;

  SectionSource() = default;
  ~SectionSource() override;

  // title() may hold "{count}", which the header shows as count().

  // Identifies the item across rebuilds, so that a refresh keeps it selected.
  virtual QString itemId(int item) const { return itemTitle(item); }
  virtual QString itemTitle(int item) const = 0;
  virtual QString itemSubtitle(int item) const {
    static_cast<void>(item);
    return {};
  }
  virtual std::optional<ImageURL> itemIcon(int item) const = 0;
  virtual std::vector<ListItemAccessory> itemAccessories(int item) const {
    static_cast<void>(item);
    return {};
  }
  // The default is no shortcut (no key, not valid), which shows no tokens.
  virtual Keyboard::Shortcut itemShortcut(int item) const {
    static_cast<void>(item);
    return {};
  }
  // Roles a section adds take numbers above 266.
  virtual QVariant data(int item, int role) const {
    static_cast<void>(item);
    static_cast<void>(role);
    return {};
  }
  virtual QHash<int, QByteArray> roleNames() const { return {}; }
  // The value of an added role for rows that give none (headers, other sections' items).
  virtual QHash<int, QVariant> defaultRoleValues() const { return {}; }
  // onItemSelected(): the model selected this item, and its id differs from the previous
  // selection's.

protected:
  // Tells the model that lists the section, if any, that the section changed.
  void notifyChanged(bool keepSelection = false) const {
    if (m_onChanged)
      m_onChanged(keepSelection);
  }

private:
  friend class SectionListModel;

  ChangeCallback m_onChanged;
  SectionListModel *m_listedBy = nullptr;
};
