/*
 * Maps image references to and from their "icon" URL text, and decides what kind of image an
 * extension's text stands for. The factories set a type and a name, the setters add presentation,
 * and toUrl and fromUrl carry these as host, path and query, with the name tables translating both
 * ways. Colours may stay symbolic until themed() resolves them against the current theme. The
 * threads share one list of search directories: writers replace it under a mutex and readers keep
 * a snapshot, so lookups reach the disk without holding the lock.
 */
#include "server/images/image_url.h"

#include "server/core/text_utils.h"
#include "server/emoji/emoji.h"
#include "server/images/image_rendering.h"
#include "server/themes/theme_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTextBoundaryFinder>
#include <QUrlQuery>

#include <array>
#include <memory>
#include <mutex>

Q_LOGGING_CATEGORY(lcImageUrl, "orvanta.images")

namespace {

using Type = ImageURL::Type;
using ZephPainter::ImageMaskType;

// Order matters because kindName takes the first entry of a type: a Builtin reference is written
// with the host "zephrane", while "builtin" is still read. Swapping the two would change the text
// of every built-in icon, and with it cache keys and stored records. The array size must match the
// entries, since a spare slot would map the empty name to Invalid.
constexpr std::array<std::pair<std::string_view, Type>, 16> kKindNames{{
    {"favicon", Type::Favicon},
    {"zephrane", Type::Builtin},
    {"builtin", Type::Builtin},
    {"system", Type::System},
    {"http", Type::Http},
    {"https", Type::Http},
    {"local", Type::Local},
    {"bundle", Type::Bundle},
    {"win-shell", Type::WinShell},
    {"win-stock", Type::WinStock},
    {"file-icon", Type::FileIcon},
    {"file-thumbnail", Type::FileThumbnail},
    {"emoji", Type::Emoji},
    {"symbol", Type::Symbol},
    {"datauri", Type::DataUri},
    {"font-preview", Type::FontPreview},
}};

// Each role has one entry, so a name read from a URL is written back unchanged. A role must be
// listed here to survive the URL form, since colorLikeText gives empty text for one that is not.
constexpr std::array<std::pair<std::string_view, ThemeColorRole>, 11> kTintNames{{
    {"blue", ThemeColorRole::AccentBlue},
    {"green", ThemeColorRole::AccentGreen},
    {"magenta", ThemeColorRole::AccentMagenta},
    {"purple", ThemeColorRole::AccentPurple},
    {"orange", ThemeColorRole::AccentOrange},
    {"red", ThemeColorRole::AccentRed},
    {"yellow", ThemeColorRole::AccentYellow},
    {"cyan", ThemeColorRole::AccentCyan},
    {"accent", ThemeColorRole::CoreAccent},
    {"primary-text", ThemeColorRole::CoreForeground},
    {"secondary-text", ThemeColorRole::TextMuted},
}};

const QString kIconScheme = QStringLiteral("icon");

// Readers on pool threads take the current list under the lock and keep it as long as they like;
// a change installs a new list instead of editing the one they may hold.
struct SearchPaths {
  // Guards the pointer below; the vector behind it is const and needs no lock to be read.
  std::mutex mutex;
  // Starts as an empty list, not as null, so snapshots can be dereferenced without a check.
  std::shared_ptr<const std::vector<std::filesystem::path>> list =
      std::make_shared<const std::vector<std::filesystem::path>>();
};

// A function-local static is built on first use, and the language makes that first use safe from
// several threads at once.
SearchPaths &searchPathState() {
  static SearchPaths state;
  return state;
}

// The pointer is copied while the lock is held. The copy's share in the ownership keeps that
// vector alive after a writer has installed another.
std::shared_ptr<const std::vector<std::filesystem::path>> searchPathSnapshot() {
  auto &state = searchPathState();
  std::lock_guard lock(state.mutex);
  return state.list;
}

// The installed service's theme, on the GUI thread and on pool threads alike.
std::shared_ptr<const ThemeFile> activeTheme() { return ThemeService::currentTheme(); }

// Pool workers resolve extension images too: the choice is read without making the theme
// service, and reads as dark before there is one, as its first theme is.
bool themeIsLight() {
  const auto theme = ThemeService::currentTheme();
  return theme && theme->isLight();
}

// Invalid has no table entry and gives nothing, which leaves the host of its URL empty.
std::optional<QString> kindName(Type type) {
  for (const auto &[name, kind] : kKindNames)
    if (kind == type)
      return QString::fromLatin1(name.data(), qsizetype(name.size()));
  return std::nullopt;
}

std::optional<Type> kindFromName(const QString &name) {
  for (const auto &[text, kind] : kKindNames)
    if (name == QLatin1StringView(text.data(), qsizetype(text.size())))
      return kind;
  return std::nullopt;
}

// Read as the theme reads colour texts: a colour text written as itself (say "rgb(255, 0, 0)"
// from an extension's tint) comes back as that colour, not as none.
ColorLike readColor(const QString &text) {
  // Tint names go first, so "red" becomes the role AccentRed and follows the theme instead of
  // reaching the colour parser as a fixed colour.
  if (const auto role = tintRoleFromName(text))
    return *role;
  return core::parseColor(text);
}

// The light or dark text is chosen once, when the value is classified. The result keeps that text
// alone, so a later theme change does not switch it to the other.
QString sourceText(const ExtensionImageSource &source) {
  if (const auto *text = std::get_if<QString>(&source))
    return *text;
  // Anything but a plain text must be a pair here, as std::get throws on another alternative.
  const auto &pair = std::get<ExtensionImageSourcePair>(source);
  return themeIsLight() ? pair.light : pair.dark;
}

// A "file" URL's path. A drive-letter path loses the "/" that URLs put before it
// (file:///C:/x.png is C:/x.png), and a host makes a UNC path (file://server/share/x.png is
// //server/share/x.png) rather than a path relative to the working directory.
QString localPathOfFileUrl(const QUrl &url) {
  const QString host = url.host(QUrl::FullyDecoded);
  QString path = url.path(QUrl::FullyDecoded);
  if (!host.isEmpty())
    return QStringLiteral("//") + host + path;
  // The size test protects the reads at index 1 and 2. "/C:/x.png" becomes "C:/x.png", while
  // "/usr/x.png" stays whole because its third character is no colon.
  if (path.size() >= 3 && path[0] == u'/' && path[1].isLetter() && path[2] == u':')
    path.remove(0, 1);
  return path;
}

// Looks at the first two characters only, so both "C:" and "C:x.png" count as having a drive.
bool hasDrive(QStringView text) { return text.size() >= 2 && text[0].isLetter() && text[1] == u':'; }
bool isSeparator(QChar c) { return c == u'/' || c == u'\\'; }

// The directory joined with a text by the Windows path rules the extension assets are written for.
QString joinPath(const QString &directory, const QString &text) {
  // A text with its own drive replaces the directory altogether; findInSearchPaths then checks the
  // result with staysInside.
  if (hasDrive(text))
    return text;
  // A rooted text keeps only the drive: "D:/assets" with "/x.png" gives "D:/x.png".
  if (!text.isEmpty() && isSeparator(text[0]))
    return (hasDrive(directory) ? directory.left(2) : QString()) + text;
  // "C:" with "x.png" must give "C:x.png", relative to the drive's current directory. A separator
  // between them would make it the drive's root.
  const bool bareDrive = directory.size() == 2 && hasDrive(directory);
  if (directory.isEmpty() || bareDrive || isSeparator(directory.back()))
    return directory + text;
  return directory + QDir::separator() + text;
}

// Extension image names are outside text: a candidate must stay inside the assets folder it was
// joined to, whatever "..", a root or a drive in the text says.
bool staysInside(const QString &directory, const QString &candidate) {
  // A comparison of texts that asks nothing of the disk. Cleaning resolves ".." first, so
  // "D:/assets/../x.png" becomes "D:/x.png" and fails the prefix test.
  const QString base = QDir::cleanPath(QDir::fromNativeSeparators(directory));
  const QString path = QDir::cleanPath(QDir::fromNativeSeparators(candidate));
  if (path == base)
    return true;
  // The closing slash keeps "D:/assets-old/x.png" from passing as inside "D:/assets". A root such
  // as "C:/" already ends in one and must not get a second.
  return path.startsWith(base.endsWith(u'/') ? base : base + u'/');
}

} // namespace

