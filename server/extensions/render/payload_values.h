// The forms a prop value may take in a render payload, as the extension wrote them: images and
// colours, texts with a colour, shortcuts, accessories, drag content, the controlled search text,
// the filtering option and form field values. The reader reads a value into its form and turns it
// into its view-model value at once (render_convert.h); nodes are read straight into the view
// models. Texts stay UTF-8; an optional is empty when its key was missing or null where null
// means absent.
//
// Members that are large and mostly left out are BoxedOptional: a form is made for every icon and
// accessory of a list, and made inline they would be kilobytes to set up and tear down each time.
#pragma once

#include "server/extensions/render/boxed_optional.h"
#include "server/images/image_mask.h"

#include <QJsonValue>

#include <glaze/json/generic_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace render {

// --- Images and colours ---

struct DynamicColorSpec {
  std::string light;
  std::string dark;
  bool adjustContrast = true;
};

// Always an object in the payload; a bare colour string is refused.
struct ColorSpec {
  std::optional<std::string> raw;
  BoxedOptional<DynamicColorSpec> dynamic;
};

struct ThemedImageSource {
  std::string light;
  std::string dark;
};

struct ImageSourceObject {
  std::optional<std::string> raw;
  BoxedOptional<ThemedImageSource> themed;
  std::optional<std::string> light;
  std::optional<std::string> dark;
};

// "source" and "fallback": a source text, or the object form.
using ImageSourceSpec = std::variant<std::string, ImageSourceObject>;

struct ImageObject {
  std::optional<ImageSourceSpec> source; // inline: nearly every image object has one
  BoxedOptional<ImageSourceSpec> fallback;
  std::optional<ColorSpec> tintColor; // inline: small, and most icons of a list carry one
  std::optional<ZephPainter::ImageMaskType> mask;
  std::optional<std::string> fileIcon;
};

// An image: a source text, or the object form.
using ImageSpec = std::variant<std::string, ImageObject>;

// A list item's "icon": an image, or an image object that may also carry "value".
struct ListItemIconObject : ImageObject {
  BoxedOptional<ImageSpec> value;
};
using ListItemIcon = std::variant<std::string, ListItemIconObject>;

// A grid item's "content": an image, or an image object that may also carry "value", a colour
// swatch and the cell's tooltip.
struct GridContentObject : ImageObject {
  BoxedOptional<ImageSpec> value;
  std::optional<ColorSpec> color;
  std::optional<std::string> tooltip;
};
using GridContent = std::variant<std::string, GridContentObject>;

enum class GridFit : std::uint8_t { Contain = 0, Fill = 1, Stretch = 2 };
enum class GridInset : std::uint8_t { Zero = 0, Small = 1, Medium = 2, Large = 3 };

// --- Values several kinds share ---

// A text, or an object with "value" and an optional "color".
struct LabelTextObject {
  std::string value;
  std::optional<ColorSpec> color;
};
using LabelText = std::variant<std::string, LabelTextObject>;

// A list item's "title" and "subtitle": a text, or an object whose "value" is the text. Only the
// text is kept.
struct ItemText {
  std::string value;
};

struct ShortcutKeyForm {
  std::string key;
  std::vector<std::string> modifiers;
};
// A common shortcut name or a shortcut text, or the key form.
using ShortcutSpec = std::variant<std::string, ShortcutKeyForm>;

// "date" is an ISO 8601 time, or an object whose "value" is one, with a colour.
struct AccessorySpec {
  BoxedOptional<ImageSpec> icon;
  std::optional<std::string> tooltip;
  std::optional<LabelText> tag;
  std::optional<LabelText> text;
  std::optional<LabelText> date;
};

struct DragContentSpec {
  std::optional<std::string> text;
  std::optional<std::string> html;
  std::vector<std::string> urls;
};

// The search text an extension imposes, with the host's change count it had last received.
struct ControlledText {
  std::string value;
  std::uint32_t eventCount = 0;
};

struct FilteringObject {
  bool keepSectionOrder = false;
};
using FilteringOption = std::variant<bool, FilteringObject>;

// A form field's "value": {"value", "eventCount"} when the object carries a numeric "eventCount",
// else the whole value with the count -1.
struct FormFieldValue {
  QJsonValue value;
  std::int32_t eventCount = -1;
};

} // namespace render
