// Shell and stock icons: null images on bad input, the All Tasks folder's items and its
// case rules, bitmap conversion with and without alpha, stock icons at the larger side, and both
// kinds drawn through the image stream with the Windows icons handed over.
#include "server/core/hook_guard.h"
#include "server/platform/windows/windows_shell_icons.h"

#include "server/images/image_rendering.h"
#include "server/images/image_stream.h"
#include "server/platform/windows/tests/simulated_world.h"

#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace testworld;
using namespace Qt::StringLiterals;

QColor colour(std::uint32_t argb) { return QColor::fromRgba(argb); }

// Whether every pixel of the image has the colour.
bool flat(const QImage &image, QColor expected) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != expected)
        return false;
  return true;
}

TEST(ShellIcons, NullImagesForEmptyOrUnknownInput) {
  const World world;
  const QString existing = World::text(world.file(world.root / "a.txt"));
  EXPECT_TRUE(loadShellIcon(existing, {}).isNull());
  EXPECT_TRUE(loadShellIcon(existing, {0, 32}).isNull());
  EXPECT_TRUE(loadShellIcon({}, {32, 32}).isNull());
  EXPECT_TRUE(loadShellIcon(World::text(world.root / "missing.txt"), {32, 32}).isNull());
  EXPECT_TRUE(loadStockIcon(77, {}).isNull());
  EXPECT_TRUE(loadStockIcon(100000, {32, 32}).isNull()) << "no such stock icon";
  EXPECT_TRUE(imageFromBitmap(nullptr).isNull());
}

TEST(ShellIcons, AShellItemsIconAtTheRequestedSize) {
  const World world;
  const std::string path = world.file(world.root / "a.txt").string();
  const QImage image = loadShellIcon(QString::fromStdString(path), {24, 32});
  EXPECT_EQ(image.size(), QSize(24, 32));
  EXPECT_EQ(image.format(), QImage::Format_ARGB32);
  EXPECT_TRUE(flat(image, colour(win32sim::shellItemColour(path))));

  const QImage packaged = loadShellIcon(u"shell:AppsFolder\\Vendor.Mail!App"_s, {16, 16});
  EXPECT_TRUE(flat(packaged, colour(win32sim::shellItemColour("shell:AppsFolder\\Vendor.Mail!App"))));
  EXPECT_NE(packaged.pixelColor(0, 0), image.pixelColor(0, 0)) << "each item has its own colour";
}

// The only test that reaches the All Tasks folder: its cache is built once per process.
TEST(ShellIcons, AllTasksItemsAreFoundIgnoringCaseBehindACaseSensitivePrefix) {
  const World world;
  World::desktop().setAllTasksItems(std::vector<win32sim::AllTasksItem>{
      {"Microsoft.Display"}, {"Broken", true}, {"MICROSOFT.display", false}, {"Microsoft.Sound"}});
  const QString prefix = u"::{ED7BA470-8E54-465E-825C-99712043E01C}\\"_s;
  const QColor display = colour(win32sim::shellItemColour(prefix.toStdString() + "Microsoft.Display"));

  EXPECT_TRUE(flat(loadShellIcon(prefix + "microsoft.DISPLAY", {32, 32}), display))
      << "another letter case finds the first item of that name";
  EXPECT_FALSE(loadShellIcon(prefix + "Microsoft.Sound", {32, 32}).isNull());
  EXPECT_TRUE(loadShellIcon(prefix + "Broken", {32, 32}).isNull()) << "an item without a readable name";
  EXPECT_TRUE(loadShellIcon(prefix + "Microsoft.Mouse", {32, 32}).isNull()) << "not in the folder";
  EXPECT_TRUE(loadShellIcon(prefix.toLower() + "Microsoft.Display", {32, 32}).isNull())
      << "a lower-case prefix is parsed whole, not looked up";
  EXPECT_EQ(World::desktop().allTasksEnumerationCount(), 1u) << "enumerated once for every lookup";
}

TEST(ShellIcons, ABitmapWithoutAlphaBecomesOpaqueOneWithAlphaKeepsIt) {
  const std::uint32_t noAlpha[] = {0x00112233, 0x00445566, 0x00000000, 0x00abcdef};
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, noAlpha);
  QImage image = imageFromBitmap(bitmap);
  DeleteObject(bitmap);
  ASSERT_EQ(image.size(), QSize(2, 2));
  EXPECT_EQ(image.pixel(0, 0), 0xff112233u);
  EXPECT_EQ(image.pixel(1, 0), 0xff445566u) << "rows top-down";
  EXPECT_EQ(image.pixel(0, 1), 0xff000000u);
  EXPECT_EQ(image.pixel(1, 1), 0xffabcdefu);

  const std::uint32_t someAlpha[] = {0x00112233, 0xff445566, 0x80000000, 0x00abcdef};
  bitmap = CreateBitmap(2, 2, 1, 32, someAlpha);
  image = imageFromBitmap(bitmap);
  DeleteObject(bitmap);
  EXPECT_EQ(image.pixel(0, 0), 0x00112233u);
  EXPECT_EQ(image.pixel(1, 0), 0xff445566u);
  EXPECT_EQ(image.pixel(0, 1), 0x80000000u);
}

TEST(ShellIcons, AStockIconIsDrawnAtTheLargerSide) {
  const QImage shield = loadStockIcon(SIID_SHIELD, {32, 48});
  EXPECT_EQ(shield.size(), QSize(48, 48));
  EXPECT_TRUE(flat(shield, colour(win32sim::stockIconColour(77))));
}

// Waits for the first frame or failure of one stream.
QImage streamed(const ImageURL &url, QSize size) {
  ImageStream stream(url, size, {.safetyMargins = false, .cache = false, .fallbackEnabled = false});
  QImage frame;
  bool failed = false;
  QObject::connect(&stream, &ImageStream::frameReady, [&](const QImage &image) { frame = image; });
  QObject::connect(&stream, &ImageStream::failed, [&] { failed = true; });
  stream.start();
  EXPECT_TRUE(testsupport::waitUntil([&] { return !frame.isNull() || failed; }));
  return frame;
}

TEST(ShellIcons, TheImageStreamDrawsShellItemsAndStockIcons) {
  const World world;
  const std::string path = world.file(world.root / "b.txt").string();
  core::HookGuard icons = ImageRendering::scopedShellIcons(std::make_shared<WindowsShellIcons>());
  const QImage item = streamed(ImageURL::winShell(QString::fromStdString(path)), {40, 40});
  const QImage stock = streamed(ImageURL::winStock(77), {36, 36});
  const QImage missing = streamed(ImageURL::winStock(100000), {36, 36});
  icons.reset();

  ASSERT_FALSE(item.isNull());
  EXPECT_EQ(item.pixelColor(item.width() / 2, item.height() / 2), colour(win32sim::shellItemColour(path)));
  ASSERT_FALSE(stock.isNull());
  EXPECT_EQ(stock.pixelColor(stock.width() / 2, stock.height() / 2), colour(win32sim::stockIconColour(77)));
  EXPECT_TRUE(missing.isNull()) << "an unknown stock icon fails the stream";
}

} // namespace