bool isSingleEmoji(const QString &text) {
  if (text.isEmpty() || !emoji::isEmoji(text.toStdString()))
    return false;
  // The whole text must be one sequence: one grapheme cluster.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  // The finder starts at 0, so the first boundary is the end of the first cluster. "🚀.png" has six
  // UTF-16 units and its first boundary is at 2, so it is refused.
  return finder.toNextBoundary() == text.size();
}

// The common start of the factories. The name is taken unchecked, and tint, fill, badge, fallback
// and mask keep their empty defaults.
ImageURL ImageURL::withName(Type type, QString name) {
  ImageURL url;
  url.m_type = type;
  url.m_name = std::move(name);
  return url;
}

ImageURL::ImageURL(BuiltinIcon icon) {
  const char *name = builtinIconName(icon);
  if (!name)
    name = builtinIconName(BuiltinIcon::QuestionMarkCircle);
  // Without even the question mark's name the object keeps its defaults and stays Invalid.
  if (!name)
    return;
  m_type = Type::Builtin;
  m_name = QString::fromLatin1(name);
  m_fill = ThemeColorRole::CoreForeground;
}

// Sets the same fill as the BuiltinIcon constructor, so both ways of naming one icon give equal
// values and equal URL texts.
ImageURL ImageURL::fromIconName(const QString &name) {
  ImageURL url = withName(Type::Builtin, name);
  url.m_fill = ThemeColorRole::CoreForeground;
  return url;
}

