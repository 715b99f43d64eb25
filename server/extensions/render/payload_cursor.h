// Inside the render payload reader: the cursor over one payload text with its error slot and
// nesting counter, the lexical steps (keys, strings, literals, numbers, skipping), and one read()
// per kind of prop value. payload_cursor.cpp holds the lexical steps and free-form values,
// payload_values.cpp the values several node kinds share, payload_reader.cpp the node kinds, the
// positions they stand in and the models they are read into.
//
// Every read function returns false once an error is recorded and the caller returns at once: the
// first error ends the read. The cursor never looks at or beyond its end pointer; peek() gives
// kEnd there, which no byte equals.
#pragma once

#include "server/extensions/render/payload_values.h"
#include "server/extensions/render/payload_reader.h"

#include <QJsonObject>
#include <QLoggingCategory>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcRenderPayload)

namespace render::detail {

// Tagged nodes, object forms of values with several forms and the arrays and objects of free-form
// values nest at most this deep together.
inline constexpr std::uint32_t kMaxDepth = 256;

class PayloadCursor;

// One declared key of a record and how its value is read into the record.
template <class Record>
struct Field {
  std::string_view key;
  bool (*read)(PayloadCursor &, Record &);
};

// Two field lists as one: the props a record shares with others, then its own.
template <class T, std::size_t N, std::size_t M>
constexpr std::array<T, N + M> concatFields(const std::array<T, N> &first, const std::array<T, M> &second) {
  std::array<T, N + M> all{};
  for (std::size_t i = 0; i < N; ++i)
    all[i] = first[i];
  for (std::size_t i = 0; i < M; ++i)
    all[N + i] = second[i];
  return all;
}

template <class Enum>
struct EnumName {
  std::string_view name;
  Enum value;
};

class PayloadCursor {
public:
  static constexpr int kEnd = -1;

  PayloadCursor(const char *begin, const char *end, const RenderLimits &limits = {})
      : m_begin(begin), m_pos(begin), m_end(end), m_limits(limits) {}

  int peek() const { return m_pos < m_end ? static_cast<unsigned char>(*m_pos) : kEnd; }
  void advance() { ++m_pos; }
  const char *position() const { return m_pos; }
  void rewind(const char *position) { m_pos = position; }
  bool atEnd() const { return m_pos >= m_end; }

  // Records the first error at the current byte; always false.
  bool fail(glz::error_code code);
  // The same for a payload past a bound of one render.
  bool refuse(Bound bound);
  PayloadError error() const { return m_error; }
  // The bytes that skipped values were walked over, for ReadEffort.
  std::size_t walkedBytes() const { return m_walked; }

  // What the payload builds, counted against the bounds of one render as it is read: each node of
  // any position, tagged or not, and each form row. False, with the error recorded, past a bound.
  bool countNode() { return ++m_nodes <= m_limits.nodes || refuse(Bound::Nodes); }
  bool countFormRow() { return ++m_formRows <= m_limits.formRows || refuse(Bound::FormRows); }
  // Each tag of a tag list, against the bound of all of one render's.
  bool countTag() { return ++m_tags <= m_limits.renderTags || refuse(Bound::RenderTags); }
  const RenderLimits &limits() const { return m_limits; }

  // The object at `object` has "$t" as its first member, which ends at `afterTag`: the next
  // readMembers() of that object starts after it instead of reading it again. Only for a "$t"
  // that no record declares, so skipping it is what reading it would do.
  void markTagRead(const char *object, const char *afterTag) {
    m_taggedObject = object;
    m_afterTag = afterTag;
  }

  // The nesting counter: enter() fails with "exceeded_max_recursive_depth" at the limit.
  bool enter();
  void leave() { --m_depth; }
  std::uint32_t depth() const { return m_depth; }

  // --- Lexical steps ---

  // A key with its colon; `key` holds its bytes as they stand between the quotes.
  bool readKey(std::string_view &key);
  // Steps over the key and its colon when the member at the cursor has exactly this key.
  bool takeKey(std::string_view key) {
    const std::size_t size = key.size();
    if (static_cast<std::size_t>(m_end - m_pos) < size + 3 || m_pos[0] != '"' || m_pos[size + 1] != '"' ||
        m_pos[size + 2] != ':' || std::memcmp(m_pos + 1, key.data(), size) != 0)
      return false;
    m_pos += size + 3;
    return true;
  }
  // The bytes between the quotes of a string whose escapes are not decoded (tags, enumerations).
  // `unclosed` is the error when the text ends before the closing quote.
  bool readRawString(std::string_view &raw, glz::error_code unclosed);
  // Exactly "null", else "syntax_error".
  bool readNullWord();
  // Walks over one value without checking it, by counting braces or brackets outside strings.
  // A children array that an earlier walk learnt the end of is stepped over at once.
  bool skipValue();
  // The same, learning where each children array inside the value ends: for choosing a node's
  // kind, whose walk over its members' values is followed by the choice of each node below, inside
  // what was walked. Without what it learnt each of 256 levels would walk all below it again.
  bool skipValueLearning();

