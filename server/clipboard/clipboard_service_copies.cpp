#include "server/clipboard/clipboard_service.h"

#include "server/clipboard/drag_and_drop_mime_data.h"
#include "server/core/directories.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QUrl>

// What the service puts on the system's clipboard, and what it puts back after a paste.

Q_DECLARE_LOGGING_CATEGORY(lcClipboardService)

namespace {

// The mark of a copy the history does not keep.
const QString kConcealedFormat = QStringLiteral("orvanta/concealed");

} // namespace

bool ClipboardService::writeToServer(QMimeData *data, const ClipboardCopyOptions &options) {
  if (options.marked())
    data->setData(kConcealedFormat, QByteArrayLiteral("1"));
  return m_server->setMimeData(data, options);
}

bool ClipboardService::copyText(const QString &text, const ClipboardCopyOptions &options) {
  auto *data = new QMimeData;
  const QByteArray bytes = text.toUtf8();
  data->setData(QStringLiteral("text/plain"), bytes);
  data->setData(QStringLiteral("text/plain;charset=utf-8"), bytes);
  return writeToServer(data, options);
}

bool ClipboardService::copyFile(const QString &path, const ClipboardCopyOptions &options) {
  auto *data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(path)});
  return writeToServer(data, options);
}

bool ClipboardService::copyMimeData(QMimeData *data, const ClipboardCopyOptions &options) {
  return writeToServer(data, options);
}

bool ClipboardService::copyContent(const ClipboardContent &content, const ClipboardCopyOptions &options) {
  if (const auto *file = std::get_if<ClipboardFilePath>(&content))
    return copyFile(file->path, options);
  if (const auto *text = std::get_if<ClipboardText>(&content))
    return copyText(text->text, options);
  if (const auto *html = std::get_if<ClipboardHtml>(&content)) {
    auto *data = new QMimeData;
    data->setData(QStringLiteral("text/html"), html->html.toUtf8());
    if (html->text)
      data->setData(QStringLiteral("text/plain"), html->text->toUtf8());
    return writeToServer(data, options);
  }
  if (const auto *id = std::get_if<ClipboardSelectionId>(&content))
    return copySelectionRecord(id->id, options);
  if (std::holds_alternative<ClipboardUrlList>(content)) {
    if (std::unique_ptr<QMimeData> data = contentToMimeData(content))
      return writeToServer(data.release(), options);
  }
  qCWarning(lcClipboardService) << "attempt to copy NoData content";
  return false;
}

bool ClipboardService::clear() {
  QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
  return true;
}

std::unique_ptr<DragAndDropSelectionMimeData>
ClipboardService::createDragMimeData(const ClipboardSelection &selection) const {
  return std::make_unique<DragAndDropSelectionMimeData>(selection, core::runtimeDir() / "orvanta-drag-image");
}

SystemClipboardContent readSystemClipboard() {
  SystemClipboardContent content;
  const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (!data)
    return content;
  if (data->hasUrls())
    content.urls = data->urls();
  if (data->hasHtml())
    content.html = data->html();
  if (data->hasText())
    content.text = data->text();
  return content;
}

void ClipboardService::holdRestoreSnapshot() { m_snapshotHeld = true; }

void ClipboardService::releaseRestoreSnapshot() { m_snapshotHeld = false; }

void ClipboardService::scheduleRestore(int delayMs) {
  if (!m_restoreSnapshot || m_restoreSnapshot->offers.isEmpty()) {
    m_snapshotHeld = false;
    return;
  }
  m_restoreTimer.stop();
  m_restoreTimer.setInterval(delayMs);
  m_restoreTimer.start();
}

void ClipboardService::restore() {
  m_snapshotHeld = false;
  if (!m_restoreSnapshot || m_restoreSnapshot->offers.isEmpty())
    return;
  ClipboardCopyOptions options{.concealed = false, .transient = true, .sourceApp = m_restoreSnapshot->source};
  writeToServer(selectionToMimeData(*m_restoreSnapshot).release(), options);
  m_restoreSnapshot.reset();
}
