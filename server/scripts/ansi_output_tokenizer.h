// Cuts a script's output into the runs that the output view turns into rich text: plain text and
// web links, each run carrying the colours of the SGR sequence (ESC "[" parameters "m") right
// before it. Escape sequences never reach the text; a sequence that does not end in "m" is
// dropped up to and including the next "m", whose parameters it then feeds.
//
//   "a \e[31mred\e[0m https://x.org." -> "a ", "red" (red), "" (reset), "https://x.org" (link), "."
//
// Colours are resolved against the theme current when the sequence is read. GUI thread only.
#pragma once

#include "server/themes/theme_file.h"

#include <QColor>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

struct AnsiStyle {
  bool underline = false; // no parameter sets it yet; the view can show it
  bool reset = false;
  bool italic = false; // no parameter sets it yet; the view can show it
  std::optional<QColor> foreground;
  std::optional<QColor> background;

  // 30-37 and 90-97 (shown as 30-37) set the foreground, 40-47 the background, 0 sets reset;
  // later parameters of a kind win, the rest (bold, 38/48 forms, 100-107) are ignored.
  static AnsiStyle fromSgrParameters(const std::vector<std::uint8_t> &parameters);
};

struct AnsiToken {
  QString text;
  bool isUrl = false;
  std::optional<AnsiStyle> style; // set when an SGR sequence ended right before the text
};

// The colour of a foreground code 30-37: black, then the theme's red, green, yellow, blue,
// magenta and cyan accents and its default text colour for 37 (and for any other code).
ColorLike ansiColor(int code);

class AnsiOutputTokenizer {
public:
  // The tokenizer only refers to the text; the caller keeps it alive.
  explicit AnsiOutputTokenizer(QStringView text) : m_text(text) {}

  // The next run, or nothing once the text is used up. A token may be empty: the text before a
  // link that starts the output, or a style followed at once by another sequence.
  std::optional<AnsiToken> next();

private:
  enum class State : std::uint8_t { Text, Escape, Parameters, Link };

  QStringView m_text;
  qsizetype m_position = 0;
  State m_state = State::Text;
};
