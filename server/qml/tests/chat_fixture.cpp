/*
 * Builds a chat world in the global service registry, with a fake AI provider, one tool and a
 * conversation store, and then plays both the model and the user for QML tests. When a session
 * asks for an answer the provider makes a stream; the test picks that stream by its count and
 * feeds it text, tool reports, images, an error or the end through the stream's signals.
 * ensureWorld() does the setup once, on the first call that needs it. The file, clipboard, wheel
 * and drag helpers work without that world. A drag starts with enterDrag() and ends with drop() or
 * leaveDrag(), which share the data in `m_drag`.
 */
#include "server/qml/tests/chat_fixture.h"

#include "server/ai/ai_preferences.h"
#include "server/ai/ai_service.h"
#include "server/ai/chat/attachment_model.h"
#include "server/ai/chat/chat_session.h"
#include "server/ai/conversation_store.h"
#include "server/ai/tools/tool_registry.h"
#include "server/config/config_manager.h"
#include "server/core/service_registry.h"
#include "server/core/write_retry.h"
#include "server/root/root_item_manager.h"
#include "tests/support/ai/fake_ai.h"
#include "tests/support/test_images.h"
#include "tests/support/wait_until.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QWheelEvent>

#include <filesystem>
#include <system_error>

namespace chatfixture {

// Reasoning levels for "m1" only; every stream it makes is kept for the test.
class Provider : public testsupport::RecordingProvider {
public:
  using RecordingProvider::RecordingProvider;
  std::optional<AI::ReasoningOptions> reasoningOptions(const std::string &modelId) const override {
    if (modelId != "m1")
      return std::nullopt;
    return AI::ReasoningOptions{.optionId = "effort", .options = {{"low", "Low"}, {"high", "High"}},
                                .defaultValue = "high"};
  }
  std::string displayName() const override { return "Test AI"; }

  // Waits for stream `n`, counted from 0, and checks the size again because the wait can run out.
  // The provider holds weak pointers, so the result is also null when the stream has already been
  // released.
  std::shared_ptr<testsupport::FakeChatStream> stream(std::size_t n) {
    testsupport::waitUntil([&] { return streams.size() > n; });
    return streams.size() > n ? streams[n].lock() : nullptr;
  }
};

namespace {

// A root provider without items that only contributes tools. Its namespace "notes" and the tool id
// "write" make up the pair used for the policy and the name "notes_write" that requestTool()
// calls.
class ToolProvider : public RootProvider {
public:
  ToolProvider(std::vector<AI::ToolContribution> tools) : m_tools(std::move(tools)) {}
  QString uniqueId() const override { return QStringLiteral("notes"); }
  QString displayName() const override { return QStringLiteral("Notes"); }
  ImageURL icon() const override { return {}; }
  std::vector<std::shared_ptr<RootItem>> loadItems() override { return {}; }
  QString toolNamespace() const override { return QStringLiteral("notes"); }
  std::vector<AI::ToolContribution> tools() const override { return m_tools; }

private:
  std::vector<AI::ToolContribution> m_tools;
};

// Ids other than these two are ignored, and the order is fixed: ["text", "x", "m1"] gives "m1",
// then "text". "text" can only complete, so it is the model for cases without images or tools.
std::vector<AI::Model> fixtureModels(const QStringList &ids) {
  constexpr std::uint32_t all = AI::kCompletion | AI::kVision | AI::kTools;
  std::vector<AI::Model> models;
  if (ids.contains(QStringLiteral("m1")))
    models.push_back({.id = "m1", .name = "Model one", .capabilities = all});
  if (ids.contains(QStringLiteral("text")))
    models.push_back({.id = "text", .name = "Text only", .capabilities = AI::kCompletion});
  return models;
}

} // namespace
} // namespace chatfixture

ChatFixture::ChatFixture(QObject *parent) : QObject(parent) {}

ChatFixture::~ChatFixture() = default;

// Sessions otherwise live as long as the fixture. After this call, objects from createSession()
// and openStored() must not be used any more.
void ChatFixture::releaseSessions() { m_sessions.clear(); }

