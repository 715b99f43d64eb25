// "chatFixture" in the QML tests: real chat sessions over the launcher fixture's service registry
// (a provider whose streams the test drives, with reasoning levels for one model; the tool
// "notes_write" that asks before it runs; a conversation store in a private folder), files of
// every kind a person attaches, the clipboard, and drags that carry URLs or text onto a window.
#pragma once

#include "tests/support/ai/fake_ai.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>
#include <vector>

class ChatSession;
class QMimeData;
class QQuickItem;
namespace chatfixture {
class Provider;
}

class ChatFixture : public QObject {
  Q_OBJECT

public:
  explicit ChatFixture(QObject *parent = nullptr);
  ~ChatFixture() override;

  // A new session owned by the fixture, on the default model "test:m1" (which takes images and
  // tools and has the efforts "low" and "high", "high" by default).
  Q_INVOKABLE QObject *createSession();
  // An attachment model a test made acts through the launcher's registry, as a session's does.
  Q_INVOKABLE void serve(QObject *attachments);
  // A new session that opens the conversation of `session`; it is loading when returned.
  Q_INVOKABLE QObject *openStored(QObject *session);
  // Ends the answer of the latest stream the provider made, after `streams` streams exist.
  Q_INVOKABLE bool finishAnswer(int streams, const QString &text);
  Q_INVOKABLE int streamCount() const;
  // The latest stream, once `streams` exist, as a reply goes on: a piece of text, a change of
  // activity (an AI::ResponseActivity value), the end of a failed answer, a tool call that the
  // backend runs itself ("callId", "name", "arguments", "title", "status": "running",
  // "completed" or "failed", "output"), a picture of `side` pixels, the plain end.
  Q_INVOKABLE bool streamText(int streams, const QString &text);
  Q_INVOKABLE bool setActivity(int streams, int activity);
  Q_INVOKABLE bool failAnswer(int streams, const QString &reason);
  Q_INVOKABLE bool reportTool(int streams, const QVariantMap &call);
  Q_INVOKABLE bool addImage(int streams, int side = 48, const QString &color = QStringLiteral("teal"));
  Q_INVOKABLE bool endAnswer(int streams);
  // Whether the session's conversation shows every character it has received.
  Q_INVOKABLE bool revealed(QObject *session) const;
  // Makes the latest stream, once `streams` exist, ask for "notes_write" with `arguments`, and
  // waits until the session shows the approval.
  Q_INVOKABLE bool requestTool(QObject *session, int streams, const QString &arguments);
  // How many times the tool ran, and what "Always Allow" stored for it.
  Q_INVOKABLE int toolRuns() const;
  Q_INVOKABLE QString toolPolicy() const;
  // Back to asking before every call, as a person would set it in the settings.
  Q_INVOKABLE bool askBeforeTool();

  // The provider's models by id ("m1", "text"); an empty list leaves no model. restoreModels()
  // brings back both.
  Q_INVOKABLE void keepModels(const QStringList &ids);
  Q_INVOKABLE void restoreModels() { keepModels({QStringLiteral("m1"), QStringLiteral("text")}); }

  // The conversation store's attachments folder made a file, so nothing can be written there: a
  // turn with an attachment cannot be saved until it is a folder again. "" once done, else why not.
  Q_INVOKABLE QString blockStoreAttachments();
  // The folder back, and the store's try that waits brought to now (core::WriteRetry).
  Q_INVOKABLE void unblockStoreAttachments();

  // Files in the fixture's folder; each returns the absolute path.
  Q_INVOKABLE QString writeImage(const QString &name, int side = 64, const QString &color = QStringLiteral("red"));
  Q_INVOKABLE QString writeText(const QString &name, const QString &text);
  Q_INVOKABLE QString writeBytes(const QString &name, int size);
  Q_INVOKABLE QString makeFolder(const QString &name);
  Q_INVOKABLE QString url(const QString &path) const;

  Q_INVOKABLE void setClipboardImage(int side = 32);
  Q_INVOKABLE void setClipboardFiles(const QStringList &paths);
  Q_INVOKABLE void setClipboardText(const QString &text);

  // A drag over the centre of `item`: `what` holds "files" (paths), "links" (URLs), "text".
  // Whether the scene accepted it.
  Q_INVOKABLE bool enterDrag(QQuickItem *item, const QVariantMap &what);
  Q_INVOKABLE void leaveDrag(QQuickItem *item);
  // A wheel event over the centre of `item` with both deltas, as a mouse (angle) or a touchpad
  // (pixels) sends them; whether the scene accepted it.
  Q_INVOKABLE bool wheel(QQuickItem *item, QPointF angleDelta, QPointF pixelDelta, int modifiers = 0);
  Q_INVOKABLE bool drop(QQuickItem *item);

  // The sessions go before the registry whose services they use.
  void releaseSessions();
  // Sets up the provider, tools and store in the launcher's registry, once.
  void ensureWorld();

private:

  QTemporaryDir m_folder;
  QTemporaryDir m_store;
  chatfixture::Provider *m_provider = nullptr;
  std::vector<std::unique_ptr<ChatSession>> m_sessions;
  std::unique_ptr<QMimeData> m_drag;
  std::shared_ptr<testsupport::FakeTool::Log> m_toolLog = std::make_shared<testsupport::FakeTool::Log>();
  bool m_ready = false;
};
