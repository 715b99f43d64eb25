// One attachment wherever the user can act on it: a card in the composer or an attachment of a
// sent or stored message in the transcript. A plain value (QML: `attachmentContent`) that refers
// to the prepared file, or to a message's stored resource, and to a local path; copies share the
// records, which never change, so a copy held by QML outlives the model it came from.
//
// The actions (open, copy the file, show it in the file browser, copy the link, copy the image or
// text) end every failure in one danger toast. A stored resource whose copy was deleted from disk
// is written back from its bytes the first time an action needs the file, but only below the
// conversation store's "attachments" folder: the path of a resource comes from an agent. Opening a
// program, a script, a shortcut or an installer only shows it in the file browser, so that one
// click never starts something an answer delivered.
//
// GUI thread only; the services are those of the registry it was made with (the chat session's),
// which outlives every copy; made without one, every action fails with its toast's words logged.
#pragma once

#include "server/ai/ai_types.h"
#include "server/ai/chat/file_attachment.h"
#include "server/images/image_url_qml.h"

#include <QMetaType>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <optional>

class ServiceRegistry;

class AttachmentContent {
  Q_GADGET
  QML_VALUE_TYPE(attachmentContent)
  Q_PROPERTY(bool valid READ valid FINAL)
  Q_PROPERTY(bool image READ image FINAL)
  Q_PROPERTY(bool hasFile READ hasFile FINAL)
  Q_PROPERTY(bool canOpen READ canOpen FINAL)
  Q_PROPERTY(bool canCopyContents READ canCopyContents FINAL)
  Q_PROPERTY(bool hasLink READ hasLink FINAL)
  Q_PROPERTY(QString revealLabel READ revealLabel FINAL)

public:
  AttachmentContent() = default;
  static AttachmentContent fromFile(ServiceRegistry *services, FileAttachment file,
                                    std::optional<QString> path = std::nullopt);
  static AttachmentContent fromResource(ServiceRegistry *services, AI::ResourcePart resource,
                                        std::optional<QString> path = std::nullopt);

  const std::shared_ptr<const FileAttachment> &file() const { return m_file; }
  const std::shared_ptr<const AI::ResourcePart> &resource() const { return m_resource; }
  const std::optional<QString> &path() const { return m_path; }

  bool valid() const { return m_file || m_resource; }
  bool image() const { return m_file && m_file->isImage(); }
  bool hasFile() const { return existingPath().has_value(); }
  bool canOpen() const;
  bool canCopyContents() const { return bool(m_file); }
  bool hasLink() const { return m_resource && m_resource->uri; }
  QString revealLabel() const;

  Q_INVOKABLE void copyFile() const;
  Q_INVOKABLE void copyContents() const;
  // The prepared picture (not the thumbnail); empty unless the file is an image.
  Q_INVOKABLE ImageUrl imageSource() const;
  Q_INVOKABLE void open() const;
  Q_INVOKABLE void reveal() const;
  Q_INVOKABLE void copyLink() const;

  bool operator==(const AttachmentContent &other) const {
    return m_file == other.m_file && m_resource == other.m_resource && m_path == other.m_path;
  }

private:
  // The path when a file is there or can be restored from the resource's bytes; else the local
  // file a file: URI of the resource names, when it exists.
  std::optional<QString> existingPath() const;
  // Restores a missing stored copy; whether the file is there afterwards.
  bool ensureFile() const;
  std::optional<QUrl> webUri() const;

  std::shared_ptr<const FileAttachment> m_file;
  std::shared_ptr<const AI::ResourcePart> m_resource;
  std::optional<QString> m_path;
  ServiceRegistry *m_services = nullptr;
};

Q_DECLARE_METATYPE(AttachmentContent)

// Whether opening a file of this name would run it (programs, scripts, shortcuts, installers).
bool isLaunchableFileName(const QString &fileName);
// Whether `path` stays inside `folder` once both are made absolute and their existing parts have
// their links resolved.
bool isPathInside(const QString &path, const QString &folder);