void ChatFixture::ensureWorld() {
  if (m_ready)
    return;
  m_ready = true;
  ServiceRegistry *registry = ServiceRegistry::instance();
  // A manager that is already registered is kept, and the tool provider is simply added to it.
  if (!registry->rootItemManager())
    registry->setRootItemManager(std::make_unique<RootItemManager>(*registry->config(), nullptr));
  AI::ToolContribution write;
  write.id = "write";
  write.title = QStringLiteral("Write Note");
  // The lambda captures the log pointer and not the fixture. The tools it makes all write to that
  // one log, which is how toolRuns() can count across them.
  write.factory = [log = m_toolLog] {
    auto tool = std::make_unique<testsupport::FakeTool>("inner");
    tool->log = log;
    return tool;
  };
  registry->rootItemManager()->addProvider(
      std::make_unique<chatfixture::ToolProvider>(std::vector{std::move(write)}));
  registry->setAi(std::make_unique<AI::Service>(nullptr, AI::ProviderFactory{}));
  auto provider = std::make_unique<chatfixture::Provider>("test", "test");
  // Taken before ownership moves to the AI service. It is null until this point, which is why the
  // stream methods test it first.
  m_provider = provider.get();
  m_provider->setModels(chatfixture::fixtureModels({QStringLiteral("m1"), QStringLiteral("text")}));
  registry->ai()->addProvider(std::move(provider));
  // Comes after the root item manager and its tool provider are in place, since it is built on
  // that manager.
  registry->setToolRegistry(std::make_unique<AI::ToolRegistry>(*registry->config(), *registry->rootItemManager()));
  registry->setConversationStore(std::make_unique<AI::ConversationStore>(m_store.path().toStdString()));
  AI::setDefaultModel(*registry->config(), {"test", "m1"});
}

// Puts a plain file where the store's "attachments" folder belongs, so nothing can be created
// beneath that path. The result is empty on success and otherwise the error text.
QString ChatFixture::blockStoreAttachments() {
  ensureWorld();
  const std::filesystem::path attachments = std::filesystem::path(m_store.path().toStdString()) / "attachments";
  std::error_code error;
  std::filesystem::remove_all(attachments, error);
  // Opening creates the file and the destructor closes it; the empty file stays on disk as the
  // block.
  QFile blocker(QString::fromStdString(attachments.string()));
  if (error || !blocker.open(QIODevice::WriteOnly))
    return error ? QString::fromStdString(error.message()) : blocker.errorString();
  return {};
}

// Only the blocking file or an empty folder is removed: std::filesystem::remove() fails on a
// folder with content, so stored attachments survive a call made without a block. Waiting writes
// are then tried at once.
void ChatFixture::unblockStoreAttachments() {
  std::error_code ignored;
  std::filesystem::remove(std::filesystem::path(m_store.path().toStdString()) / "attachments", ignored);
  core::WriteRetry::tryWaitingNow();
}

void ChatFixture::serve(QObject *attachments) {
  if (auto *model = qobject_cast<AttachmentModel *>(attachments))
    model->setServices(ServiceRegistry::instance());
}

QObject *ChatFixture::createSession() {
  ensureWorld();
  ChatSession::Environment environment;
  // An empty function, so no time limit is put on the agent that makes the title.
  environment.titleDeadline = [](AI::Agent &) {};
  m_sessions.push_back(std::make_unique<ChatSession>(ServiceRegistry::instance(), environment, nullptr));
  // Handed to QML without a parent: without this the engine would take it over and collect it.
  QQmlEngine::setObjectOwnership(m_sessions.back().get(), QQmlEngine::CppOwnership);
  return m_sessions.back().get();
}

// Loads the conversation into a second session and leaves the first alone, so a test can compare
// the two. Null when the object isn't a chat session or its chat has no conversation id yet.
QObject *ChatFixture::openStored(QObject *session) {
  auto *chat = qobject_cast<ChatSession *>(session);
  if (!chat || chat->conversationId().isEmpty())
    return nullptr;
  auto *opened = qobject_cast<ChatSession *>(createSession());
  opened->load(chat->conversationId().toStdString());
  return opened;
}

// Replaces the provider's list: ["text"] takes "m1" away. The default model set by ensureWorld()
// still names "m1" afterwards.
void ChatFixture::keepModels(const QStringList &ids) {
  ensureWorld();
  m_provider->setModels(chatfixture::fixtureModels(ids));
}

// This count is also the number that addresses the newest stream in the methods below: with two
// streams, pass 2.
int ChatFixture::streamCount() const { return m_provider ? int(m_provider->streams.size()) : 0; }

// `streams` is a count, not an index: 1 means the first stream, index 0. Pass at least 1, since 0
// turns into a huge unsigned index and the call waits in vain before it returns false. The other
// methods that take `streams` count the same way.
bool ChatFixture::finishAnswer(int streams, const QString &text) {
  std::shared_ptr<testsupport::FakeChatStream> found = m_provider ? m_provider->stream(streams - 1) : nullptr;
  if (!found)
    return false;
  found->answer({text.toStdString()});
  return true;
}

// Leaves the answer open, so "Hel" and "lo" can arrive as two pieces before endAnswer() closes it.
bool ChatFixture::streamText(int streams, const QString &text) {
  std::shared_ptr<testsupport::FakeChatStream> found = m_provider ? m_provider->stream(streams - 1) : nullptr;
  if (!found)
    return false;
  emit found->dataAdded(text.toStdString());
  return true;
}

