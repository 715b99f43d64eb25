/*
 * Registers the two screenshot commands and gives them their icons and keywords; the scanning,
 * listing and pasting happen in the screenshot service, the view host and ScreenshotActions.
 */
#include "server/system/screenshots_extension.h"

#include "server/images/builtin_icons.h"

namespace {

ImageURL screenshotIcon() { return ImageURL(BuiltinIcon::Screenshot).setBackgroundTint(ThemeColorRole::AccentBlue); }

} // namespace

ScreenshotsExtension::ScreenshotsExtension() {
  addCommand(std::make_shared<SearchScreenshotsCommand>());
  addCommand(std::make_shared<PasteLastScreenshotCommand>());
}

ImageURL ScreenshotsExtension::iconUrl() const { return screenshotIcon(); }

ImageURL SearchScreenshotsCommand::iconUrl() const { return screenshotIcon(); }

QStringList SearchScreenshotsCommand::keywords() const {
  return {QStringLiteral("browse screenshots"), QStringLiteral("screen recordings"), QStringLiteral("video captures")};
}

ImageURL PasteLastScreenshotCommand::iconUrl() const { return screenshotIcon().setBadge(BuiltinIcon::CopyClipboard); }

// Returns without waiting for the paste: pasteLatestScreenshot() starts a scan and acts when its
// result arrives, so success or failure shows up only as a toast or a closed window.
void PasteLastScreenshotCommand::execute(const CommandController &controller) {
  ScreenshotActions::pasteLatestScreenshot(controller.context());
}
