#include "server/markdown/code_highlighting.h"

#include "server/themes/theme_file.h"

#include <KSyntaxHighlighting/Definition>
#include <KSyntaxHighlighting/Format>
#include <KSyntaxHighlighting/Repository>
#include <KSyntaxHighlighting/State>
#include <KSyntaxHighlighting/Theme>

#include <memory>

namespace syntax {

namespace {

using TextStyle = KSyntaxHighlighting::Theme::TextStyle;

struct StyleRole {
  TextStyle style;
  ThemeColorRole role;
  bool bold = false;
  bool italic = false;
};

// Normal and Others have no entry: their text is written without a span.
constexpr StyleRole kStyleRoles[] = {
    {TextStyle::Keyword, ThemeColorRole::AccentPurple, true},
    {TextStyle::Function, ThemeColorRole::AccentBlue},
    {TextStyle::Variable, ThemeColorRole::AccentRed},
    {TextStyle::ControlFlow, ThemeColorRole::AccentPurple, true},
    {TextStyle::Operator, ThemeColorRole::CoreForeground},
    {TextStyle::BuiltIn, ThemeColorRole::AccentCyan},
    {TextStyle::Extension, ThemeColorRole::AccentCyan},
    {TextStyle::Preprocessor, ThemeColorRole::AccentOrange},
    {TextStyle::Attribute, ThemeColorRole::AccentPurple},
    {TextStyle::Char, ThemeColorRole::AccentGreen},
    {TextStyle::SpecialChar, ThemeColorRole::AccentOrange},
    {TextStyle::String, ThemeColorRole::AccentGreen},
    {TextStyle::VerbatimString, ThemeColorRole::AccentGreen},
    {TextStyle::SpecialString, ThemeColorRole::AccentGreen},
    {TextStyle::Import, ThemeColorRole::AccentPurple},
    {TextStyle::DataType, ThemeColorRole::AccentCyan},
    {TextStyle::DecVal, ThemeColorRole::AccentOrange},
    {TextStyle::BaseN, ThemeColorRole::AccentOrange},
    {TextStyle::Float, ThemeColorRole::AccentOrange},
    {TextStyle::Constant, ThemeColorRole::AccentOrange},
    {TextStyle::Comment, ThemeColorRole::TextMuted, false, true},
    {TextStyle::Documentation, ThemeColorRole::TextMuted, false, true},
    {TextStyle::Annotation, ThemeColorRole::AccentGreen, false, true},
    {TextStyle::CommentVar, ThemeColorRole::TextMuted, false, true},
    {TextStyle::RegionMarker, ThemeColorRole::TextMuted},
    {TextStyle::Information, ThemeColorRole::AccentBlue},
    {TextStyle::Warning, ThemeColorRole::AccentOrange},
    {TextStyle::Alert, ThemeColorRole::AccentRed},
    {TextStyle::Error, ThemeColorRole::AccentRed},
};
static_assert(TextStyle::Others == kSyntaxStyleCount - 1);

KSyntaxHighlighting::Repository &threadRepository() {
  thread_local std::unique_ptr<KSyntaxHighlighting::Repository> repository;
  if (!repository)
    repository = std::make_unique<KSyntaxHighlighting::Repository>();
  return *repository;
}

} // namespace

void appendEscaped(QString &out, QStringView text) {
  for (const QChar c : text) {
    switch (c.unicode()) {
    case u'"':
      out += u"&quot;";
      break;
    case u'&':
      out += u"&amp;";
      break;
    case u'<':
      out += u"&lt;";
      break;
    case u'>':
      out += u"&gt;";
      break;
    default:
      out += c;
    }
  }
}

SyntaxStyles syntaxStyles(const ThemeFile &theme) {
  SyntaxStyles styles;
  for (const StyleRole &entry : kStyleRoles)
    styles[std::size_t(entry.style)] = {theme.color(entry.role).name(), entry.bold, entry.italic};
  return styles;
}

QString highlightCode(const QString &code, const QString &language, const SyntaxStyles &styles, bool isDark) {
  if (language.isEmpty())
    return code.toHtmlEscaped();
  KSyntaxHighlighting::Repository &repository = threadRepository();
  KSyntaxHighlighting::Definition definition = repository.definitionForName(language);
  if (!definition.isValid())
    definition = repository.definitionForFileName(QStringLiteral("file.") + language);
  if (!definition.isValid())
    return code.toHtmlEscaped();
  HtmlHighlighter highlighter;
  highlighter.setDefinition(definition);
  highlighter.setTheme(repository.defaultTheme(isDark ? KSyntaxHighlighting::Repository::DarkTheme
                                                      : KSyntaxHighlighting::Repository::LightTheme));
  highlighter.setStyles(&styles);
  return highlighter.highlight(code);
}

QString codeBlockHtml(QStringView body, const QString &monoFontFamily) {
  return QStringLiteral("<pre style=\"font-family:'%1',monospace;\">").arg(monoFontFamily) + body.toString() +
         QStringLiteral("</pre>");
}

QString renderCodeBlock(const QString &code, const QString &language, const SyntaxStyles &styles, bool isDark,
                        const QString &monoFontFamily) {
  return codeBlockHtml(highlightCode(code, language, styles, isDark), monoFontFamily);
}

QString HtmlHighlighter::highlight(QStringView text) {
  m_html.clear();
  m_html.reserve(text.size() * 2);
  KSyntaxHighlighting::State state;
  qsizetype lineStart = 0;
  while (true) {
    const qsizetype lineEnd = text.indexOf(u'\n', lineStart);
    m_line = text.mid(lineStart, (lineEnd < 0 ? text.size() : lineEnd) - lineStart);
    m_lineHtml.clear();
    m_lineOffset = 0;
    state = highlightLine(m_line, state);
    if (m_lineOffset < m_line.size())
      appendEscaped(m_lineHtml, m_line.mid(m_lineOffset));
    m_html += m_lineHtml;
    if (lineEnd < 0)
      break;
    m_html += u'\n';
    lineStart = lineEnd + 1;
  }
  m_line = {};
  return m_html;
}

void HtmlHighlighter::applyFormat(int offset, int length, const KSyntaxHighlighting::Format &format) {
  if (m_lineOffset < offset)
    appendEscaped(m_lineHtml, m_line.mid(m_lineOffset, offset - m_lineOffset));
  const QStringView piece = m_line.mid(offset, length);
  const int index = format.isValid() ? int(format.textStyle()) : -1;
  const SyntaxStyle *style = m_styles && index >= 0 && index < kSyntaxStyleCount ? &(*m_styles)[std::size_t(index)]
                                                                                 : nullptr;
  if (style && (!style->color.isEmpty() || style->bold || style->italic)) {
    m_lineHtml += u"<span style=\"";
    if (!style->color.isEmpty()) {
      m_lineHtml += u"color:";
      m_lineHtml += style->color;
      m_lineHtml += u';';
    }
    if (style->bold)
      m_lineHtml += u"font-weight:bold;";
    if (style->italic)
      m_lineHtml += u"font-style:italic;";
    m_lineHtml += u"\">";
    appendEscaped(m_lineHtml, piece);
    m_lineHtml += u"</span>";
  } else {
    appendEscaped(m_lineHtml, piece);
  }
  m_lineOffset = offset + length;
}

} // namespace syntax
