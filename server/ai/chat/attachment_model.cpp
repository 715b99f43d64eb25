/*
 * Collects attachments for one message from paths, URLs and the clipboard, with the slow reading
 * and decoding done on worker threads. addFiles and paste ask canAdd, start a job and hand its
 * future to appendPending, which lists a loading item and waits for the job. finishPending then
 * looks the item up by id, since the list may have changed meanwhile, and stores either content or
 * an error. Workers get copies of their input and return a result, so they don't touch the item
 * list.
 */
#include "server/ai/chat/attachment_model.h"

#include "server/ai/chat/chat_session.h"
#include "server/ai/chat/conversation_list_model.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QtQml/qqml.h>

#include <algorithm>

namespace {

QString trModel(const char *text) { return QCoreApplication::translate("AttachmentModel", text); }

QByteArray pastedImageName() { return (trModel("Pasted image") + QStringLiteral(".png")).toUtf8(); }

} // namespace

AttachmentModel::AttachmentModel(QObject *parent) : QObject(parent) { m_items.reserve(AttachmentLimits::kMaxItems); }

QVariantList AttachmentModel::items() const {
  QVariantList list;
  list.reserve(qsizetype(m_items.size()));
  for (const Item &item : m_items) {
    QVariantMap map{{QStringLiteral("id"), item.id},
                    {QStringLiteral("name"), item.name},
                    {QStringLiteral("loading"), item.loading},
                    {QStringLiteral("error"), item.error}};
    const std::shared_ptr<const FileAttachment> &file = item.content.file();
    ImageURL preview;
    if (file && file->isImage())
      preview = file->preview;
    else
      preview = ImageURL::fileIcon(QFileInfo(item.path.value_or(item.name)).filesystemFilePath());
    map.insert(QStringLiteral("preview"), QVariant::fromValue(ImageUrl(preview)));
    map.insert(QStringLiteral("content"), QVariant::fromValue(item.content));
    // The detail key is absent until the read succeeds, so a reader of the map has to cope without
    // it.
    if (file)
      map.insert(QStringLiteral("detail"),
                 QLocale().formattedDataSize(file->contentSize(), 2, QLocale::DataSizeIecFormat));
    list.push_back(map);
  }
  return list;
}

// True for an empty list. A failed item gets no content, so it holds this at false until it is
// removed.
bool AttachmentModel::ready() const {
  return std::ranges::all_of(m_items, [](const Item &item) { return item.content.valid(); });
}

bool AttachmentModel::hasImages() const {
  return std::ranges::any_of(m_items, [](const Item &item) { return item.content.image(); });
}

// Success clears the old error without a signal, because the appendPending that follows emits
// changed; a full list has no such follow-up and emits here.
bool AttachmentModel::canAdd() {
  m_error.clear();
  if (int(m_items.size()) < AttachmentLimits::kMaxItems)
    return true;
  m_error = trModel("You can attach up to %1 files per message.").arg(AttachmentLimits::kMaxItems);
  emit changed();
  return false;
}

// With 6 items listed and 4 new paths under the limit of 8, the first two are added, the third
// sets the error and ends the loop.
void AttachmentModel::addFiles(const QStringList &paths) {
  for (const QString &given : paths) {
    const QString absolute = QFileInfo(given).absoluteFilePath();
    // Checked before the limit, so adding a listed file again to a full list raises no error.
    // Pasted images have no path and don't match.
    if (std::ranges::any_of(m_items, [&](const Item &item) { return item.path == absolute; }))
      continue;
    if (!canAdd())
      return;
    QFuture<ReadResult> future =
        QtConcurrent::run(QThreadPool::globalInstance(), [absolute] { return readFileAttachment(absolute); });
    appendPending(Item{.id = m_nextId++, .name = QFileInfo(given).fileName(), .path = absolute, .content = {},
                       .error = {}, .loading = true},
                  std::move(future));
  }
}

void AttachmentModel::addUrls(const QList<QUrl> &urls) {
  QStringList paths;
  for (const QUrl &url : urls)
    if (url.isLocalFile())
      paths.push_back(url.toLocalFile());
  addFiles(paths);
}

// Stricter than addUrls: one remote URL refuses the whole set, whereas addUrls skips it and takes
// the rest.
bool AttachmentModel::acceptsUrls(const QList<QUrl> &urls) const {
  return !urls.isEmpty() && std::ranges::all_of(urls, [](const QUrl &url) { return url.isLocalFile(); });
}

void AttachmentModel::remove(int id) {
  std::erase_if(m_items, [id](const Item &item) { return item.id == id; });
  m_error.clear();
  emit changed();
}

void AttachmentModel::clear() {
  m_items.clear();
  m_error.clear();
  emit changed();
}

