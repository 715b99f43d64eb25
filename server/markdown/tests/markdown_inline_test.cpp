// Code blocks highlighted in theme colours, image references and the raw HTML of blocks.
#include "server/images/image_url.h"
#include "server/markdown/code_highlighting.h"
#include "server/markdown/markdown_inline.h"
#include "server/themes/theme_service.h"

#include <KSyntaxHighlighting/Theme>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace Markdown;

// Uses the theme of the process-wide service, so expected colours are read from the returned
// styles instead of being written out.
syntax::SyntaxStyles themeStyles() { return syntax::syntaxStyles(*ThemeService::instance()->theme()); }

// Counts opening tags alone, as "</span" does not contain "<span".
int spanCount(const QString &html) { return int(html.count(QStringLiteral("<span"))); }

// The text of highlighted HTML without its spans, unescaped.
QString withoutMarkup(QString html) {
  // Tags go before entities are decoded; the other way round, a decoded "<" from the code could be
  // taken for the start of a tag and removed with what follows.
  html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
  // "&amp;" is decoded last, so code that reads "&lt;" and was escaped to "&amp;lt;" comes back as
  // "&lt;" and not as "<".
  return html.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
}

// "PYTHON" tests the name regardless of case and "py" the file extension; both must give the same
// keyword span first.
TEST(CodeHighlightingTest, LanguagesAreFoundByNameInAnyCaseAndByExtension) {
  const syntax::SyntaxStyles styles = themeStyles();
  const QString keyword = QStringLiteral("<span style=\"color:%1;font-weight:bold;\">def</span>")
                              .arg(styles[std::size_t(KSyntaxHighlighting::Theme::Keyword)].color);
  // Holds <, a quote and & so that escaping is exercised inside highlighted code, and ends in a
  // line break that must survive.
  const QString code = QStringLiteral("def f(a):\n    return a < \"b\" & 1\n");
  for (const char *language : {"PYTHON", "py"}) {
    SCOPED_TRACE(language);
    const QString html = syntax::renderCodeBlock(code, QString::fromUtf8(language), styles, true, "Mono");
    EXPECT_TRUE(html.startsWith("<pre style=\"font-family:'Mono',monospace;\">" + keyword)) << html.toStdString();
    EXPECT_TRUE(html.endsWith("</pre>"));
    EXPECT_EQ(withoutMarkup(html), code) << "text between and after formatted ranges is written too";
  }
  // An unknown language is no error: the code comes out escaped in the same <pre>, with no spans.
  // An empty language does the same below.
  EXPECT_EQ(syntax::renderCodeBlock(code, "no-such-language", styles, true, "Mono"),
            "<pre style=\"font-family:'Mono',monospace;\">" + code.toHtmlEscaped() + "</pre>");
  EXPECT_EQ(syntax::renderCodeBlock("<x>", "", styles, false, "Mono"),
            "<pre style=\"font-family:'Mono',monospace;\">&lt;x&gt;</pre>");
}

TEST(CodeHighlightingTest, StylesWithoutColourWeightOrSlantGetNoSpan) {
  // A local copy, so changing the Normal style below leaves the theme and other tests alone.
  syntax::SyntaxStyles styles = themeStyles();
  const QString code = QStringLiteral("def f(a):\n    return a\n");
  const QString plain = syntax::renderCodeBlock(code, "python", styles, true, "Mono");
  EXPECT_FALSE(plain.contains("<span style=\"\">"));
  // Given a colour, the Normal text (names, spaces) gets spans of its own.
  styles[std::size_t(KSyntaxHighlighting::Theme::Normal)].color = QStringLiteral("#123456");
  // Same code and language as before, so the added spans can come only from the Normal style now
  // having a colour.
  const QString coloured = syntax::renderCodeBlock(code, "python", styles, true, "Mono");
  EXPECT_GT(spanCount(coloured), spanCount(plain));
  EXPECT_TRUE(coloured.contains("color:#123456;"));
}

TEST(CodeHighlightingTest, TheStyleTableFollowsTheTheme) {
  // Holding the shared pointer keeps this theme alive while its colours are compared with the
  // table made from it.
  const std::shared_ptr<const ThemeFile> theme = ThemeService::instance()->theme();
  const syntax::SyntaxStyles styles = syntax::syntaxStyles(*theme);
  using Style = KSyntaxHighlighting::Theme::TextStyle;
  // A default style has no colour, weight or slant, which is the case that gets no span when
  // rendered.
  EXPECT_EQ(styles[Style::Normal], syntax::SyntaxStyle{});
  EXPECT_EQ(styles[Style::Others], syntax::SyntaxStyle{});
  // The two flags are bold and italic, in that order: keywords are bold, comments italic, and
  // region markers share the colour of comments with neither.
  EXPECT_EQ(styles[Style::Keyword], (syntax::SyntaxStyle{theme->color(ThemeColorRole::AccentPurple).name(), true, false}));
  EXPECT_EQ(styles[Style::Comment], (syntax::SyntaxStyle{theme->color(ThemeColorRole::TextMuted).name(), false, true}));
  EXPECT_EQ(styles[Style::RegionMarker], (syntax::SyntaxStyle{theme->color(ThemeColorRole::TextMuted).name(), false, false}));
  EXPECT_EQ(styles[Style::Error].color, theme->color(ThemeColorRole::AccentRed).name());
}

