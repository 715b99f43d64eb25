/*
 * Gives a chat attachment its actions: open, reveal, copy, and show as an image. An attachment
 * wraps either a FileAttachment or a resource part, with an optional path to a stored copy, and
 * the methods tell the two apart by which pointer is set. File actions first ask existingPath()
 * where the file is or could be, then call ensureFile(), which writes a missing stored copy back
 * from the resource's bytes. Such writes are confined to the conversation store's attachments
 * folder. Failures of the actions end in a toast, or in the log when no toast service is
 * available.
 */
#include "server/ai/chat/attachment_content.h"

#include "server/ai/chat/chat_logging.h"
#include "server/ai/conversation_store.h"
#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QSaveFile>
#include <QUrl>

#include <filesystem>

namespace {

QString trContent(const char *text) { return QCoreApplication::translate("AttachmentContent", text); }

// The text arrives untranslated: the toast looks it up in the "AttachmentContent" context, while
// the log gets it as it stands. Callers mark it with QT_TRANSLATE_NOOP in the same context so that
// the translation tools find it.
void toast(const ServiceRegistry *services, const char *text) {
  if (ToastService *toasts = services ? services->toastService() : nullptr) {
    toasts->setToast(trContent(text), ToastStyle::danger, QString(), ToastService::kDefaultDurationMs);
    return;
  }
  qCWarning(lcChat) << "Chat:" << text;
}

ClipboardService *clipboardOf(const ServiceRegistry *services) { return services ? services->clipboard() : nullptr; }

AppService *appsOf(const ServiceRegistry *services) { return services ? services->appService() : nullptr; }

// Where stored copies may be written back; none without a conversation store.
std::optional<QString> attachmentsFolder(const ServiceRegistry *services) {
  AI::ConversationStore *store = services ? services->conversationStore() : nullptr;
  if (!store)
    return std::nullopt;
  return QString::fromStdString((store->directory() / "attachments").string());
}

// Without a conversation store there is no folder to compare with, and nothing may be restored.
bool mayRestoreAt(const ServiceRegistry *services, const QString &path) {
  const std::optional<QString> folder = attachmentsFolder(services);
  return folder && isPathInside(path, *folder);
}

// The absolute, cleaned path with its longest existing prefix replaced by its canonical form.
QString resolvedPath(const QString &path) {
  QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  QString rest;
  // canonicalFilePath() is empty for a path that does not exist, so missing trailing parts are set
  // aside first. If only /data/attachments exists, /data/attachments/7/a.png leaves "/7/a.png" in
  // rest, and links are resolved in the existing part alone.
  while (!QFileInfo::exists(existing)) {
    const qsizetype slash = existing.lastIndexOf(u'/');
    // No existing parent was found below the root, so the path is returned without resolving
    // links.
    if (slash <= 0)
      return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    rest.prepend(existing.mid(slash));
    existing.truncate(slash);
  }
  return QDir::cleanPath(QFileInfo(existing).canonicalFilePath() + rest);
}

// A program, script, shortcut or installer is shown in the file browser rather than started.
bool openOrReveal(AppService &service, const QUrl &url) {
  // The suffix test applies to local files; a web address goes to openUrl() whatever its ending.
  if (url.isLocalFile() && isLaunchableFileName(QFileInfo(url.toLocalFile()).fileName()))
    return service.showInFileBrowser(QFileInfo(url.toLocalFile()).filesystemAbsoluteFilePath(), true);
  return service.openUrl(url);
}

} // namespace

