/*
 * Builds WriteFailure values and reads them back in two ways: as words for the person
 * (failureReason) and as a line for the log (describeFailure, failureLogText). The step picks the
 * wording, and code and detail fill it in. retryable and wantsRoom look at the same value to tell
 * whether another try makes sense and whether space is what was lacking.
 */
#include "server/core/write_failure.h"

#include <cerrno>
#include <format>
#include <utility>

namespace fs = std::filesystem;

namespace core {

namespace {

class WriterCategory : public std::error_category {
public:
  const char *name() const noexcept override { return "writer"; }
  // What the person reads.
  std::string message(int code) const override {
    switch (static_cast<WriterRefusal>(code)) {
    case WriterRefusal::Refused:
      return "Not written";
    case WriterRefusal::TooLarge:
      return "File too large";
    case WriterRefusal::Invalid:
      return "Invalid data";
    }
    return "Not written";
  }
};

// The code's name as the log writes it, in the words of the JSON reader's errors.
const char *refusalWord(const std::error_code &code) {
  // A code of another category gives an empty word, and describeFailure then falls back to the
  // detail alone.
  if (code.category() != writerCategory())
    return "";
  switch (static_cast<WriterRefusal>(code.value())) {
  case WriterRefusal::TooLarge:
    return "file_too_large";
  case WriterRefusal::Invalid:
    return "invalid_data";
  case WriterRefusal::Refused:
    break;
  }
  return "";
}

// Changes a lower-case ASCII letter only, so a text starting with a multi-byte UTF-8 character
// stays intact.
std::string capitalised(std::string text) {
  if (!text.empty() && text.front() >= 'a' && text.front() <= 'z')
    text.front() = char(text.front() - 'a' + 'A');
  return text;
}

// Ignores ASCII case: "Disk full" and "disk full" count as the same words.
bool sameWords(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

const char *stepWord(WriteFailure::Step step) {
  switch (step) {
  case WriteFailure::Step::Open:
    return "open";
  case WriteFailure::Step::Write:
    return "write";
  case WriteFailure::Step::Flush:
    return "flush";
  case WriteFailure::Step::Close:
    return "close";
  case WriteFailure::Step::Rename:
    return "rename";
  default:
    return "";
  }
}

} // namespace

// Error categories compare by address, so every code must point to this one instance.
const std::error_category &writerCategory() {
  static const WriterCategory category;
  return category;
}

std::error_code make_error_code(WriterRefusal refusal) { return {static_cast<int>(refusal), writerCategory()}; }

// The error is an errno value; the generic category is what lets wantsRoom match it against
// EDQUOT.
WriteFailure systemFailure(WriteFailure::Step step, fs::path path, int error) {
  return WriteFailure{.step = step, .path = std::move(path), .code = std::error_code(error, std::generic_category()),
                      .detail = {}};
}

WriteFailure madeNoText(std::string words) { return madeNoText(WriterRefusal::Refused, std::move(words)); }

// The refusal becomes an error code through make_error_code. No path is set, as this step is
// described without one.
WriteFailure madeNoText(WriterRefusal refusal, std::string detail) {
  return WriteFailure{.step = WriteFailure::Step::Make, .path = {}, .code = refusal, .detail = std::move(detail)};
}

// A TooLarge refusal with the detail "12 MB" reads "File too large (12 MB)", while an Invalid one
// with a detail shows just that detail, and without one "Invalid data".
std::string failureReason(const WriteFailure &failure) {
  std::string words;
  switch (failure.step) {
  case WriteFailure::Step::NotRegular:
    words = "not a regular file";
    break;
  case WriteFailure::Step::Make:
    // A size says what it is only with its code; the other refusals' own words say it all.
    if (failure.code == WriterRefusal::TooLarge && !failure.detail.empty())
      words = std::format("{} ({})", failure.code.message(), failure.detail);
    else if (!failure.detail.empty() || !failure.code || failure.code == WriterRefusal::Refused)
      words = failure.detail;
    else
      words = failure.code.message();
    break;
  case WriteFailure::Step::OpenStore:
    // The checks' own words say more than the code they stand on ("owned by another user").
    words = !failure.detail.empty() ? failure.detail
            : failure.code           ? failure.code.message()
                                     : std::string("cannot be opened");
    break;
  default:
    // Here the code's message wins over the detail, the reverse of OpenStore above.
    words = failure.code ? failure.code.message() : !failure.detail.empty() ? failure.detail : std::string("unknown error");
  }
  // Trimming comes before the empty test, so a detail of blanks alone also ends as "Unknown
  // error".
  while (!words.empty() && (words.back() == ' ' || words.back() == '\n'))
    words.pop_back();
  return words.empty() ? std::string("Unknown error") : capitalised(std::move(words));
}

std::string describeFailure(const WriteFailure &failure) {
  switch (failure.step) {
  case WriteFailure::Step::NotRegular:
    return failure.path.string() + ": not a regular file";
  case WriteFailure::Step::Make:
    if (const std::string_view word = refusalWord(failure.code); !word.empty())
      return failure.detail.empty() ? std::string(word) : std::format("{} {}", word, failure.detail);
    return failure.detail;
  case WriteFailure::Step::KeepAside:
    return std::format("could not keep the unreadable file as {}: {}", failure.path.string(), failure.code.message());
  case WriteFailure::Step::OpenStore:
    return std::format("{}: {}", failure.path.string(),
                       !failure.detail.empty() ? failure.detail : failure.code.message());
  default: {
    // A zero code means no error, so its message would not explain the failure; the detail takes
    // its place.
    if (!failure.code && !failure.detail.empty())
      return std::format("{} {}: {}", stepWord(failure.step), failure.path.string(), failure.detail);
    std::string line = std::format("{} {}: {}", stepWord(failure.step), failure.path.string(), failure.code.message());
    // SQLite's message of the statement, when it says more than its code.
    if (!failure.detail.empty() && !sameWords(failure.detail, failure.code.message()))
      line += std::format(" ({})", failure.detail);
    return line;
  }
  }
}

std::string failureLogText(const WriteFailure &failure) {
  if (failure.step == WriteFailure::Step::Make)
    return describeFailure(failure);
  return "file_open_failure " + describeFailure(failure);
}

bool retryable(const WriteFailure &failure) {
  if (failure.step == WriteFailure::Step::Make)
    return false;
  // A store's category judges its own codes. A zero code skips it and, like codes of all other
  // categories, counts as retryable.
  if (const auto *store = dynamic_cast<const StoreErrorCategory *>(&failure.code.category()); store && failure.code)
    return store->retryable(failure.code.value());
  return true;
}

bool wantsRoom(const WriteFailure &failure) {
  if (!failure.code)
    return false;
  // Comparing with std::errc goes by equivalence, so a code of another category matches too if
  // that category maps it to this condition.
  if (failure.code == std::errc::no_space_on_device)
    return true;
#ifdef EDQUOT
  // std::errc has no value for an exceeded disk quota, and not every platform defines the macro.
  if (failure.code == std::error_code(EDQUOT, std::generic_category()))
    return true;
#endif
  return false;
}

} // namespace core
