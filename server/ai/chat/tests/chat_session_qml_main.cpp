// Runs the chat session's Qt Quick Test files offscreen: "chatSession" is a new session in a test
// world (a provider whose streams nobody answers, a real conversation store), as the chat views
// receive it.
#include "server/ai/chat/attachment_model.h"
#include "server/ai/chat/tests/chat_world.h"
#include "server/images/image_qml.h"
#include "server/quick/quick_qml.h"
#include "server/themes/theme_service.h"
#include "tests/support/quick_test_waits.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

class ChatSessionQmlSetup : public QObject {
  Q_OBJECT

public slots:
  void qmlEngineAvailable(QQmlEngine *engine) {
    // The images draw in the installed theme, as the start-up installs its own.
    ThemeService::instance();
    engine->addUrlInterceptor(&m_waits);
    registerImageQmlTypes();
    registerQuickQmlTypes();
    registerChatQmlTypes();
    m_world = std::make_unique<chattest::ChatWorld>();
    m_session = m_world->session();
    engine->rootContext()->setContextProperty(QStringLiteral("chatSession"), m_session.get());
  }
  void cleanupTestCase() {
    m_session.reset();
    m_world.reset();
  }

private:
  testsupport::BusyMachineWaits m_waits;
  std::unique_ptr<chattest::ChatWorld> m_world;
  std::unique_ptr<ChatSession> m_session;
};

QUICK_TEST_MAIN_WITH_SETUP(ai_chat_session_qml, ChatSessionQmlSetup)

#include "chat_session_qml_main.moc"
