// ImageURL names an image anywhere in the server: a built-in icon, a glyph, a favicon, a theme
// icon, a file, a web image, a data URI, a shell icon, a thumbnail or a font preview, together with
// how it is presented (background tint, fill, mask, badge, fallback). Its one text form is a URL
// of the scheme "icon" (icon://zephrane/add-person?fill=primary-text), which nests fallbacks,
// keys the image caches and is how stored records keep their icons.
//
// A plain value: copy it to any thread. themed() and fromImageLike() read the current theme, and
// fromImageLike() also the search-path list, the file system and (through the GUI thread) the
// platform icon theme.
#pragma once

#include "server/images/builtin_icons.h"
#include "server/images/extension_image.h"
#include "server/images/image_mask.h"
#include "server/themes/theme_file.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

class ImageURL {
public:
  enum class Type : std::uint8_t {
    Invalid = 0,
    Builtin = 1,
    Favicon = 2,
    System = 3,
    Http = 4,
    Local = 6,
    Emoji = 7,
    Symbol = 8,
    DataUri = 9,
    Bundle = 10,
    FileIcon = 11,
    FontPreview = 12,
    WinShell = 13,
    WinStock = 14,
    FileThumbnail = 15,
  };

  ImageURL() = default;
  // The icon with the fill "core.foreground"; a value outside the catalogue gives
  // question-mark-circle instead.
  ImageURL(BuiltinIcon icon); // NOLINT(google-explicit-constructor): icons are images
  static ImageURL builtin(BuiltinIcon icon) { return ImageURL(icon); }
  // The name is not checked against the catalogue.
  static ImageURL fromIconName(const QString &name);
  static ImageURL favicon(const QString &domain);
  static ImageURL system(const QString &themeIconName);
  static ImageURL emoji(const QString &text);
  static ImageURL symbol(const QString &text);
  static ImageURL winShell(const QString &nameOrPath);
  static ImageURL local(const QString &path);
  static ImageURL local(const std::filesystem::path &path);
  static ImageURL local(const char *path) { return local(QString::fromUtf8(path)); }
  static ImageURL fileIcon(const std::filesystem::path &path);
  static ImageURL fileThumbnail(const std::filesystem::path &path);
  static ImageURL http(const QUrl &url);
  static ImageURL dataUri(const QByteArray &bytes, const QString &mimeType);
  static ImageURL fontPreview(const QString &family, const QString &previewText);
  static ImageURL winStock(int stockIconId);

  // Setters change the value in place and return it, so that calls chain.
  ImageURL &setBackgroundTint(const ColorLike &tint);
  ImageURL &setFill(const std::optional<ColorLike> &fill);
  ImageURL &setFallback(const ImageURL &fallback);
  // A value outside the catalogue leaves the reference unchanged.
  ImageURL &setBadge(BuiltinIcon icon);
  ImageURL &setMask(ZephPainter::ImageMaskType mask);
  ImageURL &setType(Type type);

  Type type() const { return m_type; }
  const QString &name() const { return m_name; }
  const std::optional<ColorLike> &backgroundTint() const { return m_backgroundTint; }
  ZephPainter::ImageMaskType mask() const { return m_mask; }
  const std::optional<QString> &fallback() const { return m_fallback; }
  const std::optional<ColorLike> &fill() const { return m_fill; }
  const std::optional<QString> &badge() const { return m_badge; }
  bool isValid() const { return m_type != Type::Invalid; }
  // An icon of the platform (its icon theme, its shell, a file's icon): without a fill it is drawn
  // as it comes, or in the theme's foreground when it is monochrome (ImageRendering::tintMonochrome).
  bool isPlatformIcon() const;

  QUrl toUrl() const;
  QString toString() const;
  // Anything but an "icon" URL of a known kind reads as the default value.
  static ImageURL fromUrl(const QUrl &url);
  static ImageURL fromUrlString(const QString &text);
  // Classifies an extension's image value; see the rules in the implementation.
  static ImageURL fromImageLike(const ExtensionImage &image);
  // A copy with its colours made literal under the current theme, a default fill for icons and
  // glyphs, and a local file swapped for its @light or @dark variant when that file exists.
  ImageURL themed() const;

  // The directories in which an extension's relative image names are looked up, in order. The
  // extension runtime adds its "assets" folder when it starts and removes it when it stops; any
  // thread may read a snapshot meanwhile.
  static std::vector<std::filesystem::path> searchPaths();
  static void addSearchPath(const std::filesystem::path &directory);
  static void removeSearchPath(const std::filesystem::path &directory);
  // The file that a relative image name ("x.png", "tags/x.png") names in those directories, the
  // first that holds it (the empty name names the directory); never one outside its directory,
  // whatever "..", a root, a drive or a link in the name say. None when no directory holds it.
  static std::optional<QString> findInSearchPaths(const QString &name);

  bool operator==(const ImageURL &other) const;

private:
  static ImageURL fromDescription(const ExtensionImageDescription &description);
  static ImageURL withName(Type type, QString name);

  Type m_type = Type::Invalid;
  QString m_name;
  std::optional<ColorLike> m_backgroundTint;
  ZephPainter::ImageMaskType m_mask = ZephPainter::ImageMaskType::None;
  std::optional<QString> m_fallback;
  std::optional<ColorLike> m_fill;
  std::optional<QString> m_badge;
};

// The kind names of the URL form, in order; writing uses the first name of a type.
std::span<const std::pair<std::string_view, ImageURL::Type>> imageKindNames();
// The short names of the theme roles that URLs and settings accept as colours, in order.
std::span<const std::pair<std::string_view, ThemeColorRole>> tintNames();
// Exact, case-sensitive.
std::optional<ThemeColorRole> tintRoleFromName(QStringView name);
std::optional<QString> tintNameOfRole(ThemeColorRole role);
// The text a colour is written as in the URL form: #AARRGGBB for a literal, a colour text as is,
// a role's tint name (empty without one), a pair's text for the current theme's variant.
QString colorLikeText(const ColorLike &color);
bool sameColorLike(const ColorLike &a, const ColorLike &b);
// Whether the whole text is one emoji sequence (one grapheme cluster that begins as an emoji), so
// that a name such as "🚀.png" is not taken for an emoji.
bool isSingleEmoji(const QString &text);

Q_DECLARE_METATYPE(ImageURL)
Q_DECLARE_METATYPE(std::optional<ImageURL>)
