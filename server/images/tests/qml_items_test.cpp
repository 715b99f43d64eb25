// The QML image items off screen: SourceBlendRect's node, material order and the uniform layout
// its shader packs were baked with; the imageUrl value type and the Img singleton; VelmImage's
// requests, status, reloads and layout. What the shader draws is tested on the OpenGL scene
// graph (server/qml/tests/controls/tst_gl_source_blend_rect.qml). Images use sizes of their own because
// the image caches are process-wide.
#include "server/images/image_qml.h"
#include "server/images/image_stream.h"
#include "server/images/image_url_qml.h"
#include "server/images/source_blend_rect.h"
#include "server/images/velm_image_item.h"
#include "server/themes/theme_service.h"
#include "tests/support/test_images.h"
#include "tests/support/wait_until.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlComponent>
#include <QScopeGuard>
#include <QQmlEngine>
#include <QSGGeometryNode>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

using testsupport::waitUntil;

namespace {

// --- SourceBlendRect -------------------------------------------------------------------------

struct ProbedRect : SourceBlendRect {
  using SourceBlendRect::updatePaintNode;
};

// The members of the uniform block named `block` as qsb reports them, by name, with offsets.
std::map<QString, int> reflectedOffsets(const QString &resource) {
  // A path starting with ":/" exists only inside this process. The external tool needs a real
  // file, so the shader pack is copied out first.
  QTemporaryDir dir;
  const QString copy = dir.filePath(QStringLiteral("stage.qsb"));
  if (!QFile::copy(resource, copy))
    return {};
  QProcess qsb;
  qsb.start(QStringLiteral(ORVANTA_QSB), {QStringLiteral("--dump"), copy});
  // Waits up to 30 seconds. A tool that does not start, hangs or fails gives an empty map, which
  // then fails the comparison in the test.
  if (!qsb.waitForFinished(30000) || qsb.exitCode() != 0)
    return {};
  // The dump holds the reflection as one JSON object, after a few lines of text.
  const QByteArray out = qsb.readAllStandardOutput();
  // Without this marker start is -1, the loop below does not run, nothing can be parsed and the
  // map stays empty.
  const qsizetype start = out.indexOf("{\n");
  std::map<QString, int> offsets;
  int depth = 0;
  qsizetype end = start;
  for (; start >= 0 && end < out.size(); ++end) {
    // Counts nesting until the first brace is closed again: for "{ {} }" the depth goes 1, 2, 1, 0
    // and the loop stops at the last brace. Braces inside strings are counted too, so this relies
    // on the dump having none there.
    depth += out[end] == '{' ? 1 : (out[end] == '}' ? -1 : 0);
    if (depth == 0)
      break;
  }
  const QJsonObject reflection = QJsonDocument::fromJson(out.mid(start, end - start + 1)).object();
  // The members of all blocks end up in one map keyed by name; a name that occurs in two blocks
  // would keep the later offset.
  for (const QJsonValue &block : reflection.value(QStringLiteral("uniformBlocks")).toArray()) {
    for (const QJsonValue &member : block.toObject().value(QStringLiteral("members")).toArray())
      offsets[member.toObject().value(QStringLiteral("name")).toString()] =
          member.toObject().value(QStringLiteral("offset")).toInt();
  }
  return offsets;
}

TEST(SourceBlendRectTest, UniformOffsetsMatchBothShaderStages) {
  namespace U = SourceBlendUniforms;
  // The maps are compared whole, so a uniform that the shader has and the C++ constants lack fails
  // as well as a shifted offset. A new uniform needs its constant and its line here.
  const std::map<QString, int> expected{
      {"qt_Matrix", U::kMatrix},
      {"qt_Opacity", U::kOpacity},
      {"u_color", U::kColor},
      {"u_backgroundColor", U::kBackgroundColor},
      {"u_secondaryColor", U::kSecondaryColor},
      {"u_borderColor", U::kBorderColor},
      {"u_itemSize", U::kItemSize},
      {"u_radius", U::kRadius},
      {"u_borderWidth", U::kBorderWidth},
      {"u_secondaryHeight", U::kSecondaryHeight},
      {"u_mode", U::kMode},
      {"u_outerBorderColor", U::kOuterBorderColor},
      {"u_outerBorderWidth", U::kOuterBorderWidth},
  };
  // Both stages must agree with the same constants, because the table makes no difference between
  // them. A change to the block in one shader alone shows up here.
  for (const char *stage : {":/shaders/sourceblend.vert.qsb", ":/shaders/sourceblend.frag.qsb"}) {
    SCOPED_TRACE(stage);
    // Tells a pack missing from the resources apart from a dump that failed, which would otherwise
    // look the same.
    ASSERT_TRUE(QFile::exists(QString::fromLatin1(stage)));
    EXPECT_EQ(reflectedOffsets(QString::fromLatin1(stage)), expected);
  }
}

TEST(SourceBlendRectTest, NodeCarriesModeAndBlendFlag) {
  // The cases fix two rules. The corner mask beats the overlay when both are set. Source blending
  // needs a background that is not fully transparent, where an alpha of 1 out of 255 is enough,
  // and does not happen in overlay mode even over an opaque one.
  struct Case {
    const char *name;
    bool cornerMask;
    bool overlay;
    QColor background;
    qint32 mode;
    bool sourceBlend;
  };
  const Case cases[] = {
      {"plain fill", false, false, Qt::transparent, SourceBlendMaterial::Fill, false},
      {"fill over a background", false, false, QColor(0, 0, 255, 1), SourceBlendMaterial::Fill, true},
      {"corner mask over a background", true, false, Qt::blue, SourceBlendMaterial::CornerMask, true},
      {"corner mask wins over overlay", true, true, Qt::transparent, SourceBlendMaterial::CornerMask, false},
      {"overlay never source-blends", false, true, Qt::blue, SourceBlendMaterial::Overlay, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ProbedRect rect;
    rect.setSize({40, 30});
    rect.setRadius(6);
    rect.setColor(Qt::green);
    rect.setCornerMask(c.cornerMask);
    rect.setOverlay(c.overlay);
    rect.setBackgroundColor(c.background);
    // Passing no old node makes the item create one. No scene graph is there to take it over, so
    // the test owns it and has to free it.
    std::unique_ptr<QSGNode> node(rect.updatePaintNode(nullptr, nullptr));
    ASSERT_TRUE(node);
    auto *geometryNode = static_cast<QSGGeometryNode *>(node.get());
    // One quad is all the geometry there is, even with a radius set: rounding is left to the
    // shader and the radius reaches it through the material.
    EXPECT_EQ(geometryNode->geometry()->vertexCount(), 4);
    const auto *material = static_cast<const SourceBlendMaterial *>(geometryNode->material());
    EXPECT_EQ(material->mode, c.mode);
    EXPECT_EQ(material->sourceBlend, c.sourceBlend);
    // The flag is expected in each case, also where sourceBlend is false, since rounded corners
    // need transparency even with an opaque fill.
    EXPECT_TRUE(material->flags().testFlag(QSGMaterial::Blending));
    EXPECT_EQ(material->itemSize, QSizeF(40, 30));
    EXPECT_EQ(material->radius, 6.0f);
  }
}

TEST(SourceBlendRectTest, EmptySizeDrawsNothingAndDropsTheOldNode) {
  ProbedRect rect;
  rect.setSize({40, 40});
  rect.setColor(Qt::red);
  // Kept as a raw pointer on purpose: the second call takes the node back and deletes it, and a
  // smart pointer here would delete it again.
  QSGNode *node = rect.updatePaintNode(nullptr, nullptr);
  ASSERT_TRUE(node);
  rect.setWidth(0);
  // The old node is deleted by the item (ASan sees a leak or a double delete otherwise).
  EXPECT_EQ(rect.updatePaintNode(node, nullptr), nullptr);
  // A negative height counts as empty just like a width of zero, here without an old node to drop.
  rect.setSize({40, -1});
  EXPECT_EQ(rect.updatePaintNode(nullptr, nullptr), nullptr);
}

TEST(SourceBlendRectTest, MaterialOrderBatchesOnlyWhatDrawsTheSame) {
  // Each call builds a new material from the same start values and applies one change, so two
  // results differ in just that change.
  const auto make = [](auto change) {
    auto m = std::make_unique<SourceBlendMaterial>();
    m->color = Qt::red;
    m->itemSize = {100, 20};
    m->radius = 4;
    change(*m);
    return m;
  };
  // Two separate objects with equal values must compare as 0. The scene graph may then draw them
  // in one batch, which an order based on addresses would prevent.
  const auto base = make([](SourceBlendMaterial &) {});
  EXPECT_EQ(base->compare(make([](SourceBlendMaterial &) {}).get()), 0);

  // Source-blended ones first, then by mode.
  const auto blended = make([](SourceBlendMaterial &m) { m.sourceBlend = true; });
  // Checked from both sides, because a comparison that looks at only one of the two flags could
  // pass one way and fail the other.
  EXPECT_LT(blended->compare(base.get()), 0);
  EXPECT_GT(base->compare(blended.get()), 0);
  const auto overlay = make([](SourceBlendMaterial &m) { m.mode = SourceBlendMaterial::Overlay; });
  EXPECT_LT(base->compare(overlay.get()), 0);

  // Every value the shader reads keeps two materials apart, the height of the size included.
  const std::pair<const char *, std::function<void(SourceBlendMaterial &)>> differences[] = {
      {"fill", [](SourceBlendMaterial &m) { m.color = Qt::blue; }},
      {"background", [](SourceBlendMaterial &m) { m.backgroundColor = Qt::blue; }},
      {"secondary colour", [](SourceBlendMaterial &m) { m.secondaryColor = Qt::blue; }},
      {"border colour", [](SourceBlendMaterial &m) { m.borderColor = Qt::blue; }},
      {"outer border colour", [](SourceBlendMaterial &m) { m.outerBorderColor = Qt::blue; }},
      {"radius", [](SourceBlendMaterial &m) { m.radius = 5; }},
      {"border width", [](SourceBlendMaterial &m) { m.borderWidth = 1; }},
      {"outer border width", [](SourceBlendMaterial &m) { m.outerBorderWidth = 1; }},
      {"secondary height", [](SourceBlendMaterial &m) { m.secondaryHeight = 3; }},
      {"width", [](SourceBlendMaterial &m) { m.itemSize.setWidth(101); }},
      {"height", [](SourceBlendMaterial &m) { m.itemSize.setHeight(21); }},
  };
  for (const auto &[name, change] : differences) {
    SCOPED_TRACE(name);
    const auto other = make(change);
    // Which of the two comes first does not matter, only that they differ. A 0 here would let the
    // renderer draw both with the values of one, for example radius 5 with radius 4.
    const int forward = base->compare(other.get());
    EXPECT_NE(forward, 0);
    // Swapping the sides must flip the sign. The renderer orders materials by this result, and an
    // order that contradicts itself cannot be sorted.
    EXPECT_EQ(other->compare(base.get()) < 0, forward > 0) << "the order is not antisymmetric";
  }
}

// --- imageUrl and Img ------------------------------------------------------------------------

TEST(ImageUrlTest, DerivedCopiesLeaveTheReceiverAlone) {
  const ImageUrl icon(ImageURL(BuiltinIcon::Cog));
  // The with… calls return a changed copy, so the original has to be checked after each one: a
  // setter working on shared data would show up in icon.
  const ImageUrl tinted = icon.withBackgroundTint(QStringLiteral("blue"));
  ASSERT_TRUE(tinted.url().backgroundTint().has_value());
  EXPECT_FALSE(icon.url().backgroundTint().has_value());

  const ImageUrl filled = icon.withFillColor(Qt::red);
  ASSERT_TRUE(filled.url().fill().has_value());
  EXPECT_TRUE(sameColorLike(*filled.url().fill(), ColorLike(QColor(Qt::red))));
  EXPECT_EQ(icon, ImageUrl(ImageURL(BuiltinIcon::Cog)));

  const ImageUrl withFallback = ImageUrl(ImageURL::emoji(QStringLiteral("x"))).withFallback(icon);
  // The fallback is stored in its written form, so it is compared with the text of the icon and
  // not with the icon itself.
  EXPECT_EQ(withFallback.url().fallback(), icon.url().toString());
}

TEST(ImageUrlTest, UnknownTintOrBadgeGivesAnUnchangedCopy) {
  const ImageUrl icon(ImageURL(BuiltinIcon::Cog));
  // Tint names are matched with their case, and a text that is no name leaves the background unset
  // instead of storing a colour that cannot be drawn.
  for (const char *tint : {"Blue", "BLUE", "", "teal"}) {
    SCOPED_TRACE(tint);
    EXPECT_EQ(icon.withBackgroundTint(QString::fromLatin1(tint)), icon);
  }
  // One below the range, one just past its end, and one that equals Plus once it is cut to 16
  // bits. The last shows that the range must be checked on the full int, before any narrowing.
  for (int badge : {-1, BuiltinIcons::kBuiltinIconCount, 65536 + int(BuiltinIcon::Plus)}) {
    SCOPED_TRACE(badge);
    EXPECT_EQ(icon.withBadge(badge), icon);
  }
  EXPECT_EQ(icon.withBadge(int(BuiltinIcon::Plus)).url().badge(), QStringLiteral("plus"));
}

TEST(ImageUrlTest, ThemeSensitivity) {
  // A reference is sensitive when the theme can change its picture. Local files belong here
  // because themed may pick an @dark or @light variant. Emoji and favicon count only once they
  // have a colour, even a literal one like the red fill.
  const std::pair<const char *, ImageURL> cases[] = {
      {"builtin", ImageURL(BuiltinIcon::Cog)},
      {"local", ImageURL::local(QStringLiteral("/tmp/a.png"))},
      {"symbol", ImageURL::symbol(QStringLiteral("∑"))},
      {"emoji with a fill", ImageURL::emoji(QStringLiteral("x")).setFill(ColorLike(QColor(Qt::red)))},
      {"favicon with a tint", ImageURL::favicon(QStringLiteral("a.example")).setBackgroundTint(ThemeColorRole::AccentRed)},
      // Platform icons: drawn in the theme's foreground when they come monochrome.
      {"theme icon", ImageURL::system(QStringLiteral("edit-copy"))},
      {"file icon", ImageURL::fileIcon("/tmp/a.txt")},
      {"shell icon", ImageURL::winShell(QStringLiteral("shell:::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"))},
  };
  for (const auto &[name, url] : cases)
    EXPECT_TRUE(ImageUrl(url).isThemeSensitive()) << name;
  // The same emoji and favicon as above, now without a colour, so it is the fill or the tint that
  // makes the difference and not the type. An invalid reference is not sensitive either.
  for (const ImageURL &url : {ImageURL::emoji(QStringLiteral("x")), ImageURL::favicon(QStringLiteral("a.example")),
                              ImageURL::http(QUrl(QStringLiteral("https://a.example/i.png"))), ImageURL()})
    EXPECT_FALSE(ImageUrl(url).isThemeSensitive()) << url.toString().toStdString();
}

TEST(ImageUrlTest, QmlBuildsAndPassesReferences) {
  // Has to come before the component is compiled, or the import of Orvanta finds no such types.
  // The engine is declared before the component and the object, so it is destroyed after them.
  registerImageQmlTypes();
  QQmlEngine engine;
  QQmlComponent component(&engine);
  // The properties are evaluated while the object is created, so the checks below can read them at
  // once. An icon number out of range such as -5 goes in without an error and comes out as the
  // question mark.
  component.setData(R"(
    import QtQml
    import Orvanta
    QtObject {
      property imageUrl cog: Img.icon(BuiltinIcon.Cog)
      property imageUrl unknown: Img.icon(-5)
      property imageUrl red: cog.withFillColor("red").withBadge(BuiltinIcon.Plus)
      property imageUrl parsed: Img.parse("icon://emoji/x")
      property imageUrl nothing: Img.parse("https://a.example/")
      property bool cogValid: cog.valid
      property bool cogThemed: cog.isThemeSensitive
      property bool nothingValid: nothing.valid
      property string redText: red.toString()
      property string unknownText: unknown.toString()
    })",
                    QUrl());
  std::unique_ptr<QObject> object(component.create());
  // create() returns null when the text does not compile or a type is missing; the error string
  // then says which.
  ASSERT_TRUE(object) << component.errorString().toStdString();
  EXPECT_TRUE(object->property("cogValid").toBool());
  EXPECT_TRUE(object->property("cogThemed").toBool());
  EXPECT_FALSE(object->property("nothingValid").toBool());
  EXPECT_TRUE(object->property("redText").toString().contains(QStringLiteral("badge=plus")));
  // Only the start is compared, because the default fill follows as a query.
  EXPECT_TRUE(object->property("unknownText").toString().startsWith(QStringLiteral("icon://zephrane/question-mark-circle")));
  EXPECT_EQ(object->property("parsed").value<ImageUrl>().url().type(), ImageURL::Type::Emoji);
  EXPECT_EQ(QMetaType::fromName("ImageUrl"), QMetaType::fromType<ImageUrl>());
}

// --- VelmImage -------------------------------------------------------------------------------

// Counts the streams an item starts: each load makes one ImageStream child.
class RequestCounter : public QObject {
public:
  // Install it before the item gets its source, or the first load goes uncounted.
  explicit RequestCounter(QObject *item) { item->installEventFilter(this); }
  int requests = 0;