bool isLaunchableFileName(const QString &fileName) {
  static const QStringList suffixes{
      // programs
      QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("scr"), QStringLiteral("pif"),
      QStringLiteral("cpl"), QStringLiteral("msc"),
      // batch and PowerShell
      QStringLiteral("bat"), QStringLiteral("cmd"), QStringLiteral("ps1"), QStringLiteral("psm1"),
      QStringLiteral("psd1"),
      // the script host's languages and HTML applications
      QStringLiteral("vbs"), QStringLiteral("vbe"), QStringLiteral("js"), QStringLiteral("jse"),
      QStringLiteral("wsf"), QStringLiteral("wsh"), QStringLiteral("hta"),
      // shortcuts
      QStringLiteral("lnk"), QStringLiteral("url"), QStringLiteral("appref-ms"),
      // installers
      QStringLiteral("msi"), QStringLiteral("msp"), QStringLiteral("msix"), QStringLiteral("msixbundle"),
      QStringLiteral("appx"), QStringLiteral("appxbundle"), QStringLiteral("appinstaller")};
  // Only the last suffix counts, in any letter case: "report.pdf.EXE" is launchable,
  // "setup.exe.txt" is not.
  const qsizetype dot = fileName.lastIndexOf(u'.');
  if (dot < 0)
    return false;
  return suffixes.contains(fileName.mid(dot + 1), Qt::CaseInsensitive);
}

bool isPathInside(const QString &path, const QString &folder) {
  if (path.isEmpty() || folder.isEmpty())
    return false;
  // ".." would make the lexical and the real path part ways after a link.
  if (QDir::fromNativeSeparators(path).split(u'/').contains(QStringLiteral("..")))
    return false;
  // Both sides are resolved the same way, so a folder reached through a link still matches its
  // files, and a path that leaves the folder through a link does not.
  const QString root = resolvedPath(folder);
  const QString target = resolvedPath(path);
#ifdef Q_OS_WIN
  const Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
  const Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
  // The slash at the end keeps a sibling such as "attachments2" from matching "attachments". It
  // also means that the folder does not count as inside itself.
  return target.startsWith(root.endsWith(u'/') ? root : root + u'/', sensitivity);
}

AttachmentContent AttachmentContent::fromFile(ServiceRegistry *services, FileAttachment file,
                                              std::optional<QString> path) {
  AttachmentContent content;
  content.m_services = services;
  // m_resource stays unset here, so the resource-only steps, restoring and links among them, do
  // not apply to this kind.
  content.m_file = std::make_shared<const FileAttachment>(std::move(file));
  content.m_path = std::move(path);
  return content;
}

AttachmentContent AttachmentContent::fromResource(ServiceRegistry *services, AI::ResourcePart resource,
                                                  std::optional<QString> path) {
  AttachmentContent content;
  content.m_services = services;
  content.m_resource = std::make_shared<const AI::ResourcePart>(std::move(resource));
  content.m_path = std::move(path);
  return content;
}

QString AttachmentContent::revealLabel() const { return trContent("Show in File Explorer"); }

std::optional<QUrl> AttachmentContent::webUri() const {
  if (!m_resource || !m_resource->uri)
    return std::nullopt;
  const QUrl url(QString::fromStdString(*m_resource->uri), QUrl::TolerantMode);
  const QString scheme = url.scheme().toLower();
  // Other schemes count as no web address, so a file: URI gives none here and is handled by
  // existingPath().
  if (!url.isValid() || (scheme != u"https" && scheme != u"http"))
    return std::nullopt;
  return url;
}

// Nothing is written for this answer: a missing copy that could be restored already counts as
// openable.
bool AttachmentContent::canOpen() const { return existingPath() || webUri(); }

// Prefers the stored path, then a local file named by the resource's URI. The path returned may
// not exist yet, so call ensureFile() before using it.
std::optional<QString> AttachmentContent::existingPath() const {
  if (m_path && !m_path->isEmpty()) {
    if (QFileInfo::exists(*m_path))
      return m_path;
    // The file is gone, but its bytes are at hand and the place is allowed, so the path is
    // promised for ensureFile() to fulfil.
    if (m_resource && m_resource->data && mayRestoreAt(m_services, *m_path))
      return m_path;
  }
  if (m_resource && m_resource->uri) {
    const QUrl url(QString::fromStdString(*m_resource->uri), QUrl::TolerantMode);
    if (url.isLocalFile() && QFileInfo::exists(url.toLocalFile()))
      return url.toLocalFile();
  }
  return std::nullopt;
}

