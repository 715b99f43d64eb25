#include "server/images/image_url.h"

#include "server/core/text_utils.h"
#include "server/emoji/emoji.h"
#include "server/images/image_rendering.h"
#include "server/themes/theme_service.h"
#include "tests/support/test_images.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <future>

namespace {

using Type = ImageURL::Type;
using ZephPainter::ImageMaskType;

// Switches the process-wide theme for one test and back to dark afterwards.
class ThemeScope {
public:
  // A fatal gtest assertion contains a return, which a constructor cannot hold, so a failed switch
  // is recorded here and the test body still runs.
  explicit ThemeScope(const QString &id) { EXPECT_TRUE(ThemeService::instance()->setTheme(id)); }
  // The target is fixed, not remembered: a scope opened inside a light one would leave dark
  // behind.
  ~ThemeScope() { ThemeService::instance()->setTheme(kDarkThemeId); }
};

// Leaves an empty file, emptying one that is already there. The parent folder must exist, since
// opening a file does not create it. A failed assertion ends only this helper; the caller goes on
// with the failure recorded.
void touch(const QString &path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// An absent colour and a colour held in another form both give nullopt. So comparing with a role
// fails in either case, but an empty result alone does not tell whether a literal colour is set.
std::optional<ThemeColorRole> roleOf(const std::optional<ColorLike> &color) {
  if (!color || !std::holds_alternative<ThemeColorRole>(*color))
    return std::nullopt;
  return std::get<ThemeColorRole>(*color);
}

ExtensionImage describe(ExtensionImageSource source, std::optional<ExtensionImageSource> fallback = std::nullopt,
                        std::optional<ColorLike> tint = std::nullopt,
                        std::optional<ImageMaskType> mask = std::nullopt) {
  // C++20 wants designated initialisers in the order in which the struct declares its members, so
  // reordering the members there breaks this line.
  return ExtensionImageDescription{
      .source = std::move(source), .fallback = std::move(fallback), .tintColor = std::move(tint), .mask = mask};
}

TEST(ImageUrlTest, BuildersFillTheirFields) {
  const ImageURL icon(BuiltinIcon::AddPerson);
  EXPECT_EQ(icon.type(), Type::Builtin);
  EXPECT_EQ(icon.name(), "add-person");
  EXPECT_EQ(roleOf(icon.fill()), ThemeColorRole::CoreForeground);

  // A number with no icon behind it still gives a usable reference: the question mark, with the
  // same default fill as a known icon.
  const ImageURL outside(static_cast<BuiltinIcon>(868));
  EXPECT_EQ(outside.name(), "question-mark-circle");
  EXPECT_EQ(roleOf(outside.fill()), ThemeColorRole::CoreForeground);

  ImageURL badged = ImageURL::builtin(BuiltinIcon::Folder).setBadge(BuiltinIcon::Star);
  EXPECT_EQ(badged.badge(), std::optional<QString>("star"));
  // The copy shows that a badge out of range is ignored and not taken as a request to clear:
  // "star" has to survive the next call.
  const ImageURL before = badged;
  badged.setBadge(static_cast<BuiltinIcon>(5000));
  EXPECT_EQ(badged, before);

  // The name is stored as given, without a lookup and without a change of case.
  EXPECT_EQ(ImageURL::fromIconName("Not-Looked-Up").name(), "Not-Looked-Up");
  EXPECT_EQ(ImageURL::dataUri({}, "image/png").name(), "data:image/png;base64,");
  // Base64 works on groups of three bytes: "abc" becomes YWJj, and the left-over "d" is padded to
  // ZA==.
  EXPECT_EQ(ImageURL::dataUri("abcd", "image/gif").name(), "data:image/gif;base64,YWJjZA==");
  // Family and sample text are joined by the control character U+001F. The literal is split after
  // it because a hex escape takes in every hex digit that follows, and the A of "Aa" is one.
  EXPECT_EQ(ImageURL::fontPreview("Noto Sans", "Aa").name(), QStringLiteral("Noto Sans\x1f" "Aa"));
  EXPECT_EQ(ImageURL::winStock(42).name(), "42");
  EXPECT_EQ(ImageURL::fileIcon(std::filesystem::path("/tmp/ä.txt")).name(), QStringLiteral("/tmp/ä.txt"));
  EXPECT_EQ(ImageURL::local(std::filesystem::path("/a/b.png")).type(), Type::Local);
  EXPECT_FALSE(ImageURL().isValid());
  EXPECT_FALSE(ImageURL().fill().has_value());
}

TEST(ImageUrlTest, WritesTheIconUrlForm) {
  // The expected texts fix the spelling. Items come as bg_tint, fill, mask even where the fill was
  // set first; a QColor is written with its alpha in front, so opaque red is #ffff0000, and its
  // '#' is escaped as %23. The name follows the kind and a slash unchanged, which is why the local
  // path "/p" shows two slashes.
  const struct {
    ImageURL url;
    const char *text;
  } cases[] = {
      {ImageURL(BuiltinIcon::AddPerson), "icon://zephrane/add-person?fill=primary-text"},
      {ImageURL(BuiltinIcon::AddPerson).setBackgroundTint(ThemeColorRole::AccentRed).setMask(ImageMaskType::Circle),
       "icon://zephrane/add-person?bg_tint=red&fill=primary-text&mask=circle"},
      {ImageURL::system("folder"), "icon://system/folder"},
      {ImageURL::favicon("example.com"), "icon://favicon/example.com"},
      {ImageURL::http(QUrl("https://example.com/a.png")), "icon://http/https://example.com/a.png"},
      // A role without a tint name is written as an empty item.
      {ImageURL::fromIconName("x").setFill(ThemeColorRole::TextDefault), "icon://zephrane/x?fill"},
      {ImageURL::fromIconName("x").setFill(QColor(255, 0, 0)), "icon://zephrane/x?fill=%23ffff0000"},
      {ImageURL::local("/p").setMask(ImageMaskType::RoundedRectangle), "icon://local//p?mask=roundedRectangle"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.url.toString().toStdString(), c.text);
  // The empty item reads back as no fill at all, so a role without a tint name does not survive
  // the way through text.
  EXPECT_FALSE(ImageURL::fromUrlString("icon://zephrane/x?fill").fill());
}

TEST(ImageUrlTest, ReadsTheIconUrlForm) {
  // Two host names stand for the same type, and writing settles on "zephrane", whichever was read.
  const auto builtin = ImageURL::fromUrlString("icon://builtin/add-person");
  EXPECT_EQ(builtin, ImageURL::fromUrlString("icon://zephrane/add-person"));
  EXPECT_EQ(builtin.type(), Type::Builtin);
  // Only the constructor from a BuiltinIcon adds the default foreground fill; a text without a
  // fill item stays without one.
  EXPECT_FALSE(builtin.fill());
  EXPECT_EQ(builtin.toString(), "icon://zephrane/add-person");

  // A known kind is enough for the type; the missing path only leaves the name empty.
  const auto noPath = ImageURL::fromUrlString("icon://builtin");
  EXPECT_EQ(noPath.type(), Type::Builtin);
  EXPECT_TRUE(noPath.name().isEmpty());

  // Text that is not understood gives the default value as a whole. In the first case the valid
  // fill=red is dropped along with the unknown kind, and "icons" shows that the scheme must match
  // exactly, not just begin with "icon".
  for (const char *text : {"icon://unknown/x?fill=red", "file:///C:/x.png", "no url at all", "icons://builtin/x", ""})
    EXPECT_EQ(ImageURL::fromUrlString(text), ImageURL()) << text;

  const auto items = ImageURL::fromUrlString("icon://zephrane/x?mask=Circle&fill=&badge=star&bg_tint=blue");
  // Mask names are case-sensitive: "Circle" is not "circle" and leaves the reference unmasked.
  EXPECT_EQ(items.mask(), ImageMaskType::None);
  EXPECT_FALSE(items.fill());
  EXPECT_EQ(items.badge(), std::optional<QString>("star"));
  EXPECT_EQ(roleOf(items.backgroundTint()), ThemeColorRole::AccentBlue);

  const auto literal = ImageURL::fromUrlString("icon://zephrane/x?fill=%23ff00ff00&bg_tint=nonsense");
  // Checking the alternative first matters, because std::get throws when the variant holds
  // something else.
  ASSERT_TRUE(literal.fill() && std::holds_alternative<QColor>(*literal.fill()));
  EXPECT_EQ(std::get<QColor>(*literal.fill()), QColor(0, 255, 0));
  // A text that is neither a tint name nor a colour is kept as an invalid QColor instead of being
  // dropped. A caller that tests only has_value would take it for a usable tint.
  ASSERT_TRUE(literal.backgroundTint() && std::holds_alternative<QColor>(*literal.backgroundTint()));
  EXPECT_FALSE(std::get<QColor>(*literal.backgroundTint()).isValid());

  // A colour text is read as the theme reads one, so a CSS text written as itself comes back.
  for (const QString text : {QStringLiteral("rgb(255, 0, 0)"), QStringLiteral("hsl(0, 100%, 50%)")}) {
    // Both texts hold commas and parentheses and one holds percent signs, so they also check that
    // the query escapes its values.
    const ImageURL written = ImageURL::fromIconName("x").setFill(text).setBackgroundTint(text);
    const ImageURL read = ImageURL::fromUrlString(written.toString());
    for (const auto &color : {read.fill(), read.backgroundTint()}) {
      ASSERT_TRUE(color && std::holds_alternative<QColor>(*color)) << written.toString().toStdString();
      // Needed beside the comparison below: if parseColor refused the text as well, two invalid
      // colours would compare equal.
      EXPECT_TRUE(std::get<QColor>(*color).isValid()) << written.toString().toStdString();
      EXPECT_EQ(std::get<QColor>(*color), core::parseColor(text)) << written.toString().toStdString();
    }
  }

  // Tint names are case-sensitive: "Red" is no name, and no colour either.
  const auto upper = ImageURL::fromUrlString("icon://zephrane/x?fill=Red");
  EXPECT_FALSE(roleOf(upper.fill()));
}

TEST(ImageUrlTest, RoundTripsThroughItsText) {
  // The names hold characters that have a meaning in a URL: a bare '#' or '?' would end the path,
  // and '&' or '=' would split the query. The %2F must come back as %2F and not as a slash, which
  // catches a decoding too many. The colour with alpha 4 catches a written form that loses
  // transparency.
  const ImageURL cases[] = {
      ImageURL(BuiltinIcon::Trash).setBackgroundTint(ThemeColorRole::AccentOrange).setBadge(BuiltinIcon::Lock),
      ImageURL::http(QUrl("https://example.com/a b.png?size=2&x=%2F#frag")),
      ImageURL::local("C:/dir with space/ünï#?.png").setMask(ImageMaskType::Circle),
      ImageURL::emoji("😀"),
      ImageURL::fontPreview("Fira Code", "a=b&c"),
      ImageURL::dataUri("\x01\x02\xff", "image/png").setFill(QColor(1, 2, 3, 4)),
      ImageURL::favicon("example.com")
          .setFallback(ImageURL(BuiltinIcon::Globe01).setMask(ImageMaskType::Circle))
          .setBackgroundTint(ThemeColorRole::TextMuted),
      ImageURL::winStock(3).setFallback(ImageURL::http(QUrl("https://x.org/?a=1&b=2"))),
  };
  for (const ImageURL &url : cases) {
    // The way over QUrl and the way over plain text are checked apart, since an escape could go
    // wrong in just one of them.
    const ImageURL back = ImageURL::fromUrl(url.toUrl());
    EXPECT_EQ(back, url) << url.toString().toStdString();
    EXPECT_EQ(ImageURL::fromUrlString(url.toString()), url) << url.toString().toStdString();
  }
  // A nested fallback comes back whole and reads to the reference it was made from.
  const ImageURL fallback = ImageURL(BuiltinIcon::Globe01).setMask(ImageMaskType::Circle);
  // Inner and outer reference both have a fill, and the inner one a mask too. Written without
  // escaping, the inner "&mask=circle" would become an item of the outer URL.
  const ImageURL outer = ImageURL::favicon("a.org").setFallback(fallback).setFill(ThemeColorRole::AccentRed);
  const ImageURL read = ImageURL::fromUrlString(outer.toString());
  ASSERT_TRUE(read.fallback());
  // The fallback is held as text, so it has to be parsed before it can be compared.
  EXPECT_EQ(ImageURL::fromUrlString(*read.fallback()), fallback);
  EXPECT_EQ(roleOf(read.fill()), ThemeColorRole::AccentRed);
}

TEST(ImageUrlTest, LightDarkFillIsWrittenForTheCurrentVariant) {
  // The first colour of the pair belongs to light themes, the second to dark ones. The choice is
  // made at each call of toString, so one unchanged object gives two texts here, and a text once
  // written holds a single colour.
  const ImageURL url = ImageURL::fromIconName("x").setFill(LightDarkColor{"#111111", "#eeeeee"});
  EXPECT_EQ(url.toString(), "icon://zephrane/x?fill=%23eeeeee");
  ThemeScope light(kLightThemeId);
  EXPECT_EQ(url.toString(), "icon://zephrane/x?fill=%23111111");
}

// Sets up a folder with an asset folder in it and a file beside that one. The "../secret.png" of
// the tests therefore names a file that exists, and its refusal cannot come from a missing file.
// The asset folder is not registered here; a test that needs it adds the search path itself.
class ImageLikeTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    assets = dir.filePath("assets");
    ASSERT_TRUE(QDir().mkpath(assets));
    touch(assets + "/logo.png");
    touch(dir.filePath("secret.png"));
  }
  void TearDown() override {
    // The temporary folder is deleted right after this, so a path left in the list would point
    // later tests to a folder that is gone.
    for (const auto &path : ImageURL::searchPaths())
      ImageURL::removeSearchPath(path);
  }

  QTemporaryDir dir;
  QString assets;
};

TEST_F(ImageLikeTest, ClassifiesSourcesByTheFirstRuleThatApplies) {
  ImageURL::addSearchPath(assets.toStdString());
  // The entry must be a symbol that isEmoji does not accept, or the emoji rule could claim it
  // first. The pointer is used after the loop, so the table it points into has to outlive the
  // loop.
  const emoji::EmojiInfo *symbol = nullptr;
  for (const auto &entry : emoji::allEmojis())
    if (entry.kind == emoji::EmojiKind::Symbol && !emoji::isEmoji(entry.emoji)) {
      symbol = &entry;
      break;
    }
  ASSERT_NE(symbol, nullptr);
  const QString symbolText = QString::fromUtf8(symbol->emoji.data(), qsizetype(symbol->emoji.size()));
  // An absolute path to an existing file is accepted even outside the asset folder; the refusals
  // in the table concern relative names that climb.
  const QString existing = dir.filePath("secret.png");

  // In file URLs %20 becomes a space, the slash before a drive letter goes, and a host turns into
  // a "//server" prefix. A relative name is joined to the search path with the platform's
  // separator. "sub/../../secret.png" comes down to "../secret.png", although it does not start
  // with dots. An emoji must be the whole text, and the names of built-in icons are matched with
  // their case.
  const struct {
    QString source;
    Type type;
    QString name;
  } cases[] = {
      {"icon://system/folder?fill=red", Type::System, "folder"},
      {"file:///C:/x.png", Type::Local, "C:/x.png"},
      {"file:///home/u/x%20y.png", Type::Local, "/home/u/x y.png"},
      {"file://server/share/x.png", Type::Local, "//server/share/x.png"},
      {"data:image/png;base64,AAAA", Type::DataUri, "data:image/png;base64,AAAA"},
      {"https://example.com/a.png", Type::Http, "https://example.com/a.png"},
      {"http://example.com/a.png", Type::Http, "http://example.com/a.png"},
      {"😀", Type::Emoji, "😀"},
      {"👍🏽", Type::Emoji, "👍🏽"},
      {symbolText, Type::Symbol, symbolText},
      {"add-person", Type::Builtin, "add-person"},
      {existing, Type::Local, existing},
      {"logo.png", Type::Local, assets + QDir::separator() + "logo.png"},
      // Outside text may not climb out of the asset folder.
      {"../secret.png", Type::Invalid, ""},
      {"sub/../../secret.png", Type::Invalid, ""},
      {"Add-Person", Type::Invalid, ""},
      {"😀 and more", Type::Invalid, ""},
      {"nothing-by-this-name-anywhere", Type::Invalid, ""},
  };
  for (const auto &c : cases) {
    const ImageURL url = ImageURL::fromImageLike(describe(c.source));
    EXPECT_EQ(url.type(), c.type) << c.source.toStdString();
    EXPECT_EQ(url.name(), c.name) << c.source.toStdString();
  }
}

TEST_F(ImageLikeTest, CarriesTintMaskAndFallback) {
  // A bare icon name gets the same default fill as the constructor; an explicit tint, as in the
  // next case, takes its place.
  const auto plain = ImageURL::fromImageLike(describe(QString("add-person")));
  EXPECT_EQ(roleOf(plain.fill()), ThemeColorRole::CoreForeground);

  const auto tinted =
      ImageURL::fromImageLike(describe(QString("add-person"), std::nullopt, ThemeColorRole::AccentRed, ImageMaskType::Circle));
  EXPECT_EQ(roleOf(tinted.fill()), ThemeColorRole::AccentRed);
  EXPECT_EQ(tinted.mask(), ImageMaskType::Circle);

  // An icon URL says everything itself.
  const auto viaUrl = ImageURL::fromImageLike(
      describe(QString("icon://zephrane/star"), QString("add-person"), ThemeColorRole::AccentRed, ImageMaskType::Circle));
  // Equality with the bare parse shows that the fallback, the tint and the mask passed beside the
  // URL were all left out.
  EXPECT_EQ(viaUrl, ImageURL::fromUrlString("icon://zephrane/star"));

  const auto unknown = ImageURL::fromImageLike(describe(QString("no-such-image"), QString("add-person")));
  // The reference does not turn into its fallback: it stays invalid and carries the fallback as
  // text, with the default fill already written in.
  EXPECT_FALSE(unknown.isValid());
  EXPECT_EQ(unknown.fallback(), std::optional<QString>("icon://zephrane/add-person?fill=primary-text"));

  const auto web = ImageURL::fromImageLike(describe(QString("https://e.com/x.png"), std::nullopt, QString("#ff0000")));
  EXPECT_EQ(web.type(), Type::Http);
  // A tint given as text stays text here and is not yet turned into a QColor.
  ASSERT_TRUE(web.fill() && std::holds_alternative<QString>(*web.fill()));
}

TEST_F(ImageLikeTest, PicksTheVariantAndOtherAlternatives) {
  // Light comes first in the pair and dark second, so "moon" is expected until the scope below
  // switches.
  const ExtensionImageSourcePair pair{"sun", "moon"};
  EXPECT_EQ(ImageURL::fromImageLike(describe(pair)).name(), "moon");
  {
    ThemeScope light(kLightThemeId);
    EXPECT_EQ(ImageURL::fromImageLike(describe(pair)).name(), "sun");
  }
  const auto file = ImageURL::fromImageLike(ExtensionFileIcon{"/x/y.txt"});
  EXPECT_EQ(file.type(), Type::FileIcon);
  EXPECT_EQ(file.name(), "/x/y.txt");
  EXPECT_EQ(ImageURL::fromImageLike(ExtensionImage{}), ImageURL());
}

// Render payloads are converted on pool threads, and only the GUI thread may ask the platform icon
// theme: a worker goes by what the GUI thread found for a name, and a name it has not seen yet
// reads as no theme icon while the GUI thread is asked for the next conversion.
TEST_F(ImageLikeTest, ThemeIconNamesAreAskedOnTheGuiThreadOnly) {
  const QString theme = QStringLiteral("orvanta-like-theme");
  // Both icons are really on disk. An invalid result for the "unseen" one can therefore only come
  // from the thread it was asked on.
  for (const char *icon : {"orvanta-like-seen", "orvanta-like-unseen"})
    ASSERT_TRUE(testsupport::writeIconTheme(dir.path(), theme, QString::fromLatin1(icon), Qt::red));
  // These settings belong to the whole process. No fatal assertion may stand between changing them
  // and the restore at the end, because its early return would leave Qt on the temporary theme.
  const QStringList savedPaths = QIcon::themeSearchPaths();
  const QString savedTheme = QIcon::themeName();
  QIcon::setThemeSearchPaths({dir.path()});
  QIcon::setThemeName(theme);
  ImageRendering::clearThemeIconCache();
  // std::launch::async is needed: the default policy may defer the call to get(), which would run
  // it on this very thread. While get() waits, this thread handles no events, so a lookup the
  // worker posts stays in the queue.
  const auto onWorker = [](const char *source) {
    return std::async(std::launch::async, [source] { return ImageURL::fromImageLike(describe(QString(source))); })
        .get();
  };

  // Asking on the GUI thread first is what records the name for the worker call that follows.
  EXPECT_EQ(ImageURL::fromImageLike(describe(QString("orvanta-like-seen"))).type(), Type::System);
  EXPECT_EQ(onWorker("orvanta-like-seen").type(), Type::System);
  EXPECT_EQ(onWorker("orvanta-like-unseen").type(), Type::Invalid) << "the worker asked the icon theme itself";
  EXPECT_EQ(onWorker("orvanta-like-missing").type(), Type::Invalid);
  // Without this the posted lookups would never run and the next conversion would still report the
  // unseen name as invalid.
  QCoreApplication::processEvents(); // the lookups the worker asked for
  const ImageURL unseen = onWorker("orvanta-like-unseen");
  EXPECT_EQ(unseen.type(), Type::System);
  EXPECT_EQ(unseen.name(), "orvanta-like-unseen");
  // The same result as before, but now the GUI thread has looked for the name and not found it.
  EXPECT_EQ(onWorker("orvanta-like-missing").type(), Type::Invalid);

  // Another icon theme forgets what the workers were told.
  QIcon::setThemeName(QStringLiteral("hicolor"));
  ImageRendering::clearThemeIconCache();
  EXPECT_EQ(onWorker("orvanta-like-seen").type(), Type::Invalid);

  QIcon::setThemeSearchPaths(savedPaths);
  QIcon::setThemeName(savedTheme);
  ImageRendering::clearThemeIconCache();
}

TEST_F(ImageLikeTest, EmptySourceNamesTheAssetFolder) {
  ImageURL::addSearchPath(assets.toStdString());
  // The empty text is joined to the search path like another relative name. The result is the
  // folder itself, which exists and so counts as found.
  const auto url = ImageURL::fromImageLike(describe(QString()));
  EXPECT_EQ(url.type(), Type::Local);
  EXPECT_EQ(url.name(), assets + QDir::separator());
}

TEST_F(ImageLikeTest, SearchPathsAreAnOrderedList) {
  const std::filesystem::path first = (dir.path() + "/one").toStdString();
  const std::filesystem::path second = assets.toStdString();
  QDir().mkpath(dir.path() + "/one");
  touch(dir.path() + "/one/logo.png");
  ImageURL::addSearchPath(first);
  ImageURL::addSearchPath(second);
  // The extra parentheses keep the macro from splitting its argument at the comma between the
  // braces. Exact equality also needs the list to be empty at the start, which TearDown of the
  // earlier tests sees to.
  EXPECT_EQ(ImageURL::searchPaths(), (std::vector{first, second}));
  // Both folders hold a logo.png, so the result shows that the path added first wins.
  EXPECT_TRUE(ImageURL::fromImageLike(describe(QString("logo.png"))).name().contains("/one"));
  ImageURL::removeSearchPath(first);
  EXPECT_EQ(ImageURL::searchPaths(), (std::vector{second}));
  EXPECT_TRUE(ImageURL::fromImageLike(describe(QString("logo.png"))).name().startsWith(assets));
}

TEST_F(ImageLikeTest, ThemedMakesColoursLiteralAndPicksVariants) {
  const auto theme = ThemeService::instance()->theme();
  // The text names no fill, yet the themed copy has one: a built-in icon takes the foreground
  // colour, while the emoji below stays without.
  const ImageURL icon = ImageURL::fromUrlString("icon://zephrane/star");
  const ImageURL themed = icon.themed();
  ASSERT_TRUE(themed.fill() && std::holds_alternative<QColor>(*themed.fill()));
  EXPECT_EQ(std::get<QColor>(*themed.fill()), theme->color(ThemeColorRole::CoreForeground));
  EXPECT_FALSE(ImageURL::emoji("😀").themed().fill());

  const ImageURL tinted = ImageURL(BuiltinIcon::Star)
                              .setFill(LightDarkColor{"#010203", "#040506"})
                              .setBackgroundTint(ThemeColorRole::AccentRed);
  EXPECT_EQ(std::get<QColor>(*tinted.themed().fill()), QColor("#040506"));
  EXPECT_EQ(std::get<QColor>(*tinted.themed().backgroundTint()), theme->color(ThemeColorRole::AccentRed));

  // The variant suffix goes before the extension, or to the end of a name that has none. Without a
  // file of that name the path stays as it was, as missing.png shows.
  touch(assets + "/logo@dark.png");
  touch(assets + "/logo@light.png");
  touch(assets + "/plain@dark");
  EXPECT_EQ(ImageURL::local(assets + "/logo.png").themed().name(), assets + "/logo@dark.png");
  EXPECT_EQ(ImageURL::local(assets + "/plain").themed().name(), assets + "/plain@dark");
  EXPECT_EQ(ImageURL::local(assets + "/missing.png").themed().name(), assets + "/missing.png");
  {
    ThemeScope light(kLightThemeId);
    // The result changes with the theme although tinted was not touched: themed returns a copy and
    // leaves the pair in place.
    EXPECT_EQ(std::get<QColor>(*tinted.themed().fill()), QColor("#010203"));
    EXPECT_EQ(ImageURL::local(assets + "/logo.png").themed().name(), assets + "/logo@light.png");
  }
  // Dots in folder names do not take the suffix, with either separator.
  const QString dotted = dir.filePath("dir.v2");
  QDir().mkpath(dotted);
  touch(dotted + "/logo.png");
  touch(dotted + "/logo@dark.png");
  EXPECT_EQ(ImageURL::local(dotted + "/logo.png").themed().name(), dotted + "/logo@dark.png");
  EXPECT_EQ(ImageURL::local("C:\\dir.v2\\logo.png").themed().name(), "C:\\dir.v2\\logo.png");
}

TEST(ImageUrlTest, TravelsThroughVariantsUnderItsNames) {
  // name() returns a C string, so STREQ is needed to compare the characters and not the pointers.
  // The exact spelling counts wherever a type is looked up by name.
  EXPECT_STREQ(QMetaType::fromType<ImageURL>().name(), "ImageURL");
  EXPECT_STREQ(QMetaType::fromType<std::optional<ImageURL>>().name(), "std::optional<ImageURL>");
  const ImageURL url(BuiltinIcon::Zig);
  EXPECT_EQ(QVariant::fromValue(url).value<ImageURL>(), url);
}

TEST(ImageUrlTest, TablesHoldTheirNamesInOrder) {
  // Sizes and positions are pinned, so a new or moved entry has to be entered here too.
  ASSERT_EQ(imageKindNames().size(), 16u);
  EXPECT_EQ(imageKindNames()[1].first, "zephrane");
  ASSERT_EQ(tintNames().size(), 11u);
  EXPECT_EQ(tintNames()[3].first, "purple");
  EXPECT_EQ(tintRoleFromName(u"secondary-text"), ThemeColorRole::TextMuted);
  EXPECT_EQ(tintNameOfRole(ThemeColorRole::CoreAccent), std::optional<QString>("accent"));
  // This is the role that has no tint name, hence the empty fill item in the written form.
  EXPECT_FALSE(tintNameOfRole(ThemeColorRole::TextDefault));
}

} // namespace
