// The Clipboard namespace of one command run: copying and pasting what the extension hands over,
// emptying the clipboard and reading what it holds. Copies go through the clipboard history's
// service, so a concealed copy is kept out of every history; pastes through the paste service.
// Everything answers at once.
//
// GUI thread only.
#pragma once

#include "server/clipboard/clipboard_selection.h"
#include "server/extensions/api/services.h"

class ClipboardService;
class PasteService;

namespace tsapi {
// What the clipboard service is asked to copy: the HTML (with its text when there is one), else a
// non-empty URL list, else the text, else nothing.
::ClipboardContent toClipboardContent(const ClipboardContent &content);
} // namespace tsapi

class ExtClipboardService final : public tsapi::AbstractClipboard {
  Q_OBJECT

public:
  // Both are borrowed and may be null: copying, or pasting, is then not available.
  ExtClipboardService(tsapi::RpcTransport *channel, ClipboardService *clipboard, PasteService *paste);

  tsapi::Future<void> copy(tsapi::ClipboardContent content, bool concealed) override;
  tsapi::Future<void> paste(tsapi::ClipboardContent content) override;
  tsapi::Future<void> clear() override;
  tsapi::Future<tsapi::ClipboardContent> readContent() override;

private:
  ClipboardService *m_clipboard;
  PasteService *m_paste;
};