  bool eventFilter(QObject *, QEvent *event) override {
    // Qt delivers ChildAdded directly while the parent is being set, so the count is right
    // straight after a setter, without running the event loop. Any child counts, so the number
    // stands for loads only as long as the item makes no other children.
    if (event->type() == QEvent::ChildAdded)
      ++requests;
    // False passes the event on; the item must behave as it would without the counter.
    return false;
  }
};

// The counter is declared after the item because its initialiser needs the pointer, and both exist
// before a test sets a source. Signals are recorded from the constructor on, so the list of
// statuses holds the whole course of a load.
struct VelmImageItemTest : ::testing::Test {
  static void SetUpTestSuite() { registerImageQmlTypes(); }

  std::unique_ptr<VelmImageItem> item = std::make_unique<VelmImageItem>();
  RequestCounter counter{item.get()};
  QList<int> statuses;

  VelmImageItemTest() {
    QObject::connect(item.get(), &VelmImageItem::statusChanged, [this] { statuses.append(item->status()); });
  }

  // Only Ready ends this wait with success. A load that ends in Error never meets the condition,
  // so tests of failure wait for Error themselves.
  bool ready() { return waitUntil([this] { return item->status() == VelmImageItem::Ready; }); }
};

TEST_F(VelmImageItemTest, SmallIconIsRequestedAtTwiceItsSize) {
  item->setSize({16, 16});
  item->setSource(QVariant::fromValue(ImageUrl(ImageURL(BuiltinIcon::Bug))));
  // The stream is a child of the item and is there as soon as the source is set, before the
  // picture has arrived.
  const auto *stream = item->findChild<ImageStream *>();
  ASSERT_TRUE(stream);
  // The key ends with the requested pixel size: 16 units at scale 2 make 32.
  EXPECT_TRUE(stream->sizedKey().endsWith(QStringLiteral("|32x32"))) << stream->sizedKey().toStdString();
  ASSERT_TRUE(ready());
  // Built-in icons come with a margin, so the frame is a little larger; the ratio stays 2.
  EXPECT_GE(item->image().width(), 32);
  EXPECT_DOUBLE_EQ(item->image().devicePixelRatio(), 2.0);
  // The implicit size is in units, not pixels: a frame 36 pixels wide at ratio 2 would report 18.
  EXPECT_DOUBLE_EQ(item->implicitWidth(), item->image().width() / 2.0);
}

TEST(VelmImageTest, FramePixelRatio) {
  struct Case {
    QSize frame;
    double scale;
    double ratio;
  };
  // The ratio is the larger side of the frame divided by the 16 units asked for, kept between 1
  // and the scale. 24 / 16 gives 1.5, 64 / 16 gives 4 and is cut to 2, and 8 / 16 gives 0.5 and is
  // raised to 1.
  const Case cases[] = {
      {{32, 32}, 2, 2},   // as requested
      {{64, 64}, 2, 2},   // larger than asked: capped at the scale
      {{24, 24}, 2, 1.5}, // between
      {{8, 8}, 2, 1},     // smaller than the logical size: never below 1
      {{32, 8}, 2, 2},    // the larger side counts
  };
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(VelmImageItem::framePixelRatio(c.frame, 16, 16, c.scale), c.ratio)
        << c.frame.width() << "x" << c.frame.height();
}

TEST(VelmImageTest, LayoutByFillMode) {
  // A 200 × 100 pixel image at ratio 2 (100 × 50 units) in a 60 × 60 item.
  const QSizeF item(60, 60);
  const QSize pixels(200, 100);
  // The target is in item units and the source in image pixels. Stretch fills the item and ignores
  // the shape of the image, so both rectangles are whole.
  auto [target, source] = VelmImageItem::layout(item, pixels, 2, VelmImageItem::Stretch);
  EXPECT_EQ(target, QRectF(0, 0, 60, 60));
  EXPECT_EQ(source, QRectF(0, 0, 200, 100));
  // Fit takes the smaller of 60/100 and 60/50. At 0.6 the picture is 60 × 30, and the free height
  // of 30 is split into 15 above and 15 below.
  std::tie(target, source) = VelmImageItem::layout(item, pixels, 2, VelmImageItem::PreserveAspectFit);
  EXPECT_EQ(target, QRectF(0, 15, 60, 30));
  EXPECT_EQ(source, QRectF(0, 0, 200, 100));
  // Crop takes the larger factor, 1.2, which makes the picture 120 × 60. Half of that width fits
  // into the item, so 100 of the 200 pixels are shown, starting at pixel 50.
  std::tie(target, source) = VelmImageItem::layout(item, pixels, 2, VelmImageItem::PreserveAspectCrop);
  EXPECT_EQ(target, QRectF(0, 0, 60, 60));
  EXPECT_EQ(source, QRectF(50, 0, 100, 100));
}

TEST_F(VelmImageItemTest, EmptyTextSourceIsNull) {
  item->setSize({20, 20});
  item->setSource(QStringLiteral("icon://zephrane/cog"));
  ASSERT_TRUE(ready());
  // Clearing takes effect at once, without a wait: the old picture and the implicit size must not
  // stay behind after the source is gone.
  item->setSource(QString());
  EXPECT_EQ(item->status(), VelmImageItem::Null);
  EXPECT_TRUE(item->image().isNull());
  EXPECT_EQ(item->implicitWidth(), 0);
  EXPECT_EQ(item->implicitHeight(), 0);
}

TEST_F(VelmImageItemTest, NoSizeLoadsNothingUntilSized) {
  item->setSource(QStringLiteral("icon://zephrane/book"));
  // Runs the event loop for a moment, so that a request made late and not in the setter would be
  // caught as well.
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_EQ(counter.requests, 0);
  EXPECT_EQ(item->status(), VelmImageItem::Null);
  // Width and height arrive in one call and cause one request. Loading had only been waiting for a
  // size, so the source need not be set again.
  item->setSize({18, 18});
  EXPECT_EQ(counter.requests, 1);
  ASSERT_TRUE(ready());
  EXPECT_DOUBLE_EQ(item->image().devicePixelRatio(), 2.0);
}

TEST_F(VelmImageItemTest, SourceSizeAloneIsEnough) {
  // The source size stands in for the missing item size and is doubled in the same way, from 19 to
  // 38 pixels.
  item->setSourceSize({19, 19});
  item->setSource(QStringLiteral("icon://zephrane/book"));
  EXPECT_EQ(counter.requests, 1);
  ASSERT_TRUE(ready());
  EXPECT_DOUBLE_EQ(item->image().devicePixelRatio(), 2.0);
  EXPECT_TRUE(item->findChild<ImageStream *>()->sizedKey().endsWith(QStringLiteral("|38x38")));
}

TEST_F(VelmImageItemTest, CachedImageNeverPassesLoading) {
  // Another item fills the shared cache first. The second must ask for the same source at the same
  // size, since the size is part of the key.
  VelmImageItem first;
  first.setSize({21, 21});
  first.setSource(QStringLiteral("icon://zephrane/cart"));
  ASSERT_TRUE(waitUntil([&] { return first.status() == VelmImageItem::Ready; }));

  item->setSize({21, 21});
  item->setSource(QStringLiteral("icon://zephrane/cart"));
  // Read straight after the setter, with no event loop in between, so the picture can only have
  // come from the cache. The recorded list then shows that Loading was not passed through, not
  // even briefly.
  EXPECT_EQ(item->status(), VelmImageItem::Ready);
  EXPECT_EQ(statuses, QList<int>{VelmImageItem::Ready});
}

TEST_F(VelmImageItemTest, WhichPropertiesReload) {
  item->setSize({22, 22});
  item->setSource(QStringLiteral("icon://zephrane/keyboard"));
  ASSERT_TRUE(ready());
  // The changes build on one another: the margins stay on and the fallback stays off for the steps
  // after them. The order therefore matters to the last check of this test, which sets the margins
  // to the value they already have.
  const std::pair<const char *, std::function<void()>> reloading[] = {
      {"safetyMargins", [&] { item->setSafetyMargins(true); }},
      {"fallbackEnabled", [&] { item->setFallbackEnabled(false); }},
      {"sourceSize", [&] { item->setSourceSize({23, 23}); }},
      {"source", [&] { item->setSource(QStringLiteral("icon://zephrane/cog")); }},
  };
  for (const auto &[name, change] : reloading) {
    // Taken anew for each step, so a property that starts two loads fails under its own name and
    // does not disturb the next step.
    const int before = counter.requests;
    change();
    EXPECT_EQ(counter.requests, before + 1) << name;
    ASSERT_TRUE(ready()) << name;
  }
  // These two settings do not change which picture is needed. The fill mode only affects how the
  // present one is laid out.
  const int before = counter.requests;
  item->setCache(false);
  item->setFillMode(VelmImageItem::Stretch);
  EXPECT_EQ(counter.requests, before) << "cache and fillMode";
  // Setting a value it already has does nothing.
  item->setSafetyMargins(true);
  EXPECT_EQ(counter.requests, before);
}

TEST_F(VelmImageItemTest, ResizeRepaintsWithoutRequest) {
  item->setSize({24, 24});
  item->setSource(QStringLiteral("icon://zephrane/info-01"));
  ASSERT_TRUE(ready());
  // The cache key of a QImage changes when its data is replaced or modified, so an equal key later
  // means that the very same picture is still shown.
  const qint64 key = item->image().cacheKey();
  const int before = counter.requests;
  // The item grows to twice the width it was loaded for and still keeps its frame: a resize after
  // loading changes the layout only.
  item->setSize({48, 30});
  EXPECT_EQ(counter.requests, before);
  EXPECT_EQ(item->image().cacheKey(), key);
  EXPECT_EQ(item->status(), VelmImageItem::Ready);
}

TEST_F(VelmImageItemTest, FailedLoadEndsInError) {
  item->setSize({25, 25});
  // With the fallback on, a substitute picture could be shown and the item would not end in Error.
  item->setFallbackEnabled(false);
  item->setSource(QStringLiteral("icon://local/nonexistent/file.png"));
  ASSERT_TRUE(waitUntil([&] { return item->status() == VelmImageItem::Error; }));
  EXPECT_TRUE(item->image().isNull());
}

TEST(VelmImageThemeTest, ThemeChangeReloadsOnlyThemeDependentImages) {
  ThemeService::instance(); // installed before the items, as the start-up installs its own
  QTemporaryDir dir;
  const QString png = dir.filePath(QStringLiteral("p.png"));
  {
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testsupport::pngBytes(8, Qt::blue));
  }
  // The last value says whether a change of theme must start a second load.
  const std::tuple<const char *, ImageURL, bool> cases[] = {
      {"builtin", ImageURL(BuiltinIcon::Cog), true},
      {"local", ImageURL::local(png), true},
      {"symbol", ImageURL::symbol(QStringLiteral("∑")), true},
      {"filled emoji", ImageURL::emoji(QStringLiteral("😀")).setFill(ColorLike(QColor(Qt::red))), true},
      {"tinted favicon", ImageURL::favicon(QStringLiteral("a.invalid")).setBackgroundTint(ThemeColorRole::AccentBlue),
       true},
      {"emoji", ImageURL::emoji(QStringLiteral("😀")), false},
      // Without a favicon service it fails: the question mark it falls back to is the theme's.
      {"failed favicon", ImageURL::favicon(QStringLiteral("a.invalid")), true},
  };
  std::vector<std::unique_ptr<VelmImageItem>> items;
  std::vector<std::unique_ptr<RequestCounter>> counters;
  // The counter is attached before the source is set, so the first load is counted too and the
  // totals below start from 1.
  for (const auto &[name, url, reloads] : cases) {
    items.push_back(std::make_unique<VelmImageItem>());
    counters.push_back(std::make_unique<RequestCounter>(items.back().get()));
    items.back()->setSize({26, 26});
    items.back()->setSource(QVariant::fromValue(ImageUrl(url)));
  }
  // Waits until no item is loading any more and does not ask for Ready, because for this test it
  // does not matter how a load ended. A load still under way would blur the count.
  ASSERT_TRUE(waitUntil([&] {
    return std::ranges::all_of(items, [](const auto &i) { return i->status() != VelmImageItem::Loading; });
  }));
  ThemeService *themes = ThemeService::instance();
  // Sets the theme that is already current. No colour changes, so the reloads must come from the
  // notice of the change and not from a comparison of colours.
  ASSERT_TRUE(themes->setTheme(themes->theme()->id()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto &[name, url, reloads] = cases[i];
    // Read without waiting: a sensitive item starts its second load inside setTheme, and the
    // others must stay at one.
    EXPECT_EQ(counters[i]->requests, reloads ? 2 : 1) << name;
  }
}

// The ink of a picture: the colour of its most opaque pixel.
QColor inkOf(const QImage &image) {
  // Starts out invalid, so the first pixel is taken whatever its alpha. Later ones replace it only
  // when they are more opaque; at a tie the earlier pixel stays. An empty image gives back the
  // invalid colour.
  QColor best;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x)
      if (const QColor c = argb.pixelColor(x, y); !best.isValid() || c.alpha() > best.alpha())
        best = c;
  return best;
}

