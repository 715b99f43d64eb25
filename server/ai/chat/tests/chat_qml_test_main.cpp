// Runs the chat's Qt Quick Test files offscreen with the chat's QML types and the image types,
// and "chatFixture": files to attach, the clipboard, and a conversation model to bind to.
#include "server/ai/chat/attachment_model.h"
#include "server/ai/chat/chat_conversation_model.h"
#include "server/images/image_qml.h"
#include "server/quick/quick_qml.h"
#include "server/themes/theme_service.h"
#include "tests/support/quick_test_waits.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQuickTest>

class ChatFixture : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // A file of the test's own folder; its absolute path.
  Q_INVOKABLE QString writeFile(const QString &name, const QString &text) {
    const QString path = m_folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
      return {};
    file.write(text.toUtf8());
    return path;
  }
  Q_INVOKABLE void setClipboardText(const QString &text) { QGuiApplication::clipboard()->setText(text); }
  Q_INVOKABLE void setClipboardFiles(const QStringList &paths) {
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
      urls.push_back(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    QGuiApplication::clipboard()->setMimeData(data);
  }
  // One finished exchange with an answer and an attachment map.
  Q_INVOKABLE QObject *conversation() {
    auto *model = new ChatConversationModel(this);
    model->beginTurn("What is in the file?", {QVariantMap{{QStringLiteral("name"), QStringLiteral("notes.txt")}}});
    model->appendWholeText("A list of names.");
    model->finishTurn({});
    return model;
  }
  Q_INVOKABLE QString artefactPath(const QString &name) const {
    const QString folder = QStringLiteral(ORVANTA_ARTEFACTS_DIR "/qml");
    QDir().mkpath(folder);
    return folder + u'/' + name;
  }

private:
  QTemporaryDir m_folder;
};

class ChatQmlSetup : public QObject {
  Q_OBJECT

public slots:
  void qmlEngineAvailable(QQmlEngine *engine) {
    // The images draw in the installed theme, as the start-up installs its own.
    ThemeService::instance();
    engine->addUrlInterceptor(&m_waits);
    registerImageQmlTypes();
    registerQuickQmlTypes();
    registerChatQmlTypes();
    engine->rootContext()->setContextProperty(QStringLiteral("chatFixture"), new ChatFixture(engine));
  }

private:
  testsupport::BusyMachineWaits m_waits;
};

QUICK_TEST_MAIN_WITH_SETUP(ai_chat_qml, ChatQmlSetup)

#include "chat_qml_test_main.moc"