bool ChatFixture::setActivity(int streams, int activity) {
  std::shared_ptr<testsupport::FakeChatStream> found = m_provider ? m_provider->stream(streams - 1) : nullptr;
  // Checked before the cast, so no number outside the enum reaches a listener. RunningTools serves
  // as the upper bound; a value added after it would be refused until this bound moves.
  if (!found || activity < 0 || activity > int(AI::ResponseActivity::RunningTools))
    return false;
  emit found->activityChanged(AI::ResponseActivity(activity));
  return true;
}

bool ChatFixture::failAnswer(int streams, const QString &reason) {
  std::shared_ptr<testsupport::FakeChatStream> found = m_provider ? m_provider->stream(streams - 1) : nullptr;
  if (!found)
    return false;
  // The error goes out before the end, so a listener already knows the reason when the stream
  // finishes.
  emit found->errorOccurred(reason.toStdString());
  emit found->finished();
  return true;
}

// "title" and "output" are set only when the map has them, which keeps "not given" apart from an
// empty text. A missing or unknown status counts as running, so {callId: "a", status: "failed"}
// reports a failed call without output.
bool ChatFixture::reportTool(int streams, const QVariantMap &call) {
  std::shared_ptr<testsupport::FakeChatStream> found = m_provider ? m_provider->stream(streams - 1) : nullptr;
  if (!found)
    return false;
  AI::ToolActivity activity;
  activity.callId = call.value(QStringLiteral("callId")).toString().toStdString();
  activity.name = call.value(QStringLiteral("name")).toString().toStdString();
  activity.arguments = call.value(QStringLiteral("arguments")).toString().toStdString();
  if (call.contains(QStringLiteral("title")))
    activity.title = call.value(QStringLiteral("title")).toString().toStdString();
  const QString status = call.value(QStringLiteral("status"), QStringLiteral("running")).toString();
  activity.status = status == u"completed" ? AI::ToolActivity::Status::Completed
                    : status == u"failed"  ? AI::ToolActivity::Status::Failed
                                           : AI::ToolActivity::Status::Running;
  if (call.contains(QStringLiteral("output")))
    activity.output = call.value(QStringLiteral("output")).toString().toStdString();
  emit found->toolActivityChanged(activity);
  return true;
}

bool ChatFixture::addImage(int streams, int side, const QString &color) {
  std::shared_ptr<testsupport::FakeChatStream> found = m_provider ? m_provider->stream(streams - 1) : nullptr;
  if (!found)
    return false;
  emit found->imageAdded(
      AI::ImagePart{.mimeType = "image/png", .data = testsupport::pngBytes(side, QColor(color)).toBase64().toStdString()});
  return true;
}

bool ChatFixture::endAnswer(int streams) {
  std::shared_ptr<testsupport::FakeChatStream> found = m_provider ? m_provider->stream(streams - 1) : nullptr;
  if (!found)
    return false;
  emit found->finished();
  return true;
}

// Text that a stream has delivered may still be waiting to be shown. This turns true once nothing
// is left to reveal, and is false for an object that isn't a chat session.
bool ChatFixture::revealed(QObject *session) const {
  auto *chat = qobject_cast<ChatSession *>(session);
  return chat && chat->conversationModel()->unrevealedLength() == 0;
}

// Plays a whole turn: the call, the end of the stream, then the wait for the approval question.
// The call id follows the count, "c2" for the second stream, so calls on different streams don't
// share one. False also when no question appears before the wait runs out, so the tool's policy
// has to be to ask.
bool ChatFixture::requestTool(QObject *session, int streams, const QString &arguments) {
  auto *chat = qobject_cast<ChatSession *>(session);
  std::shared_ptr<testsupport::FakeChatStream> found = m_provider ? m_provider->stream(streams - 1) : nullptr;
  if (!chat || !found)
    return false;
  emit found->toolCallRequested(AI::ToolCallPart{"c" + std::to_string(streams), "notes_write", arguments.toStdString()});
  emit found->finished();
  return testsupport::waitUntil([&] { return chat->toolApproval().isValid(); });
}

int ChatFixture::toolRuns() const { return int(m_toolLog->runs.size()); }

QString ChatFixture::toolPolicy() const {
  ServiceRegistry *registry = ServiceRegistry::instance();
  if (!registry || !registry->toolRegistry())
    return {};
  // Has no default case, so a compiler can warn when a policy is added; the return below covers
  // values outside the enum.
  switch (registry->toolRegistry()->policy("notes", "write")) {
  case AI::ToolPolicy::Disabled:
    return QStringLiteral("disabled");
  case AI::ToolPolicy::Ask:
    return QStringLiteral("ask");
  case AI::ToolPolicy::Allow:
    return QStringLiteral("allow");
  }
  return {};
}