ImageURL ImageURL::favicon(const QString &domain) { return withName(Type::Favicon, domain); }
ImageURL ImageURL::system(const QString &themeIconName) { return withName(Type::System, themeIconName); }
ImageURL ImageURL::emoji(const QString &text) { return withName(Type::Emoji, text); }
ImageURL ImageURL::symbol(const QString &text) { return withName(Type::Symbol, text); }
ImageURL ImageURL::winShell(const QString &nameOrPath) { return withName(Type::WinShell, nameOrPath); }
ImageURL ImageURL::local(const QString &path) { return withName(Type::Local, path); }

ImageURL ImageURL::local(const std::filesystem::path &path) {
  const auto native = path.native();
  if constexpr (sizeof(native[0]) == sizeof(char16_t))
    return withName(Type::Local, QString::fromStdU16String(std::u16string(native.begin(), native.end())));
  else
    return withName(Type::Local, QString::fromUtf8(native.data(), qsizetype(native.size())));
}

// The narrow form is UTF-8: the process runs with the UTF-8 code page.
ImageURL ImageURL::fileIcon(const std::filesystem::path &path) {
  return withName(Type::FileIcon, QString::fromStdString(path.string()));
}

ImageURL ImageURL::fileThumbnail(const std::filesystem::path &path) {
  return withName(Type::FileThumbnail, QString::fromStdString(path.string()));
}

ImageURL ImageURL::http(const QUrl &url) { return withName(Type::Http, url.toString()); }

// The whole image travels in the name: the bytes "Hi" as image/png give
// "data:image/png;base64,SGk=". The two-argument arg() fills both places in one pass, so a "%2"
// inside the first text would not be replaced.
ImageURL ImageURL::dataUri(const QByteArray &bytes, const QString &mimeType) {
  return withName(Type::DataUri,
                  QStringLiteral("data:%1;base64,%2").arg(mimeType, QString::fromLatin1(bytes.toBase64())));
}

