// The pending attachments of one chat message, and the element that turns the Paste key of the
// composer's text field into a paste of files or an image.
//
// Every file is read and prepared on the shared thread pool: an item is listed at once as loading
// and filled in, or marked failed with its message, when its read finishes. A removed item's late
// result is dropped. When the message is sent, the chat session takes the prepared contents out
// with takeContents, which empties the model.
//
// Limits: 8 items per message (loading and failed ones count), files below 50 MiB, text below
// 128 KiB per file and for all text of one message together; pictures are reduced to 2048 pixels
// on their longest side.
//
// GUI thread only.
#pragma once

#include "server/ai/chat/attachment_content.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <expected>
#include <optional>
#include <vector>

class AttachmentModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList items READ items NOTIFY changed FINAL)
  Q_PROPERTY(int count READ count NOTIFY changed FINAL)
  Q_PROPERTY(bool ready READ ready NOTIFY changed FINAL)
  Q_PROPERTY(bool hasImages READ hasImages NOTIFY changed FINAL)
  Q_PROPERTY(QString error READ error NOTIFY changed FINAL)

public:
  using ReadResult = std::expected<FileAttachment, QString>;

  struct Item {
    int id = 0;
    QString name;
    std::optional<QString> path; // absolute; none for a pasted image
    AttachmentContent content; // empty while loading or after a failure
    QString error;
    bool loading = true;
  };

  explicit AttachmentModel(QObject *parent = nullptr);
  // The registry the contents made from here act through (AttachmentContent); it outlives them.
  void setServices(ServiceRegistry *services) { m_services = services; }

  QVariantList items() const;
  int count() const { return int(m_items.size()); }
  bool ready() const;
  bool hasImages() const;
  QString error() const { return m_error; }
  const std::vector<Item> &entries() const { return m_items; }

  Q_INVOKABLE void addFiles(const QStringList &paths);
  Q_INVOKABLE void addUrls(const QList<QUrl> &urls);
  Q_INVOKABLE bool acceptsUrls(const QList<QUrl> &urls) const;
  Q_INVOKABLE void remove(int id);
  Q_INVOKABLE void clear();
  // Takes files or an image from the clipboard; false when it holds neither (the text field then
  // pastes as usual).
  Q_INVOKABLE bool paste();

  // The contents of all items, after which the model is empty; nothing, and no change, while an
  // item has no content.
  std::vector<AttachmentContent> takeContents();

signals:
  void changed();

private:
  bool canAdd();
  void appendPending(Item item, QFuture<ReadResult> future);
  void finishPending(int id, ReadResult result);

  std::vector<Item> m_items;
  ServiceRegistry *m_services = nullptr;
  int m_nextId = 0;
  QString m_error;
};

class AttachmentPasteHandler : public QObject {
  Q_OBJECT
  Q_PROPERTY(AttachmentModel *model READ model WRITE setModel FINAL)
  Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged FINAL)
  Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled FINAL)

public:
  using QObject::QObject;

  AttachmentModel *model() const { return m_model; }
  void setModel(AttachmentModel *model) { m_model = model; }
  QQuickItem *target() const { return m_target; }
  void setTarget(QQuickItem *target);
  bool isEnabled() const { return m_enabled; }
  void setEnabled(bool enabled) { m_enabled = enabled; }

  bool eventFilter(QObject *watched, QEvent *event) override;

signals:
  void targetChanged();

private:
  QPointer<AttachmentModel> m_model;
  QPointer<QQuickItem> m_target;
  bool m_enabled = true;
};

// The chat's QML types under "Orvanta": AttachmentModel, AttachmentPasteHandler, the value type
// attachmentContent, and the uncreatable ChatSession and ConversationListModel. Once per process.
void registerChatQmlTypes();
