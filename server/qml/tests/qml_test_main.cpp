// Runs Qt Quick Test files against the QML module "Orvanta", linked in statically, offscreen.
// Each test engine gets the real singletons: "Theme" on the built-in default theme, and its own
// "Config" (the launcher window's, translucent, on the simulated Windows build: 22H2 with acrylic
// unless ORVANTA_TEST_WINDOWS_BUILD names another) over a configuration
// manager on a private user file, which tests change through "configFixture"; and "Launcher", the
// real launcher window controller of "launcherFixture", whose configuration that file is.
#include "server/ai/chat/attachment_model.h"
#include "server/config/config_manager.h"
#include "server/config/config_qml.h"
#include "server/config/keyboard_qml.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"
#include "server/extensions/store/store_detail_host.h"
#include "server/extensions/views/extension_views_qml.h"
#include "server/images/image_qml.h"
#include "server/images/image_rendering.h"
#include "server/launcher/launcher_qml.h"
#include "server/markdown/markdown_qml.h"
#include "server/platform/windows/windows_window.h"
#include "server/qml/tests/action_controller_fixture.h"
#include "server/qml/tests/action_panel_fixture.h"
#include "server/qml/tests/ai_providers_fixture.h"
#include "server/qml/tests/calc_history_fixture.h"
#include "server/qml/tests/chat_fixture.h"
#include "server/qml/tests/chat_window_fixture.h"
#include "server/qml/tests/detail_list_fixture.h"
#include "server/qml/tests/dialog_fixture.h"
#include "server/qml/tests/dictation_fixture.h"
#include "server/qml/tests/dmenu_fixture.h"
#include "server/qml/tests/document_fixture.h"
#include "server/qml/tests/extension_pages_fixture.h"
#include "server/qml/tests/form_model_fixture.h"
#include "server/qml/tests/form_views_fixture.h"
#include "server/qml/tests/grid_model_fixture.h"
#include "server/qml/tests/hud_fixture.h"
#include "server/qml/tests/launcher_fixture.h"
#include "server/qml/tests/link_fixture.h"
#include "server/qml/tests/list_detail_fixture.h"
#include "server/qml/tests/list_model_fixture.h"
#include "server/qml/tests/pixel_fixture.h"
#include "server/qml/tests/preference_form_fixture.h"
#include "server/qml/tests/recorder_fixture.h"
#include "server/qml/tests/settings_fixture.h"
#include "server/qml/tests/store_fixture.h"
#include "server/qml/tests/theme_browser_fixture.h"
#include "server/qml/tests/utility_views_fixture.h"
#include "server/qml/tests/view_host_fixture.h"
#include "server/qml/tests/window_frame_fixture.h"
#include "server/quick/quick_qml.h"
#include "server/root/root_qml.h"
#include "server/themes/font_service.h"
#include "server/themes/theme_service.h"
#include "server/themes/theme_qml.h"
#include "server/views/drag_utils.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/local_http_server.h"
#include "tests/support/quick_test_waits.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

// What a QML test may do beyond reading the singletons.
class ConfigFixture : public QObject {
  Q_OBJECT

public:
  ConfigFixture(config::Manager &manager, ConfigBridge &bridge, QObject *parent)
      : QObject(parent), m_manager(manager), m_bridge(bridge) {}

  // Whether "Config" answers as on a system with the acrylic backdrop (the default here), which
  // fixes the rounding at 8.
  Q_INVOKABLE void setAcrylic(bool acrylic) { m_bridge.setSupport(WindowMaterialSupport{.acrylic = acrylic}); }

  // Writes `json` as the user's configuration file and loads it, as an edit by the user would.
  Q_INVOKABLE bool writeUserConfig(const QString &json) {
    QFile file(m_manager.userConfigPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json.toUtf8()) < 0)
      return false;
    file.close();
    m_manager.reload();
    return true;
  }

  // The system's colour scheme as the configuration sees it: "light", "dark", or "" for the
  // platform's own.
  Q_INVOKABLE void setColorScheme(const QString &scheme) {
    if (scheme.isEmpty()) {
      config::setColorSchemeSource({});
      return;
    }
    const Qt::ColorScheme value = scheme == u"light" ? Qt::ColorScheme::Light : Qt::ColorScheme::Dark;
    config::setColorSchemeSource([value] { return value; });
  }

  // Where a test saves its screenshot `name`: the build folder's artefacts/qml.
  Q_INVOKABLE QString artefactPath(const QString &name) const {
    const QString folder = QStringLiteral(ORVANTA_ARTEFACTS_DIR "/qml");
    QDir().mkpath(folder);
    return folder + u'/' + name;
  }

private:
  config::Manager &m_manager;
  ConfigBridge &m_bridge;
};