// Both texts share the name field, split by the control character U+001F, which is written even
// when the preview text is empty.
ImageURL ImageURL::fontPreview(const QString &family, const QString &previewText) {
  return withName(Type::FontPreview, family + QChar(0x1f) + previewText);
}

ImageURL ImageURL::winStock(int stockIconId) { return withName(Type::WinStock, QString::number(stockIconId)); }

ImageURL &ImageURL::setBackgroundTint(const ColorLike &tint) {
  m_backgroundTint = tint;
  return *this;
}

// Takes an optional so that a caller can also clear the fill with nullopt.
ImageURL &ImageURL::setFill(const std::optional<ColorLike> &fill) {
  m_fill = fill;
  return *this;
}

// Keeps the fallback as URL text because a value cannot contain its own type. The fallback's own
// fallback, if it has one, sits inside that text.
ImageURL &ImageURL::setFallback(const ImageURL &fallback) {
  m_fallback = fallback.toString();
  return *this;
}

ImageURL &ImageURL::setBadge(BuiltinIcon icon) {
  if (const char *name = builtinIconName(icon))
    m_badge = QString::fromLatin1(name);
  return *this;
}

ImageURL &ImageURL::setMask(ImageMaskType mask) {
  m_mask = mask;
  return *this;
}

// Changes the type alone. The name stays, so it must also make sense for the new type.
ImageURL &ImageURL::setType(Type type) {
  m_type = type;
  return *this;
}

// The items are added in a fixed order because the text serves as a key: equal references must
// give equal texts, and a new order would change existing ones.
QUrl ImageURL::toUrl() const {
  QUrl url;
  url.setScheme(kIconScheme);
  if (const auto host = kindName(m_type))
    url.setHost(*host, QUrl::DecodedMode);
  // Decoded mode takes a "%" in the name literally and escapes it. The added slash is the one
  // fromUrl cuts off with mid(1): "/home/a.png" is stored as "//home/a.png" and comes back whole.
  url.setPath(u'/' + m_name, QUrl::DecodedMode);

  QUrlQuery query;
  if (m_fallback)
    query.addQueryItem(QStringLiteral("fallback"), *m_fallback);
  if (m_backgroundTint)
    query.addQueryItem(QStringLiteral("bg_tint"), colorLikeText(*m_backgroundTint));
  if (m_fill)
    query.addQueryItem(QStringLiteral("fill"), colorLikeText(*m_fill));
  if (m_badge)
    query.addQueryItem(QStringLiteral("badge"), *m_badge);
  // No mask writes no item, and fromUrl reads the missing item as None.
  if (m_mask == ImageMaskType::Circle)
    query.addQueryItem(QStringLiteral("mask"), QStringLiteral("circle"));
  else if (m_mask == ImageMaskType::RoundedRectangle)
    query.addQueryItem(QStringLiteral("mask"), QStringLiteral("roundedRectangle"));
  if (!query.isEmpty())
    url.setQuery(query);
  return url;
}

QString ImageURL::toString() const { return toUrl().toString(); }

ImageURL ImageURL::fromUrl(const QUrl &url) {
  if (url.scheme() != kIconScheme)
    return {};
  const auto kind = kindFromName(url.host(QUrl::FullyDecoded));
  if (!kind)
    return {};
  ImageURL result = withName(*kind, url.path(QUrl::FullyDecoded).mid(1));

  const QUrlQuery query(url.query(QUrl::PrettyDecoded));
  const auto item = [&](const QString &key, QUrl::ComponentFormattingOptions form = QUrl::PrettyDecoded)
      -> std::optional<QString> {
    QString value = query.queryItemValue(key, form);
    // A missing item and an empty one read alike, so a colour written as empty text comes back as
    // no colour.
    if (value.isEmpty())
      return std::nullopt;
    return value;
  };
  // A colour text keeps no escape: the "%" of "hsl(0, 100%, 50%)" stays "%25" in the pretty form.
  if (const auto tint = item(QStringLiteral("bg_tint"), QUrl::FullyDecoded))
    result.m_backgroundTint = readColor(*tint);
  if (const auto fill = item(QStringLiteral("fill"), QUrl::FullyDecoded))
    result.m_fill = readColor(*fill);
  // The nested URL is kept as text and not parsed here, so a malformed fallback does not
  // invalidate the outer reference.
  if (auto fallback = item(QStringLiteral("fallback")))
    result.m_fallback = std::move(fallback);
  if (auto badge = item(QStringLiteral("badge")))
    result.m_badge = std::move(badge);
  // An unknown mask text is ignored and leaves None.
  if (const auto mask = item(QStringLiteral("mask"))) {
    if (*mask == u"circle")
      result.m_mask = ImageMaskType::Circle;
    else if (*mask == u"roundedRectangle")
      result.m_mask = ImageMaskType::RoundedRectangle;
  }
  return result;
}

