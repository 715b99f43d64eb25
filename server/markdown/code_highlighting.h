// Code blocks of markdown as rich text: a <pre> fragment whose ranges the syntax-highlighting
// library formats are coloured spans. The colours come from the application theme, not from the
// library's themes: a table of 31 styles maps each of the library's text styles (indexed by
// KSyntaxHighlighting::Theme::TextStyle) to a theme colour and a weight or slant.
//
// Parses run on the GUI thread and on pool workers, so each thread looks definitions up in a
// repository of its own, made on its first code block and kept until the thread ends.
#pragma once

#include <KSyntaxHighlighting/AbstractHighlighter>

#include <QString>
#include <QStringView>

#include <array>

class ThemeFile;

namespace syntax {

struct SyntaxStyle {
  QString color; // QColor::name(); empty for no colour
  bool bold = false;
  bool italic = false;

  bool operator==(const SyntaxStyle &) const = default;
};

inline constexpr int kSyntaxStyleCount = 31;
using SyntaxStyles = std::array<SyntaxStyle, kSyntaxStyleCount>;

// The table for the theme's colours.
SyntaxStyles syntaxStyles(const ThemeFile &theme);

// The "highlightedHtml" of a code block: the code, highlighted when the language names a
// definition (by name, in any case, or as a file extension), else escaped, in a <pre> of the
// monospace family.
QString renderCodeBlock(const QString &code, const QString &language, const SyntaxStyles &styles, bool isDark,
                        const QString &monoFontFamily);
// Its two steps: the code as escaped text with spans, one line per line of code, lines joined
// by line feeds (a span never crosses a line); and that body in the <pre>.
QString highlightCode(const QString &code, const QString &language, const SyntaxStyles &styles, bool isDark);
QString codeBlockHtml(QStringView body, const QString &monoFontFamily);

// Writes each highlighted line as escaped text with a span per formatted range that has a
// colour, weight or slant in the style table; lines joined by line feeds.
class HtmlHighlighter : public KSyntaxHighlighting::AbstractHighlighter {
public:
  // Not owned; the table must outlive highlighting. Null: no spans.
  void setStyles(const SyntaxStyles *styles) { m_styles = styles; }
  QString highlight(QStringView text);

protected:
  void applyFormat(int offset, int length, const KSyntaxHighlighting::Format &format) override;

private:
  const SyntaxStyles *m_styles = nullptr;
  QStringView m_line;
  QString m_lineHtml;
  QString m_html;
  int m_lineOffset = 0;
};

// Appends `text` with exactly ", &, < and > escaped.
void appendEscaped(QString &out, QStringView text);

} // namespace syntax
