// The payload values that several node kinds share, read into their forms (payload_values.h):
// images and colours, the three enumerations, list item icons and grid contents, texts with
// colour, item texts, shortcuts, accessories, drag content, the controlled search text, the
// filtering option and form field values.
//
// A value with several JSON forms is told by its first byte; a form it does not have fails with
// "no_matching_variant_type", and reading its object form raises the nesting counter. Plain object
// values (colours, drag content, search text) do not raise it.
#include "server/extensions/render/payload_cursor.h"

#include "server/core/json_convert.h"
#include "server/core/text_utils.h"
#include "server/extensions/render/render_convert.h"

#include <cmath>
#include <utility>

namespace render::detail {

using glz::error_code;

namespace {

constexpr std::array<EnumName<GridFit>, 3> kGridFitNames{{
    {"contain", GridFit::Contain},
    {"fill", GridFit::Fill},
    {"stretch", GridFit::Stretch},
}};

constexpr std::array<EnumName<GridInset>, 4> kGridInsetNames{{
    {"zero", GridInset::Zero},
    {"small", GridInset::Small},
    {"medium", GridInset::Medium},
    {"large", GridInset::Large},
}};

// These names begin with a capital, unlike the grid names above, and the match is exact: "circle"
// fails with "unexpected_enum".
constexpr std::array<EnumName<ZephPainter::ImageMaskType>, 3> kMaskNames{{
    {"None", ZephPainter::ImageMaskType::None},
    {"Circle", ZephPainter::ImageMaskType::Circle},
    {"RoundedRectangle", ZephPainter::ImageMaskType::RoundedRectangle},
}};

constexpr auto kDynamicColorFields = std::array{
    field<DynamicColorSpec, &DynamicColorSpec::light>("light"),
    field<DynamicColorSpec, &DynamicColorSpec::dark>("dark"),
    field<DynamicColorSpec, &DynamicColorSpec::adjustContrast>("adjustContrast"),
};

constexpr auto kColorFields = std::array{
    field<ColorSpec, &ColorSpec::raw>("raw"),
    field<ColorSpec, &ColorSpec::dynamic>("dynamic"),
};

constexpr auto kThemedSourceFields = std::array{
    field<ThemedImageSource, &ThemedImageSource::light>("light"),
    field<ThemedImageSource, &ThemedImageSource::dark>("dark"),
};

// Each key fills its own optional member, so the read neither demands nor prefers a form: `{}`
// leaves all four empty, and "raw" beside "light" fills both.
constexpr auto kImageSourceFields = std::array{
    field<ImageSourceObject, &ImageSourceObject::raw>("raw"),
    field<ImageSourceObject, &ImageSourceObject::themed>("themed"),
    field<ImageSourceObject, &ImageSourceObject::light>("light"),
    field<ImageSourceObject, &ImageSourceObject::dark>("dark"),
};

// The five keys every image object shares. The members belong to ImageObject, but each entry is
// typed for `Image`, so that the derived icon and grid forms can join these entries to their own
// in one table with concatFields.
template <class Image>
constexpr auto imageObjectFields() {
  return std::array{
      field<Image, &ImageObject::source>("source"),
      field<Image, &ImageObject::fallback>("fallback"),
      field<Image, &ImageObject::tintColor>("tintColor"),
      field<Image, &ImageObject::mask>("mask"),
      field<Image, &ImageObject::fileIcon>("fileIcon"),
  };
}

constexpr auto kImageObjectFields = imageObjectFields<ImageObject>();

// "tooltip" is not declared: a list item icon's tooltip is skipped.
constexpr auto kListItemIconFields = concatFields(
    imageObjectFields<ListItemIconObject>(),
    std::array{field<ListItemIconObject, &ListItemIconObject::value>("value")});

constexpr auto kGridContentFields = concatFields(imageObjectFields<GridContentObject>(), std::array{
    field<GridContentObject, &GridContentObject::value>("value"),
    field<GridContentObject, &GridContentObject::color>("color"),
    field<GridContentObject, &GridContentObject::tooltip>("tooltip"),
});

constexpr auto kLabelTextFields = std::array{
    field<LabelTextObject, &LabelTextObject::value>("value"),
    field<LabelTextObject, &LabelTextObject::color>("color"),
};

// "color" is not declared, so `{"value":"Mail","color":{...}}` keeps "Mail" and skips the colour.
constexpr auto kItemTextFields = std::array{field<ItemText, &ItemText::value>("value")};

constexpr auto kShortcutKeyFields = std::array{
    field<ShortcutKeyForm, &ShortcutKeyForm::key>("key"),
    field<ShortcutKeyForm, &ShortcutKeyForm::modifiers>("modifiers"),
};

// "date" is read as a label text, so any text passes here; whether it is a time is only decided by
// toAccessoryModel, after the whole accessory has been read.
constexpr auto kAccessoryFields = std::array{
    field<AccessorySpec, &AccessorySpec::icon>("icon"),
    field<AccessorySpec, &AccessorySpec::tooltip>("tooltip"),
    field<AccessorySpec, &AccessorySpec::tag>("tag"),
    field<AccessorySpec, &AccessorySpec::text>("text"),
    field<AccessorySpec, &AccessorySpec::date>("date"),
};

constexpr auto kDragContentFields = std::array{
    field<DragContentSpec, &DragContentSpec::text>("text"),
    field<DragContentSpec, &DragContentSpec::html>("html"),
    Field<DragContentSpec>{"urls",
                           [](PayloadCursor &cursor, DragContentSpec &content) {
                             // Goes through its own reader instead of a plain list read, because
                             // the number of URLs is held to a bound.
                             return cursor.readDragUrls(content.urls);
                           }},
};

constexpr auto kControlledTextFields = std::array{
    field<ControlledText, &ControlledText::value>("value"),
    field<ControlledText, &ControlledText::eventCount>("eventCount"),
};

constexpr auto kFilteringObjectFields = std::array{
    field<FilteringObject, &FilteringObject::keepSectionOrder>("keepSectionOrder"),
};

// The count of a form field value: its whole part, of which the low 32 bits are kept.
std::int32_t lowWord(double count) {
  // 2^32, the number of values a 32-bit word can take. A count of 4294967298.7 is cut to
  // 4294967298 and leaves the remainder 2.
  constexpr double kWord = 4294967296.0;
  double low = std::fmod(std::trunc(count), kWord);
  // fmod keeps the sign of its first operand, and converting a negative double to an unsigned type
  // is undefined. Adding one word brings the remainder into 0 to 2^32 - 1: -5 becomes 4294967291,
  // which the casts below turn back into -5.
  if (low < 0)
    low += kWord;
  // The step through uint32 is needed because a remainder above 2147483647 does not fit int32 as a
  // double; as an unsigned value it wraps, so 3000000000 gives -1294967296.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(low));
}

} // namespace

// --- Enumerations ---

template <class Enum>
bool PayloadCursor::readEnum(std::span<const EnumName<Enum>> names, Enum &out) {
  // Only a view, used for the comparison below and not kept. The tables have three or four
  // entries, so a plain scan is enough.
  std::string_view text;
  if (!readRawString(text, error_code::unexpected_end))
    return false;
  for (const EnumName<Enum> &name : names) {
    if (name.name == text) {
      out = name.value;
      return true;
    }
  }
  // An unknown name fails the read rather than falling back to a default; `out` has not been
  // touched by then.
  return fail(error_code::unexpected_enum);
}

template <class Enum>
bool PayloadCursor::readOptionalEnum(std::span<const EnumName<Enum>> names, std::optional<Enum> &out) {
  if (peek() == 'n') {
    out.reset();
    return readNullWord();
  }
  // The optional is filled before the name is read, so after a failure it holds the enumerator of
  // value 0 (Contain for a GridFit). Callers must go by the returned bool, not by has_value().
  return readEnum(names, out.emplace());
}

// The enum is named explicitly here and in the overloads below: a std::array converts to the span
// parameter, but the template argument cannot be deduced through that conversion.
bool PayloadCursor::read(GridFit &out) { return readEnum<GridFit>(kGridFitNames, out); }
bool PayloadCursor::read(std::optional<GridFit> &out) { return readOptionalEnum<GridFit>(kGridFitNames, out); }
bool PayloadCursor::read(GridInset &out) { return readEnum<GridInset>(kGridInsetNames, out); }
bool PayloadCursor::read(std::optional<GridInset> &out) { return readOptionalEnum<GridInset>(kGridInsetNames, out); }
bool PayloadCursor::read(std::optional<ZephPainter::ImageMaskType> &out) {
  return readOptionalEnum<ZephPainter::ImageMaskType>(kMaskNames, out);
}

// The null rule for std::optional and BoxedOptional alike, which need only offer reset() and
// emplace(). The value is built in place and `readValue` fills it by reference, so nothing is
// moved afterwards; when it fails, a partly filled value stays in `out`.
template <class Optional, class F>
bool PayloadCursor::readNullable(Optional &out, F &&readValue) {
  if (peek() == 'n') {
    out.reset();
    return readNullWord();
  }
  return readValue(out.emplace());
}

// `Object` must be the variant's object alternative and `fields` its table. emplace drops whatever
// the variant held, so both forms start fresh. For an ImageSpec, `"a.png"` becomes the string,
// `{"source":"a.png"}` an ImageObject, and `7` is refused.
template <class Object, class Fields, class Variant>
bool PayloadCursor::readTextOrRecord(const Fields &fields, Variant &out) {
  switch (peek()) {
  case '"':
    return read(out.template emplace<std::string>());
  case '{':
    return readCountedRecord(fields, out.template emplace<Object>());
  default: // null included where the value is not optional
    return fail(error_code::no_matching_variant_type);
  }
}

// --- Images and colours ---

// A nullable value that a form holds is boxed; one read on its own to be converted at once is
// inline.

bool PayloadCursor::read(BoxedOptional<DynamicColorSpec> &out) {
  return readNullable(out, [&](DynamicColorSpec &value) { return readRecord(kDynamicColorFields, value); });
}

bool PayloadCursor::read(std::optional<ColorSpec> &out) {
  return readNullable(out, [&](ColorSpec &value) { return readRecord(kColorFields, value); });
}

bool PayloadCursor::read(BoxedOptional<ThemedImageSource> &out) {
  return readNullable(out, [&](ThemedImageSource &value) { return readRecord(kThemedSourceFields, value); });
}

bool PayloadCursor::read(std::optional<ImageSourceSpec> &out) {
  return readNullable(out, [&](ImageSourceSpec &value) { return readTextOrRecord<ImageSourceObject>(kImageSourceFields, value); });
}

// Takes the same forms as the inline overload above and differs only in the holder; a change to
// what a source accepts has to reach both.
bool PayloadCursor::read(BoxedOptional<ImageSourceSpec> &out) {
  return readNullable(out, [&](ImageSourceSpec &value) { return readTextOrRecord<ImageSourceObject>(kImageSourceFields, value); });
}

bool PayloadCursor::read(std::optional<ImageSpec> &out) {
  return readNullable(out, [&](ImageSpec &value) { return readTextOrRecord<ImageObject>(kImageObjectFields, value); });
}

bool PayloadCursor::read(BoxedOptional<ImageSpec> &out) {
  return readNullable(out, [&](ImageSpec &value) { return readTextOrRecord<ImageObject>(kImageObjectFields, value); });
}

// The icon's "value" is read as a plain ImageSpec, whose table has no "value" of its own. In
// `{"value":{"value":"a.png"}}` the inner key is therefore undeclared and skipped, so these forms
// cannot nest without end.
bool PayloadCursor::read(std::optional<ListItemIcon> &out) {
  return readNullable(out, [&](ListItemIcon &value) { return readTextOrRecord<ListItemIconObject>(kListItemIconFields, value); });
}

// "content" is not optional: null is refused.
bool PayloadCursor::read(GridContent &out) { return readTextOrRecord<GridContentObject>(kGridContentFields, out); }

// --- Texts ---

bool PayloadCursor::read(LabelText &out) { return readTextOrRecord<LabelTextObject>(kLabelTextFields, out); }

// Null empties this one, while the plain overload it hands other values to refuses null.
bool PayloadCursor::read(std::optional<LabelText> &out) {
  return readNullable(out, [&](LabelText &value) { return read(value); });
}

bool PayloadCursor::read(ItemText &out) {
  switch (peek()) {
  case '"':
    return read(out.value);
  case '{':
    // Clears any text `out` already held, so the object form starts from an empty value, as
    // emplace ensures for the variant forms.
    out = {};
    return readCountedRecord(kItemTextFields, out);
  default:
    return fail(error_code::no_matching_variant_type);
  }
}

// --- Shortcuts, accessories, drag content ---

bool PayloadCursor::read(std::optional<ShortcutSpec> &out) {
  return readNullable(out, [&](ShortcutSpec &value) { return readTextOrRecord<ShortcutKeyForm>(kShortcutKeyFields, value); });
}

// Reads every element, even those past the bound, so a malformed accessory fails the read wherever
// it stands. An accessory whose conversion fails is left out without failing the read.
bool PayloadCursor::read(std::vector<AccessoryModel> &out) {
  std::size_t given = 0;
  return gatherInto(out, [&] {
    return readElements([&] {
      AccessorySpec spec;
      if (!readRecord(kAccessoryFields, spec))
        return false;
      // Counts the accessories given, not those kept: with a bound of 2 and a bad date in the
      // first, the second is kept, the third is let go, and the row ends up with one.
      if (given++ >= m_limits.accessories)
        return true;
      std::expected<AccessoryModel, std::string> accessory = toAccessoryModel(std::move(spec));
      if (accessory)
        out.push_back(std::move(*accessory));
      else if (!std::exchange(m_reportedDate, true)) // one line per payload, not one per row
        qCWarning(lcRenderPayload).noquote()
            << "parseRenderPayload: an accessory's date is no ISO 8601 time; it is left out:"
            << QString::fromUtf8(core::utf8Prefix(accessory.error(), 64));
      return true;
    });
  });
}

// Unlike surplus accessories, a URL too many ends the whole read. The bound is tested before the
// text is read, so the refused URL is never decoded.
bool PayloadCursor::readDragUrls(std::vector<std::string> &out) {
  return readElementsInto(out, [&](std::string &url) {
    return (out.size() <= m_limits.dragUrls || refuse(Bound::DragUrls)) && read(url);
  });
}

bool PayloadCursor::read(std::optional<DragContentSpec> &out) {
  return readNullable(out, [&](DragContentSpec &value) { return readRecord(kDragContentFields, value); });
}

// --- Controlled values and options ---

bool PayloadCursor::read(std::optional<ControlledText> &out) {
  return readNullable(out, [&](ControlledText &value) { return readRecord(kControlledTextFields, value); });
}

// Spelled out because the plain form is a bool, not a text. The outer emplace fills the optional,
// the inner one picks the alternative.
bool PayloadCursor::read(std::optional<FilteringOption> &out) {
  switch (peek()) {
  case 'n':
    out.reset();
    return readNullWord();
  case 't':
  case 'f':
    return read(out.emplace().emplace<bool>());
  case '{':
    return readCountedRecord(kFilteringObjectFields, out.emplace().emplace<FilteringObject>());
  default:
    return fail(error_code::no_matching_variant_type);
  }
}

// The value is read whole first, since "eventCount" may follow "value" and its presence decides
// the form. Null has no branch of its own: `out` is then filled with a null value and the count
// -1, which differs from the empty optional of a missing key.
bool PayloadCursor::read(std::optional<FormFieldValue> &out) {
  glz::generic value;
  if (!readGeneric(value))
    return false;
  FormFieldValue &result = out.emplace();
  if (const auto *object = value.get_if<glz::generic::object_t>()) {
    const auto count = object->find("eventCount");
    // `{"value":"a","eventCount":3}` gives "a" and 3. With "eventCount" as the text "3", or absent
    // as in a `{"start","end"}` object, the whole object becomes the value and the count is -1.
    if (count != object->end() && count->second.is_number()) {
      result.eventCount = lowWord(count->second.get_number());
      const auto inner = object->find("value");
      result.value = inner != object->end() ? core::toQJsonValue(inner->second) : QJsonValue(QJsonValue::Null);
      return true;
    }
  }
  result.value = core::toQJsonValue(value);
  result.eventCount = -1;
  return true;
}

// Leaves `out` empty for anything but a well-formed object. Null and other non-objects are
// skipped, and the read goes on.
bool PayloadCursor::readQuicklink(QJsonObject &out) {
  out = QJsonObject();
  if (peek() != '{')
    return skipValue();
  // Position and depth are saved because a failed readGeneric can stop in the middle of the
  // object, some levels down.
  const char *start = m_pos;
  const std::uint32_t depth = m_depth;
  glz::generic object;
  if (readGeneric(object)) {
    out = core::toQJsonValue(object).toObject();
    return true;
  }
  // A bound passed inside the object still ends the payload's read, so this test has to come
  // before the error is cleared.
  if (m_error.bound)
    return false;
  // A faulty object is the action's loss, not the payload's: it is walked over as if unread.
  m_error = {};
  // Without this, levels entered before the fault could stay counted and bring later values to the
  // nesting limit too early.
  m_depth = depth;
  m_pos = start;
  // Can still fail: an object that cannot even be walked over leaves no place to resume from.
  return skipValue();
}

} // namespace render::detail
