// The paste entry of action panels: pastes a content fixed when the panel was built, or made as it
// runs, into the window the user came from, named after the application in front, and closes the launcher
// window so that window gets the focus back. Offered only where the paste service exists and can
// paste; the clipboard history's paste entry derives from it. The application in front is asked of
// the runtime it is handed (none: the title names no application).
//
// GUI thread only.
#pragma once

#include "server/clipboard/clipboard_selection.h"
#include "server/images/builtin_icons.h"
#include "server/images/image_url.h"
#include "server/views/actions.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class AppRuntime;
class ApplicationContext;
class ServiceRegistry;

class PasteToFocusedWindowAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(PasteToFocusedWindowAction)

public:
  PasteToFocusedWindowAction(ClipboardContent content, AppRuntime *apps,
                             ImageURL icon = ImageURL(BuiltinIcon::CopyClipboard));
  // The content is made by `source` each time the action runs.
  using ContentSource = std::function<ClipboardContent()>;
  PasteToFocusedWindowAction(ContentSource source, AppRuntime *apps, ImageURL icon = ImageURL(BuiltinIcon::CopyClipboard));
  ~PasteToFocusedWindowAction() override;

  // "Paste to <app>" with the app's icon while an application is in front, read when shown.
  QString title() const override;
  std::optional<ImageURL> icon() const override;
  void execute(ApplicationContext *context) override;

  // The fixed content; empty for one made as it runs.
  const ClipboardContent &content() const { return m_content; }

protected:
  bool m_concealed = false;

private:
  ClipboardContent m_content;
  ContentSource m_source;
  QPointer<AppRuntime> m_apps;
};

// Whether the registry's paste service exists and can paste: where callers offer the action.
bool canPasteToFocusedWindow(const ServiceRegistry *services);
