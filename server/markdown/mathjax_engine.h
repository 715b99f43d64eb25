// The math thread: MathJax (TeX input, SVG output, the lite DOM adaptor; the script bundled by
// tools/mathjax) running in a QJSEngine on one thread of its own, started on first use and
// stopped at exit. Callers on any other thread hand it a formula and wait for the SVG; formulas
// are laid out one at a time, in order of arrival.
//
// A script engine that cannot load logs "math: ..." once; every request then fails at once.
#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

namespace math {

class MathJaxEngine {
public:
  // The process's one engine, which the renderer uses.
  static MathJaxEngine &instance();
  // Another engine with a thread of its own (benchmarks time its start).
  MathJaxEngine();

  // The SVG of a TeX formula, in MathJax's own geometry: its viewBox is in 1/1000 em with the
  // baseline at y 0 and paints in "currentColor". An error text for TeX that does not parse.
  // Never call it on the math thread itself (MathJax does not call back into C++).
  std::expected<QByteArray, QString> texToSvg(const QString &tex, bool display);

  // Starts the thread and loads the script, if that has not happened; true when it loaded.
  bool warmUp();

  ~MathJaxEngine();
  MathJaxEngine(const MathJaxEngine &) = delete;
  MathJaxEngine &operator=(const MathJaxEngine &) = delete;

private:
  struct Private;
  Private *d;
};

} // namespace math