  // The members of the object at the cursor: member(key) reads each value after its colon.
  template <class F>
  bool readMembers(F &&member);
  // The same, with memberHere() reading each member from its key on.
  template <class F>
  bool readMemberList(F &&memberHere);
  // The elements of the array at the cursor, `notArray` when the value is no array.
  template <class F>
  bool readElements(F &&element);
  // The same into `out`, which ends up holding exactly the elements read (see gatherInto).
  template <class T, class F>
  bool readElementsInto(std::vector<T> &out, F &&element);
  // Runs `gather`, which appends to `out`, with `out` standing on a scratch list of this thread (one
  // per element type and nesting depth, kept with its storage for the next read); then `out` gets
  // exactly the elements appended, moved over in one allocation, instead of growing element by
  // element through fresh pages.
  template <class T, class F>
  bool gatherInto(std::vector<T> &out, F &&gather);
  // An object whose members are the declared keys of `fields`; others are skipped. `notObject`
  // is the error when the value is no object.
  // A field of a base record reads into a record derived from it.
  template <class Fields, class Record>
  bool readRecord(const Fields &fields, Record &record, glz::error_code notObject = glz::error_code::expected_brace);
  // The same while the nesting counter is raised: the object form of a value with several forms.
  template <class Fields, class Record>
  bool readCountedRecord(const Fields &fields, Record &record);

  // --- Prop values: one overload per type a prop is read into ---

  bool read(std::string &out);
  bool read(std::optional<std::string> &out);
  bool read(bool &out);
  bool read(std::optional<bool> &out);
  bool read(double &out);
  bool read(std::optional<double> &out);
  bool read(std::uint32_t &out);
  bool read(std::optional<std::int32_t> &out);
  bool read(GridFit &out);
  bool read(std::optional<GridFit> &out);
  bool read(GridInset &out);
  bool read(std::optional<GridInset> &out);
  bool read(std::optional<ZephPainter::ImageMaskType> &out);
  bool read(std::vector<std::string> &out);
  // An item's "keywords", within the bounds of one item's keywords and of all items' together.
  bool readKeywords(std::vector<std::string> &out);
  bool read(std::optional<ImageSourceSpec> &out);
  bool read(BoxedOptional<ImageSourceSpec> &out);
  bool read(BoxedOptional<ThemedImageSource> &out);
  bool read(std::optional<ImageSpec> &out);
  bool read(BoxedOptional<ImageSpec> &out);
  bool read(std::optional<ListItemIcon> &out);
  bool read(GridContent &out);
  bool read(std::optional<ColorSpec> &out);
  bool read(BoxedOptional<DynamicColorSpec> &out);
  bool read(LabelText &out);
  bool read(std::optional<LabelText> &out);
  bool read(ItemText &out);
  bool read(std::optional<ShortcutSpec> &out);
  bool read(BoxedOptional<std::string> &out);
  // Each accessory in its view-model form, as many as one item keeps; the others are read and let
  // go.
  bool read(std::vector<AccessoryModel> &out);
  bool read(std::optional<DragContentSpec> &out);
  // A drag content's "urls", within the bound of one item's.
  bool readDragUrls(std::vector<std::string> &out);
  bool read(std::optional<ControlledText> &out);
  bool read(std::optional<FilteringOption> &out);
  bool read(std::optional<FormFieldValue> &out);
  // "defaultValue": any JSON value; null leaves it absent.
  bool read(std::optional<glz::generic> &out);

  // Any JSON value, every array and object of it counted.
  bool readGeneric(glz::generic &out);
  // An action's "quicklink": an object, read as a free-form value is (its texts within their
  // bound, its arrays and objects counted). Any other value, and an object that does not read (a
  // fault a JSON parser would not take, nesting past the counter), gives none and is skipped: only
  // a text past its bound fails the payload.
  bool readQuicklink(QJsonObject &out);

private:
  template <class Enum>
  bool readEnum(std::span<const EnumName<Enum>> names, Enum &out);
  template <class Enum>
  bool readOptionalEnum(std::span<const EnumName<Enum>> names, std::optional<Enum> &out);
  // Null for none; anything else is read into a new value by `readValue`.
  template <class Optional, class F>
  bool readNullable(Optional &out, F &&readValue);
  // A value with two forms, a string or the (counted) record of `fields`, read into the
  // alternative of `out` that matches; any other value is "no_matching_variant_type".
  template <class Object, class Fields, class Variant>
  bool readTextOrRecord(const Fields &fields, Variant &out);
  // A JSON number token; `integer` refuses a fraction or an exponent.
  bool scanNumber(std::string_view &token, bool integer);
  bool readInteger(std::int64_t &out);
  bool skipString();
  bool readGenericContainer(glz::generic &out);
  // Whether the array opening at `at` is the value of a key "children" (as the reader compares
  // keys, plainly): the only arrays that hold nodes.
  bool opensChildren(const char *at) const;
  bool skipLearntChildren();
  bool walkValue();
  bool walkValueLearning();

