// The image value of the extension API, first as the ExtensionImage it describes (one table of JSON
// values), then as the image the launcher draws.
#include "server/extensions/oauth/extension_image_value.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;

namespace {

QJsonObject json(const char *text) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(text, &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
  return document.object();
}

std::string describe(const ExtensionImageSource &source) {
  if (const auto *text = std::get_if<QString>(&source))
    return "'" + text->toStdString() + "'";
  const auto &pair = std::get<ExtensionImageSourcePair>(source);
  return "light '" + pair.light.toStdString() + "' dark '" + pair.dark.toStdString() + "'";
}

std::string describe(const ColorLike &color) {
  struct Visitor {
    std::string operator()(const QColor &value) const { return "colour " + value.name().toStdString(); }
    std::string operator()(const QString &text) const { return "text '" + text.toStdString() + "'"; }
    std::string operator()(ThemeColorRole role) const {
      return "theme " + tintNameOfRole(role).value_or(u"?"_s).toStdString();
    }
    std::string operator()(const LightDarkColor &pair) const {
      return "dynamic '" + pair.light.toStdString() + "' '" + pair.dark.toStdString() + "'" +
             (pair.adjustContrast ? " adjusted" : " as is");
    }
  };
  return std::visit(Visitor{}, color);
}

// One line: "file <path>" or "source S[, fallback S][, tint C][, mask M]".
std::string describe(const ExtensionImage &image) {
  if (const auto *file = std::get_if<ExtensionFileIcon>(&image))
    return "file " + file->path.toStdString();
  if (!std::holds_alternative<ExtensionImageDescription>(image))
    return "nothing";
  const auto &description = std::get<ExtensionImageDescription>(image);
  std::string text = "source " + describe(description.source);
  if (description.fallback)
    text += ", fallback " + describe(*description.fallback);
  if (description.tintColor)
    text += ", tint " + describe(*description.tintColor);
  if (description.mask)
    text += description.mask == ZephPainter::ImageMaskType::Circle ? ", mask circle" : ", mask rounded";
  return text;
}

TEST(ExtensionImageValue, DescribesTheseImages) {
  struct Case {
    const char *value;
    const char *expected;
  };
  const Case cases[] = {
      // A file icon alone decides.
      {R"({"fileIcon":"/home/u/report.pdf","source":{"raw":"star"},"mask":"Circle"})", "file /home/u/report.pdf"},
      // Raw tints: the exact colour names are theme colours; other texts stay colour texts.
      {R"({"source":{"raw":"star"},"tintColor":{"raw":"red"}})", "source 'star', tint theme red"},
      {R"({"source":{"raw":"star"},"tintColor":{"raw":"Red"}})", "source 'star', tint text 'Red'"},
      {R"({"source":{"raw":"star"},"tintColor":{"raw":"#ff0000"}})", "source 'star', tint text '#ff0000'"},
      {R"({"source":{"raw":"star"},"tintColor":{"raw":"secondary-text"}})",
       "source 'star', tint theme secondary-text"},
      // Dynamic tints adjust for contrast unless they say not to.
      {R"({"source":{"raw":"star"},"tintColor":{"dynamic":{"light":"#000000","dark":"#ffffff"}}})",
       "source 'star', tint dynamic '#000000' '#ffffff' adjusted"},
      {R"({"source":{"raw":"star"},"tintColor":{"dynamic":{"light":"#000","dark":"#fff","adjustContrast":false}}})",
       "source 'star', tint dynamic '#000' '#fff' as is"},
      // Themed sources: a missing side is the empty text.
      {R"({"source":{"themed":{"dark":"moon.png"}}})", "source light '' dark 'moon.png'"},
      {R"({"source":{"themed":{"light":"sun.png","dark":"moon.png"}},"fallback":{"raw":"key"}})",
       "source light 'sun.png' dark 'moon.png', fallback 'key'"},
      // The three masks, and none.
      {R"({"source":{"raw":"a.png"},"mask":"None"})", "source 'a.png'"},
      {R"({"source":{"raw":"a.png"},"mask":"Circle"})", "source 'a.png', mask circle"},
      {R"({"source":{"raw":"a.png"},"mask":"RoundedRectangle"})", "source 'a.png', mask rounded"},
      {R"({"source":{"raw":"a.png"},"mask":"circle"})", "source 'a.png'"},
      // Neither a file icon nor a source: the empty source, with the fallback.
      {R"({})", "source ''"},
      {R"({"fallback":{"raw":"key"},"mask":"Circle"})", "source '', fallback 'key', mask circle"},
      // Members of another JSON type count as absent.
      {R"({"fileIcon":7,"source":"star","tintColor":{"raw":1}})", "source ''"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(describe(toExtensionImage(json(c.value))), c.expected) << c.value;
}

TEST(ExtensionImageValue, ResolvesToTheImageTheLauncherDraws) {
  const ImageURL file = resolveExtensionImage(json(R"({"fileIcon":"/home/u/report.pdf"})"));
  EXPECT_EQ(file.type(), ImageURL::Type::FileIcon);
  EXPECT_EQ(file.name(), u"/home/u/report.pdf"_s);

  const ImageURL web = resolveExtensionImage(
      json(R"({"source":{"raw":"https://example.org/logo.png"},"mask":"Circle","tintColor":{"raw":"red"}})"));
  EXPECT_EQ(web.type(), ImageURL::Type::Http);
  EXPECT_EQ(web.name(), u"https://example.org/logo.png"_s);
  EXPECT_EQ(web.mask(), ZephPainter::ImageMaskType::Circle);
  ASSERT_TRUE(web.fill());
  EXPECT_EQ(describe(*web.fill()), "theme red");

  const ImageURL icon = resolveExtensionImage(json(R"({"source":{"raw":"key"}})"));
  EXPECT_EQ(icon.type(), ImageURL::Type::Builtin);
  EXPECT_EQ(icon.name(), u"key"_s);

  // Still an image: nothing to show of its own, and the fallback to draw instead.
  const ImageURL empty = resolveExtensionImage(json(R"({"fallback":{"raw":"key"}})"));
  EXPECT_FALSE(empty.isValid());
  EXPECT_TRUE(empty.fallback());
}

} // namespace