bool AttachmentModel::paste() {
  const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (!mime)
    return false;
  const QList<QUrl> urls = mime->urls();
  // Files win over picture data when the clipboard offers both. One local file is enough, and the
  // paste counts as handled even if its files were duplicates or over the limit.
  if (std::ranges::any_of(urls, [](const QUrl &url) { return url.isLocalFile(); })) {
    addUrls(urls);
    return true;
  }

  QString format;
  QByteArray bytes;
  // PNG ends the search; otherwise each later non-empty format replaces the one before. Offers of
  // JPEG, PNG, BMP give PNG, while JPEG, BMP give BMP.
  for (const QString &offered : mime->formats()) {
    if (!offered.startsWith(QLatin1String("image/")))
      continue;
    const QByteArray data = mime->data(offered);
    if (data.isEmpty())
      continue;
    format = offered;
    bytes = data;
    if (offered == QLatin1String("image/png"))
      break;
  }
  if (bytes.isEmpty() && !mime->hasImage())
    return false;
  // True although nothing was added: the error is set, and false would let the text field paste as
  // well.
  if (!canAdd())
    return true;

  const QByteArray name = pastedImageName();
  QFuture<ReadResult> future;
  if (!bytes.isEmpty()) {
    future = QtConcurrent::run(QThreadPool::globalInstance(), [bytes, format, name]() -> ReadResult {
      ReadResult prepared = prepareImageAttachment(decodeAttachmentPicture(bytes), name);
      if (prepared) {
        prepared->data = bytes;
        prepared->mimeType = format.toUtf8();
      }
      return prepared;
    });
  } else {
    // Taken here on the GUI thread, since the mime data belongs to the clipboard and must not be
    // read from the worker.
    const QImage picture = qvariant_cast<QImage>(mime->imageData());
    future = QtConcurrent::run(QThreadPool::globalInstance(),
                               [picture, name] { return prepareImageAttachment(picture, name); });
  }
  appendPending(Item{.id = m_nextId++, .name = QString::fromUtf8(name), .path = std::nullopt, .content = {},
                     .error = {}, .loading = true},
                std::move(future));
  return true;
}

void AttachmentModel::appendPending(Item item, QFuture<ReadResult> future) {
  const int id = item.id;
  m_items.push_back(std::move(item));
  emit changed();
  // A watcher, a child of the model, reports even a read that has already finished through the
  // event loop, so an item is always listed as loading first; a destroyed model drops the result.
  auto *watcher = new QFutureWatcher<ReadResult>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id] {
    watcher->deleteLater();
    const QFuture<ReadResult> done = watcher->future();
    // result() needs a stored result, so a job that ended without one is turned into an ordinary
    // failure.
    if (done.isCanceled() || done.resultCount() == 0) {
      finishPending(id, std::unexpected(trModel("This file could not be read.")));
      return;
    }
    finishPending(id, done.result());
  });
  // Set after connecting, so that the finished signal of a job already done cannot be missed.
  watcher->setFuture(future);
}

void AttachmentModel::finishPending(int id, ReadResult result) {
  const auto found = std::ranges::find_if(m_items, [id](const Item &item) { return item.id == id; });
  if (found == m_items.end())
    return;
  found->loading = false;
  if (result && !result->isImage()) {
    std::int64_t total = result->contentSize();
    // Only texts already prepared count, so the one that finishes later is refused. With 100,000
    // bytes ready and a limit of 131,072, a text of 31,071 bytes passes and one of 31,072 fails.
    for (const Item &other : m_items) {
      const std::shared_ptr<const FileAttachment> &file = other.content.file();
      if (other.id != id && file && !file->isImage())
        total += file->contentSize();
    }
    if (total >= AttachmentLimits::kMaxTextBytes)
      result = std::unexpected(trModel("Text attachments must total less than %1 KB per message.").arg(128));
  }
  if (result)
    found->content = AttachmentContent::fromFile(m_services, std::move(*result), found->path);
  else
    found->error = result.error();
  emit changed();
}

// An empty model counts as ready: the result is empty then too, yet changed is still emitted.
std::vector<AttachmentContent> AttachmentModel::takeContents() {
  if (!ready())
    return {};
  std::vector<AttachmentContent> contents;
  contents.reserve(m_items.size());
  for (const Item &item : m_items)
    contents.push_back(item.content);
  m_items.clear();
  m_error.clear();
  emit changed();
  return contents;
}

void AttachmentPasteHandler::setTarget(QQuickItem *target) {
  if (target == m_target)
    return;
  // m_target is a QPointer, so a field destroyed meanwhile reads as null and is not touched.
  if (m_target)
    m_target->removeEventFilter(this);
  m_target = target;
  if (m_target)
    m_target->installEventFilter(this);
  emit targetChanged();
}

bool AttachmentPasteHandler::eventFilter(QObject *watched, QEvent *event) {
  if (watched != m_target || !m_enabled || !m_model || event->type() != QEvent::KeyPress)
    return false;
  if (!static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste))
    return false;
  // True swallows the key press; false passes it on, so that the field pastes plain text itself.
  return m_model->paste();
}

void registerChatQmlTypes() {
  static bool registered = false;
  if (registered)
    return;
  registered = true;
  qmlRegisterType<AttachmentModel>("Orvanta", 1, 0, "AttachmentModel");
  qmlRegisterType<AttachmentPasteHandler>("Orvanta", 1, 0, "AttachmentPasteHandler");
  qmlRegisterTypesAndRevisions<AttachmentContent>("Orvanta", 1, nullptr);
  qmlRegisterUncreatableType<ChatSession>("Orvanta", 1, 0, "ChatSession", QStringLiteral("Made by the chat views"));
  qmlRegisterUncreatableType<ConversationListModel>("Orvanta", 1, 0, "ConversationListModel",
                                                    QStringLiteral("Made by the chat window"));
}