TEST(ImageSourceTest, ImageDestinationsBecomeReferencesOfTheirKind) {
  struct Case {
    const char *text;
    QString expected;
  };
  // Paths lose their percent encoding and query: "a%20b.png" becomes "a b.png" and
  // "?raycast-width=5" is dropped. A file URL with a host keeps it as the first folder, and a
  // scheme outside the supported ones gives an empty string.
  const Case cases[] = {
      {"icon://zephrane/add-person?fill=primary-text", "icon://zephrane/add-person?fill=primary-text"},
      {"https://example.org/a.png", ImageURL::http(QUrl("https://example.org/a.png")).toString()},
      {"http://example.org/a.png", ImageURL::http(QUrl("http://example.org/a.png")).toString()},
      {"file:///tmp/a%20b.png", ImageURL::local(QStringLiteral("/tmp/a b.png")).toString()},
      {"file://server/share/a.png", ImageURL::local(QStringLiteral("server/share/a.png")).toString()},
      {"/tmp/a.png?raycast-width=5", ImageURL::local(QStringLiteral("/tmp/a.png")).toString()},
      {"a.png", ImageURL::local(QStringLiteral("a.png")).toString()}, // no assets folder holds it
      {"ftp://example.org/a.png", QString()},
      {"javascript:alert(1)", QString()},
  };
  for (const Case &c : cases)
    EXPECT_EQ(resolveImageSource(QString::fromUtf8(c.text)), c.expected) << c.text;
  // The data URI is checked by parsing the reference back: its name must be the complete URI,
  // payload included.
  const QString data = QStringLiteral("data:image/png;base64,AAAA");
  const ImageURL parsed = ImageURL::fromUrlString(resolveImageSource(data));
  EXPECT_EQ(parsed.type(), ImageURL::Type::DataUri);
  EXPECT_EQ(parsed.name(), data);
}

// An extension's relative names are its assets, at the top of the folder or in a subfolder, also
// with a size hint in the query, and never a file beside or above the folder, nor one a link in
// the folder leads to.
TEST(ImageSourceTest, RelativeNamesAreAssetsOfTheFolderAlone) {
  QTemporaryDir bundle;
  ASSERT_TRUE(bundle.isValid());
  const QString assets = bundle.filePath(QStringLiteral("assets"));
  // secret.png lies beside the assets folder, the other two inside it. The files stay empty, as
  // the lookup needs them to exist and not to hold an image.
  for (const QString &file : {assets + "/x.png", assets + "/tags/red tag.png", bundle.filePath("secret.png")}) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QFile::link(bundle.filePath(QStringLiteral("secret.png")), assets + "/tags/link.png"));
  // The search path is shared by the whole process. The checks up to its removal are EXPECTs, so a
  // failure cannot leave the test early and keep the path for later tests.
  ImageURL::addSearchPath(assets.toStdString());
  struct Case {
    const char *text;
    QString expected;
  };
  // Names that are no asset end in two ways. Climbing out gives an empty string:
  // "tags/../../secret.png" goes from tags to assets to the bundle. A missing file, or a link that
  // leads out, keeps its relative name and is not turned into a path in the folder.
  const Case cases[] = {
      {"x.png", ImageURL::local(assets + "/x.png").toString()},
      {"tags/red%20tag.png", ImageURL::local(assets + "/tags/red tag.png").toString()},
      {"tags/red%20tag.png?raycast-width=122&raycast-height=164", ImageURL::local(assets + "/tags/red tag.png").toString()},
      {"../secret.png", QString()},
      {"tags/../../secret.png", QString()},
      {"tags/link.png", ImageURL::local(QStringLiteral("tags/link.png")).toString()}, // leads out: not an asset
      {"tags/missing.png", ImageURL::local(QStringLiteral("tags/missing.png")).toString()},
  };
  for (const Case &c : cases)
    EXPECT_EQ(resolveImageSource(QString::fromUtf8(c.text)), c.expected) << c.text;
  ImageURL::removeSearchPath(assets.toStdString());
}

TEST(HtmlBlockTest, KeepsImagesAndEscapedTextOfWellFormedHtml) {
  // Attribute names and the px unit match in any case, and sizes come from attributes or style
  // alike. Malformed declarations such as ":x" and "a:b:c" are skipped without failing the block.
  const HtmlBlockContent content = walkHtmlBlock(
      "<p>One &amp; <b>two</b></p>\n<img src=\"a.png\" style=\"WIDTH:120PX\" height=\"80\"/>"
      "<div><!-- note --><IMG src=\"x.png\"/> three &lt;</div><img SRC=\"b.png\" Width=\"7\" style=\"height: 9px ; :x; a:b:c\"/>");
  ASSERT_TRUE(content.parsed);
  EXPECT_EQ(content.images,
            (QVariantList{QVariantMap{{"src", ImageURL::local(QStringLiteral("a.png")).toString()},
                                      {"alt", QString()},
                                      {"width", 120},
                                      {"height", 80}},
                          QVariantMap{{"src", ImageURL::local(QStringLiteral("b.png")).toString()},
                                      {"alt", QString()},
                                      {"width", 7},
                                      {"height", 9}}}))
      << "an IMG in capitals is no image element";
  // Each run of text is trimmed, escaped again and appended without a separator: "One & ", "two"
  // and " three <" become "One &amp;", "two" and "three &lt;". The comment adds nothing.
  EXPECT_EQ(content.text, "One &amp;twothree &lt;");

  // Browsers accept the first two, but the walk wants XML form: quoted attribute values and closed
  // elements.
  for (const char *broken : {"<img src=a>", "<img src=\"a.png\">hi", "<p>unclosed"})
    EXPECT_FALSE(walkHtmlBlock(broken).parsed) << broken;
  // An unsupported source still gives an image entry, with an empty src, and a width of 0 is left
  // out of the map instead of being stored.
  const HtmlBlockContent ftp = walkHtmlBlock("<img src=\"ftp://x/a.png\" width=\"0\"/>");
  EXPECT_EQ(ftp.images, (QVariantList{QVariantMap{{"src", QString()}, {"alt", QString()}}}));
}

} // namespace