bool ChatFixture::askBeforeTool() {
  ServiceRegistry *registry = ServiceRegistry::instance();
  return registry && registry->toolRegistry() && registry->toolRegistry()->setPolicy("notes", "write", AI::ToolPolicy::Ask);
}

// Returns the full path, or an empty string when the file can't be opened. A file of the same name
// is overwritten, and its content is flushed when `file` closes on return. writeText() and
// writeBytes() behave alike.
QString ChatFixture::writeImage(const QString &name, int side, const QString &color) {
  const QString path = m_folder.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return {};
  file.write(testsupport::pngBytes(side, QColor(color)));
  return path;
}

QString ChatFixture::writeText(const QString &name, const QString &text) {
  const QString path = m_folder.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return {};
  file.write(text.toUtf8());
  return path;
}

// Fills the file with the letter "a", for cases where only the size counts: 1000 gives exactly
// 1000 bytes.
QString ChatFixture::writeBytes(const QString &name, int size) {
  const QString path = m_folder.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return {};
  file.write(QByteArray(size, 'a'));
  return path;
}

// mkpath() also makes missing parents and accepts a folder that exists, so a name can be used
// twice.
QString ChatFixture::makeFolder(const QString &name) {
  const QString path = m_folder.filePath(name);
  QDir().mkpath(path);
  return path;
}

QString ChatFixture::url(const QString &path) const { return QUrl::fromLocalFile(path).toString(); }

void ChatFixture::setClipboardImage(int side) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  QGuiApplication::clipboard()->setImage(image);
}

void ChatFixture::setClipboardFiles(const QStringList &paths) {
  // Not deleted here: the clipboard takes ownership in setMimeData().
  auto *data = new QMimeData;
  QList<QUrl> urls;
  for (const QString &path : paths)
    urls.push_back(QUrl::fromLocalFile(path));
  data->setUrls(urls);
  QGuiApplication::clipboard()->setMimeData(data);
}

void ChatFixture::setClipboardText(const QString &text) { QGuiApplication::clipboard()->setText(text); }

namespace {

// Events are sent to the window, so the item's centre has to be in scene coordinates: an unscaled
// item of 100 by 40 at (10, 20) gives (60, 40).
QPointF centreInWindow(QQuickItem *item) {
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

} // namespace

bool ChatFixture::enterDrag(QQuickItem *item, const QVariantMap &what) {
  if (!item || !item->window())
    return false;
  // Kept in a member because the events only borrow the data and drop() needs the same object
  // later. A new drag replaces the data of one that was never finished.
  m_drag = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const QVariant &path : what.value(QStringLiteral("files")).toList())
    urls.push_back(QUrl::fromLocalFile(path.toString()));
  for (const QVariant &link : what.value(QStringLiteral("links")).toList())
    urls.push_back(QUrl(link.toString()));
  // Set only when there are any, so a drag of text alone carries no URL list.
  if (!urls.isEmpty())
    m_drag->setUrls(urls);
  if (what.contains(QStringLiteral("text")))
    m_drag->setText(what.value(QStringLiteral("text")).toString());
  const QPoint at = centreInWindow(item).toPoint();
  QDragEnterEvent enter(at, Qt::CopyAction, m_drag.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(item->window(), &enter);
  // An enter is followed by a move, as in a real drag. The result is taken from the move, so it
  // tells whether the spot under the pointer accepts the data.
  QDragMoveEvent move(at, Qt::CopyAction, m_drag.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(item->window(), &move);
  return move.isAccepted();
}

bool ChatFixture::wheel(QQuickItem *item, QPointF angleDelta, QPointF pixelDelta, int modifiers) {
  if (!item || !item->window())
    return false;
  const QPointF at = centreInWindow(item);
  // QWheelEvent takes the pixel delta before the angle delta, the reverse of this method's
  // parameters. Angles are in eighths of a degree, so a usual mouse notch of 15 degrees is 120.
  // Both deltas are rounded to whole numbers.
  QWheelEvent event(at, item->window()->mapToGlobal(at), pixelDelta.toPoint(), angleDelta.toPoint(), Qt::NoButton,
                    Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(item->window(), &event);
  return event.isAccepted();
}

void ChatFixture::leaveDrag(QQuickItem *item) {
  if (!item || !item->window())
    return;
  QDragLeaveEvent leave;
  // Sent while the data still exists; it is freed only after the handlers have run.
  QCoreApplication::sendEvent(item->window(), &leave);
  m_drag.reset();
}

// Needs an enterDrag() before it, as there is nothing to drop otherwise. The data is released
// whether or not the drop was accepted, so a second drop needs a new enterDrag().
bool ChatFixture::drop(QQuickItem *item) {
  if (!item || !item->window() || !m_drag)
    return false;
  QDropEvent event(centreInWindow(item), Qt::CopyAction, m_drag.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(item->window(), &event);
  const bool accepted = event.isAccepted();
  m_drag.reset();
  return accepted;
}
