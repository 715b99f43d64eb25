#include "server/browser/views/browser_rows_section.h"

#include "server/apps/app_actions.h"
#include "server/clipboard/clipboard_selection.h"
#include "server/snippets/views/create_shortcut_action.h"
#include "server/snippets/views/shortcut_actions.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/copy_to_clipboard_action.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

// The translation context of the shared panel texts.
struct BrowserRowTexts {
  Q_DECLARE_TR_FUNCTIONS(BrowserRowsSection)
};

} // namespace

std::unique_ptr<ActionPanelState> browserRowPanel(const std::string &url, const std::string &title,
                                                  const BrowserRowDetailSwitch &detail) {
  const QString address = QString::fromStdString(url);
  const QString name = QString::fromStdString(title);
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);

  ActionPanelSectionState *main = panel->addSection();
  main->addAction(std::make_shared<OpenInBrowserAction>(QUrl(address, QUrl::TolerantMode),
                                                        OpenInBrowserAction::tr("Open in browser")));
  AbstractAction *pane = main->addAction(std::make_shared<StaticAction>(
      detail.detailShown ? BrowserRowTexts::tr("Hide Details") : BrowserRowTexts::tr("Show Details"),
      ImageURL::builtin(BuiltinIcon::AppWindowSidebarRight), std::function<void()>([toggle = detail.detailToggleHandler] {
        if (toggle)
          toggle();
      })));
  pane->shortcuts = {Keyboard::Shortcut(Qt::Key_I, Qt::ControlModifier)};
  AbstractAction *copyUrl =
      main->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{address}, BrowserRowTexts::tr("Copy URL")));
  copyUrl->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::CopyAction)};
  main->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{name}, BrowserRowTexts::tr("Copy Title")));
  ImageURL shortcutIcon = ImageURL::builtin(BuiltinIcon::ArrowsContract);
  shortcutIcon.setBackgroundTint(ThemeColorRole::AccentRed);
  main->addAction(std::make_shared<CreateShortcutAction>(ShortcutPrefill{address, name, {}, {}},
                                                         BrowserRowTexts::tr("Convert to shortcut"), shortcutIcon));
  return panel;
}
