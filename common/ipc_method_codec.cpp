// The codec of the "Ipc/" methods' and notifications' records, made from their lists: every record
// of detail::MethodRecords gets its reader and writer here.
#include "common/ipc_codec_glaze.h"

#include <array>
#include <cstdint>

namespace {
constexpr std::array<std::string_view, 2> kOutputFormatNames{"Data", "Index"};
}

template <> struct glz::meta<ipc_gen::DMenuOutputFormat> {
  using enum ipc_gen::DMenuOutputFormat;
  static constexpr auto value = enumerate("Data", Data, "Index", Index);
};

// A value outside the two names is written as a bare number, never as broken JSON.
template <> struct glz::to<glz::JSON, ipc_gen::DMenuOutputFormat> {
  template <auto Opts, class B> static void op(auto &&value, is_context auto &&ctx, B &&b, auto &ix) {
    const auto index = static_cast<std::uint8_t>(value);
    if (index < kOutputFormatNames.size())
      serialize<JSON>::op<Opts>(kOutputFormatNames[index], ctx, b, ix);
    else
      serialize<JSON>::op<Opts>(index, ctx, b, ix);
  }
};

namespace ipc_gen {

namespace {

template <class T> glz::error_ctx readMethodRecordAs(void *record, std::string_view text) {
  return detail::readWith<detail::kStrict>(*static_cast<T *>(record), text);
}

template <class T> glz::error_ctx writeMethodRecordAs(const void *record, std::string &out) {
  return detail::writeCompact(*static_cast<const T *>(record), out);
}

// One reader and one writer per method record, at the record's place in the list.
template <class... T> struct MethodRecordTable {
  static constexpr std::array readers{&readMethodRecordAs<T>...};
  static constexpr std::array writers{&writeMethodRecordAs<T>...};
};
template <class... T> MethodRecordTable<T...> methodRecordTableOf(records::List<T...>);
using MethodRecordCodecs = decltype(methodRecordTableOf(detail::MethodRecords{}));

} // namespace

glz::error_ctx readMethodRecord(std::size_t index, void *record, std::string_view text) {
  return MethodRecordCodecs::readers[index](record, text);
}

glz::error_ctx writeMethodRecord(std::size_t index, const void *record, std::string &out) {
  return MethodRecordCodecs::writers[index](record, out);
}

ORVANTA_IPC_STRICT_CODEC(bool)

} // namespace ipc_gen
