// The math thread: MathJax (TeX input, SVG output, the lite DOM adaptor; the script bundled by
// tools/mathjax) running in a QJSEngine on one thread of its own, started on first use and
// stopped at exit. Callers on any other thread hand it a formula and wait for the SVG; formulas
// are laid out one at a time, in order of arrival.
//
// A formula may hold the thread for a bounded time only: once its budget has passed, a watchdog
// answers it with an error (its TeX source is shown, as for TeX that does not parse), leaves its
// thread to finish it alone and hands the formulas behind it to a new math thread. A formula that
// ran out of time once is refused at once after.
//
// A script engine that cannot load logs "math: ..." once; every request then fails at once.
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <expected>
#include <functional>

namespace math {

class MathJaxEngine {
public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  struct Options {
    // The longest one formula may take on the math thread.
    std::chrono::milliseconds budget = std::chrono::seconds(3);
    // How often the watchdog compares the running formula's time with the budget.
    std::chrono::milliseconds checkInterval = std::chrono::milliseconds(50);
    // Gives "now" to the watchdog; the steady clock when empty.
    Clock clock;
  };
  // What a formula that ran out of time fails with.
  static QString tooLongError();

  // The process's one engine, which the renderer uses.
  static MathJaxEngine &instance();
  // Another engine with a thread of its own (benchmarks time its start; tests drive its clock).
  MathJaxEngine();
  explicit MathJaxEngine(Options options);

  // The SVG of a TeX formula, in MathJax's own geometry: its viewBox is in 1/1000 em with the
  // baseline at y 0 and paints in "currentColor". An error text for TeX that does not parse and
  // for a formula that ran out of time.
  // Never call it on the math thread itself (MathJax does not call back into C++).
  std::expected<QByteArray, QString> texToSvg(const QString &tex, bool display);

  // Starts the thread and loads the script, if that has not happened; true when it loaded.
  bool warmUp();

  // Whether a formula is being laid out now.
  bool isLayingOut() const;
  // The watchdog's check, at once: answers the running formula when its budget has passed.
  void checkBudget();

  ~MathJaxEngine();
  MathJaxEngine(const MathJaxEngine &) = delete;
  MathJaxEngine &operator=(const MathJaxEngine &) = delete;

private:
  struct Private;
  Private *d;
};

} // namespace math