// "http" in the QML tests: a local HTTP server that counts what it is asked, so a test can show
// that a text never fetched anything. Unknown paths get 404; pictures and a never-answered path
// can be set up, each returning its full URL.
class HttpFixture : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  Q_INVOKABLE QString baseUrl() const { return m_server.baseUrl().toString(); }
  Q_INVOKABLE int requestCount() const { return int(m_server.requests().size()); }
  Q_INVOKABLE int requestCountFor(const QString &path) const {
    int count = 0;
    for (const auto &request : m_server.requests())
      count += request == path ? 1 : 0;
    return count;
  }
  // A w × h PNG of one colour.
  Q_INVOKABLE QString servePicture(const QString &path, int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(70, 130, 180));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    m_server.setResponse(path, testsupport::CannedResponse{200, bytes, "image/png"});
    return m_server.url(path).toString();
  }
  Q_INVOKABLE QString serveSvg(const QString &path, int w, int h) {
    const QByteArray svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                                          "viewBox=\"0 0 %1 %2\"><rect width=\"%1\" height=\"%2\" fill=\"teal\"/></svg>")
                               .arg(w)
                               .arg(h)
                               .toUtf8();
    m_server.setResponse(path, testsupport::CannedResponse{200, svg, "image/svg+xml"});
    return m_server.url(path).toString();
  }
  // Taken and never answered, so whatever asks stays loading.
  Q_INVOKABLE QString serveNothing(const QString &path) {
    testsupport::CannedResponse response;
    response.hang = true;
    m_server.setResponse(path, response);
    return m_server.url(path).toString();
  }

private:
  testsupport::LocalHttpServer m_server;
};

// "drags" in the QML tests: drags start as in the server, but never enter the platform's modal
// drag loop, which would wait for a release that a test blocked inside it cannot send. The fixture
// counts the drags that started and keeps the source of the last one.
class DragFixture : public QObject, public AbstractDragInput {
  Q_OBJECT
  Q_PROPERTY(int started READ started NOTIFY changed)
  Q_PROPERTY(QObject *lastSource READ lastSource NOTIFY changed)

public:
  using QObject::QObject;

  int started() const { return m_started; }
  QObject *lastSource() const { return m_lastSource; }
  Q_INVOKABLE void reset() {
    m_started = 0;
    m_lastSource = nullptr;
    emit changed();
  }

  bool leftButtonHeld() const override { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); }
  qreal devicePixelRatio() const override { return qApp->devicePixelRatio(); }
  Qt::DropAction exec(QDrag &drag, Qt::DropActions) override {
    ++m_started;
    m_lastSource = drag.parent();
    emit changed();
    return Qt::IgnoreAction;
  }

signals:
  void changed();

private:
  int m_started = 0;
  QPointer<QObject> m_lastSource;
};

class QmlTestSetup : public QObject {
  Q_OBJECT

public slots:
  void applicationAvailable() {
    qunsetenv("ORVANTA_OVERRIDES");
    DragUtils::installDragInput(m_drags);
    chooseSimulatedWindowsBuild();
  }