// Tolerant mode encodes a stray "%" or a space instead of rejecting the text.
ImageURL ImageURL::fromUrlString(const QString &text) { return fromUrl(QUrl(text, QUrl::TolerantMode)); }

ImageURL ImageURL::fromImageLike(const ExtensionImage &image) {
  // The path is not checked for existence. A value that is neither a file icon nor a description
  // ends as the invalid default.
  if (const auto *fileIcon = std::get_if<ExtensionFileIcon>(&image))
    return ImageURL::fileIcon(std::filesystem::path(fileIcon->path.toStdString()));
  if (const auto *description = std::get_if<ExtensionImageDescription>(&image))
    return fromDescription(*description);
  return {};
}

// The first rule that applies decides. Runs on pool threads too: the theme and the search paths
// are read as snapshots, the file system is only asked whether things exist, and the icon theme is
// asked on the GUI thread only.
ImageURL ImageURL::fromDescription(const ExtensionImageDescription &description) {
  ImageURL result;
  const QString source = sourceText(description.source);
  // The nested description carries no fallback of its own, so the recursion stops after one level.
  // It has no tint or mask either: those apply to the main image alone.
  if (description.fallback)
    result.setFallback(fromDescription(
        {.source = *description.fallback, .fallback = std::nullopt, .tintColor = std::nullopt, .mask = std::nullopt}));
  // Set before the classification, so the built-in branch below finds a fill and does not replace
  // it with the foreground.
  if (description.tintColor)
    result.m_fill = *description.tintColor;
  if (description.mask)
    result.m_mask = *description.mask;
  // Fills in the shared result and returns a copy, so each rule keeps the fallback, fill and mask
  // set above.
  const auto as = [&result](Type type, QString name) {
    result.m_type = type;
    result.m_name = std::move(name);
    return result;
  };

  // "C:/x.png" parses as a valid URL with the scheme "c". It matches none of the schemes below and
  // falls through to the file checks, as a plain name with an empty scheme does.
  const QUrl url(source, QUrl::TolerantMode);
  if (url.isValid()) {
    const QString scheme = url.scheme();
    if (scheme == kIconScheme)
      return fromUrl(url); // the URL says everything; tint, mask and fallback are dropped
    if (scheme == u"file")
      return as(Type::Local, localPathOfFileUrl(url));
    // Keeps the source text itself, so the payload is not re-encoded by a trip through QUrl.
    if (scheme == u"data")
      return as(Type::DataUri, source);
    if (scheme == u"https" || scheme == u"http")
      return as(Type::Http, url.toString());
  }

  if (isSingleEmoji(source))
    return as(Type::Emoji, source);
  // Reached only by texts that are not a single emoji, so a glyph that passes both tests is typed
  // Emoji and never Symbol.
  if (const emoji::EmojiInfo *glyph = emoji::findEmoji(source.toStdString()))
    return as(glyph->kind == emoji::EmojiKind::Symbol ? Type::Symbol : Type::Emoji, source);

  // Resources come before the disk: when ":icons/add-person.svg" exists, "add-person" means that
  // icon even if the working directory holds a file of that name.
  if (QFile::exists(QStringLiteral(":icons/%1.svg").arg(source))) {
    if (!result.m_fill)
      result.m_fill = ThemeColorRole::CoreForeground;
    return as(Type::Builtin, source);
  }

  // A relative name is tried against the working directory here, before the asset folders get
  // their turn.
  if (!source.isEmpty() && QFileInfo::exists(source))
    return as(Type::Local, source);

  // The joined path is stored, so the reference no longer depends on the folder staying in the
  // search list.
  if (std::optional<QString> asset = findInSearchPaths(source))
    return as(Type::Local, *std::move(asset));

  // Off the GUI thread this is what the GUI thread found for the name (or no icon, the first time).
  if (ImageRendering::hasThemeIcon(source))
    return as(Type::System, source);
  // Nothing matched: the type stays Invalid, but the fallback, fill and mask are still there for
  // the caller to use.
  return result;
}

