/*
 * Moves clipboard content between the extension's records and the application's clipboard types.
 * Copying and pasting first reduce the record to a single form with toClipboardContent, then hand
 * it to their service and turn its yes or no into a result. Clearing and reading need neither
 * service, as they work on the system clipboard directly.
 */
#include "server/extensions/api/ext_clipboard_service.h"

#include "server/clipboard/clipboard_service.h"
#include "server/clipboard/paste_service.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

namespace {

std::string clipboardText(const char *text) {
  return QCoreApplication::translate("ExtClipboardService", text).toStdString();
}

QString clipboardQString(const std::string &utf8) { return QString::fromStdString(utf8); }

} // namespace

namespace tsapi {

::ClipboardContent toClipboardContent(const ClipboardContent &content) {
  // The order of these tests decides which form wins, and presence is enough for HTML: an empty
  // "html" beside the text "a" still gives ClipboardHtml. URLs sent along with HTML are dropped.
  if (content.html)
    return ClipboardHtml{.html = clipboardQString(*content.html),
                         .text = content.text ? std::optional<QString>(clipboardQString(*content.text)) : std::nullopt};
  // An empty list must fall through, so that "urls" as [] with the text "a" copies the text
  // instead of a list of nothing.
  if (content.urls && !content.urls->empty()) {
    ClipboardUrlList list;
    for (const std::string &url : *content.urls)
      list.urls.push_back(QUrl(clipboardQString(url), QUrl::TolerantMode));
    return list;
  }
  // Text that is present but empty is still text, not the empty variant.
  if (content.text)
    return ClipboardText{.text = clipboardQString(*content.text)};
  return std::monostate{};
}

} // namespace tsapi

ExtClipboardService::ExtClipboardService(tsapi::RpcTransport *channel, ClipboardService *clipboard, PasteService *paste)
    : tsapi::AbstractClipboard(channel), m_clipboard(clipboard), m_paste(paste) {}

tsapi::Future<void> ExtClipboardService::copy(tsapi::ClipboardContent content, bool concealed) {
  if (!m_clipboard)
    return tsapi::failed<void>(clipboardText("The clipboard is not available"));
  // Kept in a variable because it is needed again after the call, to tell a failed copy from a
  // request that held nothing.
  const ::ClipboardContent converted = tsapi::toClipboardContent(content);
  const bool copied = m_clipboard->copyContent(converted, ClipboardCopyOptions{.concealed = concealed});
  // Nothing to copy is no failure: the clipboard service has logged it and the clipboard is as it was.
  if (!copied && !std::holds_alternative<std::monostate>(converted))
    return tsapi::failed<void>(clipboardText("Failed to copy to the clipboard"));
  return tsapi::succeeded();
}

tsapi::Future<void> ExtClipboardService::paste(tsapi::ClipboardContent content) {
  if (!m_paste)
    return tsapi::failed<void>(clipboardText("Pasting is not available"));
  const ::ClipboardContent converted = tsapi::toClipboardContent(content);
  // The paste is attempted even for empty content; the variant test only decides whether a refusal
  // counts as a failure.
  if (!m_paste->pasteContent(converted, ClipboardCopyOptions{}, false) && !std::holds_alternative<std::monostate>(converted))
    return tsapi::failed<void>(clipboardText("Failed to paste"));
  return tsapi::succeeded();
}

tsapi::Future<void> ExtClipboardService::clear() {
  // The system clipboard only: the history keeps what it recorded.
  QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
  return tsapi::succeeded();
}

tsapi::Future<tsapi::ClipboardContent> ExtClipboardService::readContent() {
  const SystemClipboardContent current = readSystemClipboard();
  // Text is filled even when it is empty, so the answer has this member in every case, while
  // "html" and "urls" appear only when the clipboard holds them. Unlike copying, reading can
  // report several forms at once.
  tsapi::ClipboardContent content{.text = current.text.toStdString(), .html = std::nullopt, .urls = std::nullopt};
  if (current.html)
    content.html = current.html->toStdString();
  if (!current.urls.isEmpty()) {
    std::vector<std::string> urls;
    for (const QUrl &url : current.urls)
      urls.push_back(url.toString().toStdString());
    content.urls = std::move(urls);
  }
  return tsapi::ready<tsapi::ClipboardContent>(std::move(content));
}