  void qmlEngineAvailable(QQmlEngine *engine) {
    engine->addUrlInterceptor(&m_waits);
    registerThemeQmlTypes();
    registerConfigQmlTypes();
    registerPlatformQmlType();
    qmlRegisterUncreatableType<WindowsWindow>("Orvanta", 1, 0, "WindowsWindow", QString());
    registerKeyboardQmlTypes();
    registerFileChooserQmlType();
    registerLauncherQmlTypes();
    registerMarkdownQmlTypes();
    registerChatQmlTypes();
    ChatWindowFixture::registerTypes();
    registerActionPanelFixture();
    registerActionControllerFixture();
    registerGridModelFixture();
    registerListModelFixture();
    registerExtensionViewQmlTypes();
    registerStoreQmlTypes();
    registerFormModelFixture();
    registerRootQmlTypes();
    registerExtensionPagesQmlTypes();
    registerFormViewsQmlTypes();
    if (!m_launcher)
      m_launcher = std::make_unique<LauncherFixture>();
    m_launcher->enter(engine);
    // The launcher's registry owns the theme service and installs it, as the server's start-up
    // does; the fixtures switch themes on the installed one.
    if (ServiceRegistry &services = m_launcher->launcher().services(); !services.themeService()) {
      services.setThemeService(std::make_unique<ThemeService>(std::make_shared<ThemeDatabase>()));
      m_themes = services.themeService()->install();
    }
    // Emoji and symbol images are drawn with the font service's fonts, as in the server.
    if (ServiceRegistry &services = m_launcher->launcher().services(); !services.fontService()) {
      services.setFontService(std::make_unique<FontService>());
      m_glyphFonts = ImageRendering::scopedFontService(services.fontService());
    }
    engine->rootContext()->setContextProperty(QStringLiteral("launcherFixture"), m_launcher.get());
    engine->rootContext()->setContextProperty(QStringLiteral("themeBrowser"),
                                              new ThemeBrowserFixture(m_launcher->launcher(), engine));
    engine->rootContext()->setContextProperty(QStringLiteral("dmenuFixture"),
                                              new DMenuFixture(m_launcher->launcher(), engine));
    engine->rootContext()->setContextProperty(QStringLiteral("frameFixture"),
                                              new WindowFrameFixture(m_launcher->launcher(), engine));
    engine->rootContext()->setContextProperty(QStringLiteral("dialogFixture"), new DialogFixture(*m_launcher, engine));
    // Both go with the engine, before the launcher and its configuration.
    // The simulated system has the acrylic backdrop unless the process chose an older build.
    auto *bridge = new ConfigBridge(m_launcher->config(), false, WindowMaterialSupport::ofThisSystem(), engine);
    qmlSingletonInstances().insert(engine, bridge);
    // The singletons that stand for a service serve the launcher's, as a window's do in the server.
    qmlSingletonInstances().insert(engine, &m_launcher->launcher().services());
    engine->rootContext()->setContextProperty(QStringLiteral("configFixture"),
                                              new ConfigFixture(m_launcher->config(), *bridge, engine));
    // The image items and helpers, and grabs of what the scene graph draws.
    registerImageQmlTypes();
    registerQuickQmlTypes();
    engine->rootContext()->setContextProperty(QStringLiteral("pixels"), new PixelFixture(this));
    engine->rootContext()->setContextProperty(QStringLiteral("http"), new HttpFixture(this));
    engine->rootContext()->setContextProperty(QStringLiteral("drags"), m_drags.get());
    engine->rootContext()->setContextProperty(QStringLiteral("viewHosts"), new ViewHostFixture(*m_launcher, engine));
    engine->rootContext()->setContextProperty(QStringLiteral("linkFixture"), new LinkFixture(engine));
    engine->rootContext()->setContextProperty(QStringLiteral("documentFixture"), new DocumentFixture(engine));
    engine->rootContext()->setContextProperty(QStringLiteral("stores"), new StoreFixture(*m_launcher, engine));
    engine->rootContext()->setContextProperty(QStringLiteral("detailLists"), new DetailListFixture(*m_launcher, engine));
    engine->rootContext()->setContextProperty(QStringLiteral("listDetail"), new ListDetailFixture(*m_launcher, engine));
    auto *settings = new SettingsFixture(*m_launcher, engine);
    engine->rootContext()->setContextProperty(QStringLiteral("settingsFixture"), settings);
    engine->rootContext()->setContextProperty(QStringLiteral("preferenceForms"), new PreferenceFormFixture(*settings, engine));
    engine->rootContext()->setContextProperty(QStringLiteral("extensionPages"), new ExtensionPagesFixture(*m_launcher, engine));
    engine->rootContext()->setContextProperty(QStringLiteral("recorderFixture"), new RecorderFixture(*m_launcher, engine));
    engine->rootContext()->setContextProperty(QStringLiteral("utilityViews"), new UtilityViewsFixture(*m_launcher, engine));
    engine->rootContext()->setContextProperty(QStringLiteral("aiProviders"), new AiProvidersFixture(*m_launcher, engine));
    engine->rootContext()->setContextProperty(QStringLiteral("dictationFixture"), new DictationFixture(*m_launcher, engine));
    engine->rootContext()->setContextProperty(QStringLiteral("calcHistory"), new CalcHistoryFixture(*m_launcher, engine));
    engine->rootContext()->setContextProperty(QStringLiteral("formViews"), new FormViewsFixture(*m_launcher, engine));
    m_chat = new ChatFixture(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("chatFixture"), m_chat);
    engine->rootContext()->setContextProperty(QStringLiteral("chatWindows"), new ChatWindowFixture(*m_chat, *m_launcher, engine));
    auto *hud = new HudFixture(engine);
    hud->enter(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("hudFixture"), hud);
  }

  // The launcher's windows and engine go while the application still exists.
  void cleanupTestCase() {
    if (m_chat)
      m_chat->releaseSessions();
    // A toast a test's last action left on screen is handed to a deferred deletion too.
    if (m_launcher)
      m_launcher->clearToast();
    // Sessions hand their title agents, the agents their streams, to deferred deletions, each a
    // round later than the last, and no event loop runs after the last test.
    for (int round = 0; round < 4; ++round)
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_themes.reset(); // before its service goes with the launcher
    m_launcher.reset();
    // The theme database hands its folder watcher to a deferred deletion as it goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DragUtils::installDragInput(nullptr);
  }

private:
  testsupport::BusyMachineWaits m_waits;
  ServiceRegistry m_registry;
  std::unique_ptr<LauncherFixture> m_launcher;
  core::HookGuard m_glyphFonts;
  core::HookGuard m_themes;
  QPointer<ChatFixture> m_chat;
  std::shared_ptr<DragFixture> m_drags = std::make_shared<DragFixture>();
};

QUICK_TEST_MAIN_WITH_SETUP(orvanta_qml, QmlTestSetup)

#include "qml_test_main.moc"
