// The engine's named functions: one process-wide table of built-ins that the evaluator looks a
// call's name up in, the context each built-in is called with, and the argument checks and the
// result constructor they share so that every function words its failures the same way.
//
// The table is built once, on first use, and only read afterwards, so evaluations on any thread
// share it without locking. A built-in keeps no state besides the constants it was made with.
#pragma once

#include "server/calculator/engine/values.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallix::detail {

// One call: the name as written (lookup is exact, so it is the registered name) and the
// evaluated arguments, alive only during the call.
struct FunctionCtx {
  std::string_view name{};
  std::span<const Computed> args{};
};

using BuiltinFn = std::function<Computed(const FunctionCtx &)>;

class FunctionDatabase {
public:
  struct Entry {
    std::string_view name{}; // program text, never freed
    BuiltinFn fn{};
  };

  // No duplicate check: the first entry of a name wins at lookup.
  void add(std::string_view name, BuiltinFn fn, bool isConversion = false);
  // Exact and case-sensitive; null when no entry has the name.
  const BuiltinFn *find(std::string_view name) const;
  // The names that may also stand after "to", "in" or "->".
  const std::vector<std::string> &conversionFunctions() const { return m_conversionFunctions; }
  const std::vector<Entry> &entries() const { return m_entries; }

private:
  std::vector<Entry> m_entries;
  std::vector<std::string> m_conversionFunctions;
};

FunctionDatabase makeBuiltin();
// The shared table, built by the first caller.
const FunctionDatabase &builtins();

// Argument checks. Each throws the user-visible message, which starts with the name; a check
// that builds on another runs that one first. Indexes count from 0, messages from 1.
void expectArgCount(const FunctionCtx &ctx, std::size_t n);
void expectArgCountBetween(const FunctionCtx &ctx, std::size_t min, std::size_t max);
void expectArgCountAtLeast(const FunctionCtx &ctx, std::size_t n);
const Number &numberArg(const FunctionCtx &ctx, std::size_t i);
const Number &plainNumberArg(const FunctionCtx &ctx, std::size_t i);
const Number &integerArg(const FunctionCtx &ctx, std::size_t i);
std::int64_t int64Arg(const FunctionCtx &ctx, std::size_t i);
std::vector<std::reference_wrapper<const Number>> numberArgs(const FunctionCtx &ctx);

// A Number x in the form of `like` (its radix; unless dropUnit also its unit and percent flag).
// NaN is "{name}: result is undefined"; infinities are values.
Computed resultLike(const FunctionCtx &ctx, double x, const Number &like, bool dropUnit);

// "1,234.5", "0xff", "4 m": grouped with a fixed "." whatever the engine locale; a percentage
// shows its fraction.
std::string describeNumber(const Number &number);

} // namespace tallix::detail