bool ImageURL::isPlatformIcon() const {
  switch (m_type) {
  case Type::System:
  case Type::FileIcon:
  case Type::WinShell:
  case Type::WinStock:
    return true;
  default:
    return false;
  }
}

ImageURL ImageURL::themed() const {
  ImageURL copy = *this;
  const auto theme = activeTheme();
  // Without a theme the copy goes back unchanged, with its colours still symbolic.
  if (!theme)
    return copy;
  // A fill that was asked for wins. The foreground is the default for built-in icons and symbols
  // only, so emoji, files and web images keep their own colours.
  if (copy.m_fill)
    copy.m_fill = theme->colorValue(*copy.m_fill);
  else if (copy.m_type == Type::Builtin || copy.m_type == Type::Symbol)
    copy.m_fill = theme->color(ThemeColorRole::CoreForeground);
  if (copy.m_backgroundTint)
    copy.m_backgroundTint = theme->colorValue(*copy.m_backgroundTint);

  if (copy.m_type == Type::Local) {
    const QString suffix = theme->isLight() ? QStringLiteral("@light") : QStringLiteral("@dark");
    // Both separators count: native Windows paths use "\", and their folders may hold dots.
    const qsizetype lastSeparator = std::max(copy.m_name.lastIndexOf(u'/'), copy.m_name.lastIndexOf(u'\\'));
    const qsizetype dot = copy.m_name.indexOf(u'.', lastSeparator + 1);
    QString candidate = copy.m_name;
    if (dot < 0)
      candidate += suffix;
    else
      candidate.insert(dot, suffix);
    // The variant is optional, so without such a file the plain name stays.
    if (QFileInfo::exists(candidate))
      copy.m_name = candidate;
  }
  return copy;
}

std::vector<std::filesystem::path> ImageURL::searchPaths() { return *searchPathSnapshot(); }

std::optional<QString> ImageURL::findInSearchPaths(const QString &name) {
  // One snapshot serves the whole loop, so a folder added or removed meanwhile cannot disturb the
  // iteration.
  const auto searchPaths = searchPathSnapshot();
  for (const std::filesystem::path &directory : *searchPaths) {
    const QString base = QString::fromStdString(directory.string());
    const QString candidate = joinPath(base, name);
    // Tested before the disk is asked, so a name that leaves the folder is never even probed. A
    // refusal skips this folder only, and later ones are still tried.
    if (!staysInside(base, candidate)) {
      qCDebug(lcImageUrl) << "ImageURL: image name leaves its asset folder:" << name;
      continue;
    }
    // Nor by a link inside the folder that leads out of it.
    const QFileInfo file(candidate);
    // Must precede the link check, because canonicalFilePath gives an empty text for a file that
    // does not exist.
    if (!file.exists())
      continue;
    // Links are resolved on both sides. With only the file resolved, an asset folder that is
    // itself reached through a link would reject its own files.
    if (!staysInside(QFileInfo(base).canonicalFilePath(), file.canonicalFilePath())) {
      qCDebug(lcImageUrl) << "ImageURL: image name leads out of its asset folder:" << name;
      continue;
    }
    return candidate;
  }
  return std::nullopt;
}