  const char *m_begin;
  const char *m_pos;
  const char *m_end;
  std::uint32_t m_depth = 0;
  const char *m_taggedObject = nullptr;
  const char *m_afterTag = nullptr;
  RenderLimits m_limits;
  std::size_t m_nodes = 0;
  std::size_t m_formRows = 0;
  std::size_t m_keywords = 0;
  std::size_t m_tags = 0;
  std::size_t m_walked = 0;
  bool m_reportedDate = false;
  PayloadError m_error;
  // Where the children arrays that the walks of skipValueLearning() went through end, by the
  // offsets of their opening and closing brackets; made by the first such walk (the writer's
  // payloads, "$t" first, need none). At most one entry per "children" key of the text.
  std::unique_ptr<std::unordered_map<std::uint32_t, std::uint32_t>> m_childrenEnds;
};

// The member of a record, or of the model a reading record is beside (its `model`).
template <auto Member, class Record>
constexpr decltype(auto) memberOf(Record &record) {
  if constexpr (std::is_invocable_v<decltype(Member), Record &>)
    return std::invoke(Member, record);
  else
    return std::invoke(Member, record.model);
}

// A field read by the cursor's read() overload for the member's type.
template <class Record, auto Member>
constexpr Field<Record> field(std::string_view key) {
  return {key, [](PayloadCursor &cursor, Record &record) { return cursor.read(memberOf<Member>(record)); }};
}

template <class F>
bool PayloadCursor::readMembers(F &&member) {
  return readMemberList([&] {
    std::string_view key;
    return readKey(key) && member(key);
  });
}

template <class F>
bool PayloadCursor::readMemberList(F &&memberHere) {
  const char *opening = m_pos;
  advance(); // '{'
  // Its first member was its "$t", read when its kind was chosen: the members go on after it.
  bool afterTag = opening == m_taggedObject;
  if (afterTag) {
    m_pos = m_afterTag;
    m_taggedObject = nullptr;
  } else if (peek() == '}') {
    advance();
    return true;
  }
  for (;;) {
    if (!afterTag && !memberHere())
      return false;
    afterTag = false;
    const int next = peek();
    if (next == ',') {
      advance();
      continue;
    }
    if (next == '}') {
      advance();
      return true;
    }
    return fail(glz::error_code::expected_comma);
  }
}

template <class F>
bool PayloadCursor::readElements(F &&element) {
  if (peek() != '[')
    return fail(glz::error_code::expected_bracket);
  advance();
  if (peek() == ']') {
    advance();
    return true;
  }
  for (;;) {
    if (!element())
      return false;
    const int next = peek();
    if (next == ',') {
      advance();
      continue;
    }
    if (next == ']') {
      advance();
      return true;
    }
    return fail(glz::error_code::expected_bracket);
  }
}

template <class T, class F>
bool PayloadCursor::readElementsInto(std::vector<T> &out, F &&element) {
  return gatherInto(out, [&] { return readElements([&] { return element(out.emplace_back()); }); });
}

template <class T, class F>
bool PayloadCursor::gatherInto(std::vector<T> &out, F &&gather) {
  // Lists of one element type are gathered at different depths whenever one holds another. On
  // the heap, made by the first read on a thread: inline, its kilobytes would be static TLS of
  // every thread.
  thread_local const std::unique_ptr<std::array<std::vector<T>, kMaxDepth + 1>> scratch =
      std::make_unique<std::array<std::vector<T>, kMaxDepth + 1>>();
  std::vector<T> &kept = (*scratch)[m_depth];
  out.clear();
  out.swap(kept);
  const bool read = std::forward<F>(gather)();
  std::vector<T> gathered;
  if (read) {
    gathered.reserve(out.size());
    std::move(out.begin(), out.end(), std::back_inserter(gathered));
  }
  // The storage goes back to the scratch list, emptied; a fault keeps nothing of what was read.
  out.clear();
  out.swap(kept);
  out = std::move(gathered);
  return read;
}

template <class Fields, class Record>
bool PayloadCursor::readRecord(const Fields &fields, Record &record, glz::error_code notObject) {
  if (peek() != '{')
    return fail(notObject);
  // The writer sends a kind's keys in about the order of its table: each member is first looked
  // for in place, from the field after the last one found, without scanning its key.
  std::size_t next = 0;
  return readMemberList([&] {
    for (std::size_t tried = 0; tried < fields.size(); ++tried) {
      const std::size_t i = next + tried < fields.size() ? next + tried : next + tried - fields.size();
      if (takeKey(fields[i].key)) {
        next = i + 1;
        return fields[i].read(*this, record);
      }
    }
    // "$t" and every key the record does not declare; a declared key always stands as takeKey
    // takes it, since keys are compared as they stand between the quotes.
    std::string_view key;
    return readKey(key) && skipValue();
  });
}

template <class Fields, class Record>
bool PayloadCursor::readCountedRecord(const Fields &fields, Record &record) {
  if (!enter())
    return false;
  if (!readRecord(fields, record))
    return false;
  leave();
  return true;
}

} // namespace render::detail
