#include "server/app/builtin_extensions.h"

#include "server/ai/chat/ai_extension.h"
#include "server/ai/tools/builtin_tools.h"
#include "server/browser/views/browser_extension.h"
#include "server/calculator/views/calculator_extension.h"
#include "server/clipboard/views/clipboard_extension.h"
#include "server/core/service_registry.h"
#include "server/desktop/abstract_power_manager.h"
#include "server/dictation/views/dictation_extension.h"
#include "server/extensions/core/developer_extension.h"
#include "server/extensions/core/orvanta_extension.h"
#include "server/extensions/store/raycast_compat_extension.h"
#include "server/files/views/file_extension.h"
#include "server/pickers/font_extension.h"
#include "server/snippets/views/shortcut_extension.h"
#include "server/snippets/views/snippet_extension.h"
#include "server/system/media_extension.h"
#include "server/system/power_management_extension.h"
#include "server/system/screenshot_service.h"
#include "server/system/screenshots_extension.h"
#include "server/system/window_management_extension.h"
#include "server/themes/views/theme_extension.h"

std::vector<std::shared_ptr<AbstractCommandRepository>> makeBuiltinExtensions(ServiceRegistry &registry) {
  std::vector<std::shared_ptr<AbstractCommandRepository>> extensions;
  extensions.push_back(std::make_shared<ClipboardExtension>(registry.clipboard(), AI::clipboardToolContributions()));
  extensions.push_back(std::make_shared<FileExtension>(registry.fileService(), AI::fileToolContributions()));
  if (PowerManagerHolder *power = registry.powerManager(); power && power->manager)
    extensions.push_back(std::make_shared<PowerManagementExtension>());
  extensions.push_back(std::make_shared<BrowserExtension>());
  extensions.push_back(std::make_shared<RaycastCompatExtension>());
  extensions.push_back(std::make_shared<OrvantaExtension>(AI::coreToolContributions()));
  extensions.push_back(std::make_shared<CalculatorExtension>(registry.calculator()));
  extensions.push_back(std::make_shared<ShortcutExtension>());
  // Its commands follow what the window manager can do, asked once here.
  extensions.push_back(std::make_shared<WindowManagementExtension>(registry.windowManager()));
  extensions.push_back(std::make_shared<ThemeExtension>());
  extensions.push_back(std::make_shared<FontExtension>());
  if (const ScreenshotService *screenshots = registry.screenshotService(); screenshots && screenshots->provider())
    extensions.push_back(std::make_shared<ScreenshotsExtension>());
  extensions.push_back(std::make_shared<DeveloperExtension>());
  extensions.push_back(std::make_shared<SnippetExtension>(registry.snippetService()));
  extensions.push_back(std::make_shared<DictationExtension>(registry.dictation()));
  extensions.push_back(std::make_shared<AiExtension>());
  extensions.push_back(std::make_shared<MediaExtension>());
  return extensions;
}