// The copy, the change and the exchange happen under one lock, so two writers cannot lose each
// other's entry. Duplicates are kept: a folder added twice must be removed twice.
void ImageURL::addSearchPath(const std::filesystem::path &directory) {
  auto &state = searchPathState();
  std::lock_guard lock(state.mutex);
  auto list = *state.list;
  list.push_back(directory);
  state.list = std::make_shared<const std::vector<std::filesystem::path>>(std::move(list));
}

void ImageURL::removeSearchPath(const std::filesystem::path &directory) {
  auto &state = searchPathState();
  std::lock_guard lock(state.mutex);
  auto list = *state.list;
  // Removes the first equal entry, and an unknown folder changes nothing. Paths compare by
  // spelling, so "D:/assets" and "D:/assets/" are different entries.
  if (const auto it = std::ranges::find(list, directory); it != list.end())
    list.erase(it);
  state.list = std::make_shared<const std::vector<std::filesystem::path>>(std::move(list));
}

bool ImageURL::operator==(const ImageURL &other) const {
  // Two empty colours are equal. Once has_value agrees on both sides, testing a alone is enough
  // before dereferencing both.
  const auto sameOptional = [](const std::optional<ColorLike> &a, const std::optional<ColorLike> &b) {
    return a.has_value() == b.has_value() && (!a || sameColorLike(*a, *b));
  };
  return m_type == other.m_type && m_name == other.m_name && m_mask == other.m_mask &&
         m_fallback == other.m_fallback && m_badge == other.m_badge &&
         sameOptional(m_backgroundTint, other.m_backgroundTint) && sameOptional(m_fill, other.m_fill);
}

std::span<const std::pair<std::string_view, ImageURL::Type>> imageKindNames() { return kKindNames; }
std::span<const std::pair<std::string_view, ThemeColorRole>> tintNames() { return kTintNames; }

std::optional<ThemeColorRole> tintRoleFromName(QStringView name) {
  for (const auto &[text, role] : kTintNames)
    if (name == QLatin1StringView(text.data(), qsizetype(text.size())))
      return role;
  return std::nullopt;
}

std::optional<QString> tintNameOfRole(ThemeColorRole role) {
  for (const auto &[text, tintRole] : kTintNames)
    if (tintRole == role)
      return QString::fromLatin1(text.data(), qsizetype(text.size()));
  return std::nullopt;
}

QString colorLikeText(const ColorLike &color) {
  struct Visitor {
    QString operator()(const QColor &literal) const { return literal.name(QColor::HexArgb); }
    QString operator()(const QString &text) const { return text; }
    QString operator()(ThemeColorRole role) const { return tintNameOfRole(role).value_or(QString()); }
    // Writes one half of the pair, so a URL read back holds a single colour, and the text of the
    // same reference can differ between a light and a dark theme.
    QString operator()(const LightDarkColor &pair) const { return themeIsLight() ? pair.light : pair.dark; }
  };
  return std::visit(Visitor{}, color);
}

bool sameColorLike(const ColorLike &a, const ColorLike &b) {
  // Values of different kinds are never equal, even if they would paint the same: the role
  // AccentRed is not the text "red". The check also keeps the std::get calls below from throwing.
  if (a.index() != b.index())
    return false;
  if (const auto *pair = std::get_if<LightDarkColor>(&a)) {
    const auto &other = std::get<LightDarkColor>(b);
    return pair->light == other.light && pair->dark == other.dark;
  }
  return std::visit(
      [&b](const auto &value) {
        using T = std::decay_t<decltype(value)>;
        // Pairs have returned above, so this branch is not reached at run time. It spares the
        // generic lambda from needing an == for LightDarkColor.
        if constexpr (std::is_same_v<T, LightDarkColor>)
          return false;
        else
          return value == std::get<T>(b);
      },
      a);
}