// Allows 8 steps per channel, so 100 matches 108 but not 109. Alpha is left out, because rendering
// may leave even the strongest pixel slightly transparent.
bool sameInk(const QColor &a, const QColor &b) {
  return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
}

// A shell icon that does not load (a Control Panel item here) shows the question mark in the
// theme's text colour. After a change of theme the shown one is drawn again, and a new item of
// the same reference is not handed the old theme's picture from the cache.
TEST(VelmImageThemeTest, AFallbackIsDrawnForTheCurrentTheme) {
  registerImageQmlTypes();
  ThemeService *themes = ThemeService::instance();
  const QString before = themes->theme()->id();
  // Runs on every way out, including the early return of a failed assertion, so later tests find
  // the theme they expect.
  const auto restore = qScopeGuard([&] { themes->setTheme(before); });
  ASSERT_TRUE(themes->setTheme(QStringLiteral("orvanta-dark")));
  const QString source = QStringLiteral("icon://win-shell/::{26EE0668-A00A-44D7-9371-BEB064C98683}");
  // Asks for a picture as well as the status, since the colour checks need pixels to read.
  const auto shown = [](VelmImageItem &item) {
    return waitUntil([&] { return item.status() == VelmImageItem::Ready && !item.image().isNull(); });
  };

  VelmImageItem item;
  RequestCounter counter(&item);
  item.setSize({27, 27});
  item.setSource(source);
  ASSERT_TRUE(shown(item));
  const QColor dark = themes->theme()->color(ThemeColorRole::CoreForeground);
  EXPECT_TRUE(sameInk(inkOf(item.image()), dark)) << inkOf(item.image()).name().toStdString();

  ASSERT_TRUE(themes->setTheme(QStringLiteral("orvanta-light")));
  const QColor light = themes->theme()->color(ThemeColorRole::CoreForeground);
  // Guards the test itself: if the two themes had nearly the same text colour, a stale picture
  // would pass all the checks below.
  ASSERT_FALSE(sameInk(dark, light));
  EXPECT_EQ(counter.requests, 2);
  // Waits for the colour and not for the status, because the item may still show the old picture
  // when the theme has just changed.
  ASSERT_TRUE(waitUntil([&] { return sameInk(inkOf(item.image()), light); }))
      << inkOf(item.image()).name().toStdString();

  // Same source and same size as the first item, so only a cache that tells the themes apart gives
  // the light picture here.
  VelmImageItem later;
  later.setSize({27, 27});
  later.setSource(source);
  ASSERT_TRUE(shown(later));
  EXPECT_TRUE(sameInk(inkOf(later.image()), light)) << inkOf(later.image()).name().toStdString();
}

} // namespace
