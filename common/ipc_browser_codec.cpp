// The codec of the server's requests to the browser link with their results (lenient), made from
// their list: every record of detail::BrowserRequestRecords gets its reader and writer here. The
// link's own announcements are methods of the clients' list, read and written with the others.
#include "common/ipc_codec_glaze.h"

#include <array>

namespace ipc_gen {

namespace {

template <class T> glz::error_ctx readBrowserRequestRecordAs(void *record, std::string_view text) {
  return detail::readWith<detail::kLenient>(*static_cast<T *>(record), text);
}

template <class T> glz::error_ctx writeBrowserRequestRecordAs(const void *record, std::string &out) {
  return detail::writeCompact(*static_cast<const T *>(record), out);
}

template <class... T> struct BrowserRequestRecordTable {
  static constexpr std::array readers{&readBrowserRequestRecordAs<T>...};
  static constexpr std::array writers{&writeBrowserRequestRecordAs<T>...};
};
template <class... T> BrowserRequestRecordTable<T...> browserRequestTableOf(records::List<T...>);
using BrowserRequestRecordCodecs = decltype(browserRequestTableOf(detail::BrowserRequestRecords{}));

} // namespace

glz::error_ctx readBrowserRequestRecord(std::size_t index, void *record, std::string_view text) {
  return BrowserRequestRecordCodecs::readers[index](record, text);
}

glz::error_ctx writeBrowserRequestRecord(std::size_t index, const void *record, std::string &out) {
  return BrowserRequestRecordCodecs::writers[index](record, out);
}

} // namespace ipc_gen