bool AttachmentContent::ensureFile() const {
  // Writes only when the stored file is missing, so a copy that exists is never overwritten.
  // Without bytes to restore from, the answer is whether existingPath() finds a file.
  if (m_path && !m_path->isEmpty() && !QFileInfo::exists(*m_path) && m_resource && m_resource->data) {
    if (!mayRestoreAt(m_services, *m_path)) {
      qCWarning(lcChat) << "Chat: not restoring an attachment outside the attachments folder:" << *m_path;
      return false;
    }
    if (!QDir().mkpath(QFileInfo(*m_path).absolutePath()))
      return false;
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves no half-written attachment that would later pass for the original.
    QSaveFile file(*m_path);
    if (!file.open(QIODevice::WriteOnly))
      return false;
    const QByteArray &bytes = *m_resource->data;
    if (file.write(bytes) != bytes.size()) {
      file.cancelWriting();
      return false;
    }
    return file.commit();
  }
  return existingPath().has_value();
}

void AttachmentContent::copyFile() const {
  const std::optional<QString> path = existingPath();
  if (!path || !ensureFile()) {
    toast(m_services, QT_TRANSLATE_NOOP("AttachmentContent", "The original file is no longer available."));
    return;
  }
  ClipboardService *service = clipboardOf(m_services);
  if (!service || !service->copyFile(*path))
    toast(m_services, QT_TRANSLATE_NOOP("AttachmentContent", "Could not copy the file."));
}

// Copies the content held in memory, so it works even when the file on disk is gone. For a
// resource it does nothing and shows no toast.
void AttachmentContent::copyContents() const {
  if (!m_file)
    return;
  ClipboardService *service = clipboardOf(m_services);
  bool copied = false;
  if (const auto *image = std::get_if<AttachmentImage>(&m_file->content)) {
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(image->mimeType), QByteArray::fromBase64(image->base64));
    if (service)
      copied = service->copyMimeData(data);
    else
      delete data;
  } else if (service) {
    copied = service->copyText(QString::fromUtf8(std::get<QByteArray>(m_file->content)));
  }
  if (!copied)
    toast(m_services, QT_TRANSLATE_NOOP("AttachmentContent", "Could not copy the attachment contents."));
}

ImageUrl AttachmentContent::imageSource() const {
  if (!m_file)
    return ImageUrl();
  const auto *image = std::get_if<AttachmentImage>(&m_file->content);
  if (!image)
    return ImageUrl();
  return ImageUrl(ImageURL::dataUri(QByteArray::fromBase64(image->base64), QString::fromLatin1(image->mimeType)));
}

void AttachmentContent::open() const {
  AppService *service = appsOf(m_services);
  const std::optional<QString> path = existingPath();
  if (path && ensureFile()) {
    if (service && openOrReveal(*service, QUrl::fromLocalFile(*path)))
      return;
  } else if (m_resource && m_resource->uri && (path || webUri())) {
    // Reached for a web address, or for a file URI that existingPath() found while ensureFile()
    // refused to restore the stored copy.
    const QUrl url(QString::fromStdString(*m_resource->uri), QUrl::TolerantMode);
    if (service && openOrReveal(*service, url))
      return;
  }
  toast(m_services, QT_TRANSLATE_NOOP("AttachmentContent", "Could not open the attachment."));
}

void AttachmentContent::reveal() const {
  AppService *service = appsOf(m_services);
  const std::optional<QString> path = existingPath();
  if (path && ensureFile() && service &&
      service->showInFileBrowser(QFileInfo(*path).filesystemAbsoluteFilePath(), true))
    return;
  toast(m_services, QT_TRANSLATE_NOOP("AttachmentContent", "The file is no longer available."));
}

void AttachmentContent::copyLink() const {
  if (!m_resource || !m_resource->uri)
    return;
  ClipboardService *service = clipboardOf(m_services);
  // The URI is copied as stored, whatever its scheme, and unlike open() this does not need the
  // target to exist.
  if (!service || !service->copyText(QString::fromStdString(*m_resource->uri)))
    toast(m_services, QT_TRANSLATE_NOOP("AttachmentContent", "Could not copy the link."));
}
