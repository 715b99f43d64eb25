// The copy entry of action panels: copies a value fixed when the panel was built (a path, a name,
// an id, a result), or one made as it runs (a text of megabytes that a panel built at every
// selection must not decode), and confirms with the HUD, which closes the launcher window.
// Running it again copies the same value again. A copy the clipboard refuses shows a danger toast and leaves the
// window open, so the user never pastes what was on the clipboard before without knowing.
//
// GUI thread only.
#pragma once

#include "server/clipboard/abstract_clipboard_server.h"
#include "server/clipboard/clipboard_selection.h"
#include "server/images/builtin_icons.h"
#include "server/images/image_url.h"
#include "server/views/actions.h"

#include <QCoreApplication>
#include <QString>

#include <functional>

class ApplicationContext;

class CopyToClipboardAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(CopyToClipboardAction)

public:
  // An empty title is "Copy to clipboard".
  explicit CopyToClipboardAction(ClipboardContent content, const QString &title = {},
                                 ClipboardCopyOptions options = {},
                                 ImageURL icon = ImageURL(BuiltinIcon::CopyClipboard));
  // The content is made by `source` each time the action runs.
  using ContentSource = std::function<ClipboardContent()>;
  explicit CopyToClipboardAction(ContentSource source, const QString &title = {}, ClipboardCopyOptions options = {},
                                 ImageURL icon = ImageURL(BuiltinIcon::CopyClipboard));
  ~CopyToClipboardAction() override;

  void execute(ApplicationContext *context) override;

  // The fixed content; empty for one made as it runs.
  const ClipboardContent &content() const { return m_content; }
  const ClipboardCopyOptions &options() const { return m_options; }

private:
  ClipboardContent m_content;
  ContentSource m_source;
  ClipboardCopyOptions m_options;
};

// Copies through the registry's clipboard service. When there is none, or it refuses the content,
// shows the danger toast "Failed to copy to clipboard" and answers false; the window stays as it is.
bool copyToClipboard(ApplicationContext *context, const ClipboardContent &content,
                     const ClipboardCopyOptions &options = {});
