#include "server/qml/tests/settings_fixture.h"

#include "server/ai/tools/tool_registry.h"
#include "server/apps/app_service.h"
#include "server/config/config_manager.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"
#include "server/extensions/api/extension.h"
#include "server/extensions/core/bug_report_url.h"
#include "server/qml/tests/launcher_fixture.h"
#include "server/root/command_root_item.h"
#include "server/root/root_item_manager.h"
#include "server/settings/settings_qml.h"
#include "server/settings/settings_window.h"
#include "tests/support/ai/fake_ai.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/root/test_root_items.h"

#include "win32/simulated_windows.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// A built-in group whose items are searchable commands and which contributes one AI tool.
class SettingsToolProvider : public testsupport::TestRootProvider {
public:
  using TestRootProvider::TestRootProvider;

  std::vector<AI::ToolContribution> tools() const override {
    AI::ToolContribution tool;
    tool.id = "summarize_notes";
    tool.title = u"Summarize Notes"_s;
    tool.description = u"Summarizes the notes"_s;
    tool.factory = [] { return std::make_unique<testsupport::FakeTool>("summarize_notes"); };
    return {tool};
  }
};

Preference textPreference(const char *name, const QString &title, const QString &description = {}) {
  Preference made;
  made.name = QString::fromLatin1(name);
  made.title = title;
  made.description = description;
  made.required = false;
  made.data = Preference::TextData{};
  return made;
}

// A command of its own with the preferences it is given.
class PreferencedItem : public testsupport::TestPlainItem {
public:
  PreferencedItem(EntrypointId id, QString title, std::vector<Preference> preferences)
      : TestPlainItem(std::move(id), std::move(title)), m_preferences(std::move(preferences)) {}
  std::vector<Preference> preferences() const override { return m_preferences; }

private:
  std::vector<Preference> m_preferences;
};

// A provider with every section of its settings page: a description, its own preferences,
// commands with and without preferences (enough of them that the page scrolls) and two AI
// tools, one with preferences.
class FieldNotesProvider : public testsupport::TestRootProvider {
public:
  FieldNotesProvider() : TestRootProvider(u"field-notes"_s, u"Field Notes"_s) {
    auto item = [this](const char *id, const QString &title, std::vector<Preference> preferences = {}) {
      items.push_back(std::make_shared<PreferencedItem>(EntrypointId{"field-notes", id}, title, std::move(preferences)));
    };
    item("capture", u"Capture Note"_s, {textPreference("tag", u"Default tag"_s, u"Given to every new note"_s)});
    Preference order;
    order.name = u"order"_s;
    order.title = u"Order"_s;
    order.required = false;
    Preference::DropdownData options;
    options.options = {{u"Newest first"_s, u"newest"_s, std::nullopt}, {u"Oldest first"_s, u"oldest"_s, std::nullopt}};
    order.data = options;
    item("search", u"Search Notes"_s, {order});
    item("sync", u"Sync Now"_s);
    for (int i = 1; i <= 24; ++i)
      item(QStringLiteral("archive-%1").arg(i, 2, 10, QChar(u'0')).toStdString().c_str(),
           u"Archive Batch %1"_s.arg(i, 2, 10, QChar(u'0')));
  }

  QString description() const override { return u"Notes taken on the go, kept in one folder."_s; }

  std::vector<Preference> preferences() const override {
    Preference sync;
    sync.name = u"syncOnStart"_s;
    sync.title = u"Sync on start"_s;
    sync.required = false;
    sync.data = Preference::CheckboxData{};
    return {textPreference("folder", u"Notes folder"_s), sync};
  }

  std::vector<AI::ToolContribution> tools() const override {
    AI::ToolContribution tag;
    tag.id = "tag_notes";
    tag.title = u"Tag Notes"_s;
    tag.description = u"Adds tags to notes"_s;
    tag.icon = ImageURL(BuiltinIcon::Tag);
    tag.preferences = {textPreference("prefix", u"Tag prefix"_s)};
    tag.factory = [] { return std::make_unique<testsupport::FakeTool>("tag_notes"); };
    AI::ToolContribution list;
    list.id = "list_notes";
    list.title = u"List Notes"_s;
    list.description = u"Lists the notes"_s;
    list.icon = ImageURL(BuiltinIcon::Book);
    list.defaultPolicy = AI::ToolPolicy::Allow;
    list.factory = [] { return std::make_unique<testsupport::FakeTool>("list_notes"); };
    return {tag, list};
  }
};

std::shared_ptr<Extension> raycastExtension() {
  ExtensionManifest manifest;
  manifest.id = u"quick-notes"_s;
  manifest.name = u"quick-notes"_s;
  manifest.title = u"Quick Notes"_s;
  manifest.author = u"noteworthy"_s;
  manifest.origin = ExtensionOrigin::RaycastStore;
  return std::make_shared<Extension>(manifest);
}

// A registry member holds the application database; only its call log is read back.
class AppDatabaseHandle {
public:
  explicit AppDatabaseHandle(testsupport::FakeAppDatabase *&out) : m_out(out) {}
  std::unique_ptr<AbstractAppDatabase> operator()() const {
    auto database = std::make_unique<testsupport::FakeAppDatabase>();
    m_out = database.get();
    return database;
  }

private:
  testsupport::FakeAppDatabase *&m_out;
};

} // namespace

// Before any engine has imported the module, which closes it to further types.
Q_CONSTRUCTOR_FUNCTION(registerSettingsQmlTypes)

SettingsFixture::SettingsFixture(LauncherFixture &launcher, QQmlEngine *engine)
    : QObject(engine), m_launcher(launcher), m_engine(engine) {}

SettingsFixture::~SettingsFixture() {
  delete m_opened.data();
}

void SettingsFixture::prepareWorld() {
  ServiceRegistry &services = m_launcher.launcher().services();
  if (!services.rootItemManager())
    services.setRootItemManager(std::make_unique<RootItemManager>(*services.config(), nullptr));
  RootItemManager &root = *services.rootItemManager();

  auto tools = std::make_unique<SettingsToolProvider>(u"notebook"_s, u"Notebook"_s);
  tools->addItem("open-journal", u"Open Journal"_s);
  tools->addItem("new-entry", u"New Journal Entry"_s);
  root.addProvider(std::move(tools));
  root.addProvider(std::make_unique<testsupport::TestRootProvider>(
      u"long-named"_s, u"A provider whose name is far too long to fit into half of the settings window's width"_s));
  // Enough rows that the sidebar's list scrolls.
  for (int i = 1; i <= 20; ++i)
    root.addProvider(std::make_unique<testsupport::TestRootProvider>(u"filler-%1"_s.arg(i, 2, 10, QChar(u'0')),
                                                                     u"Filler %1"_s.arg(i, 2, 10, QChar(u'0'))));
  root.addProvider(std::make_unique<ExtensionRootProvider>(raycastExtension()));
  if (m_pageProviders) {
    root.addProvider(std::make_unique<FieldNotesProvider>());
    root.addProvider(std::make_unique<testsupport::TestRootProvider>(u"bare-shelf"_s, u"Bare Shelf"_s));
  }
  root.reloadProviders();
  if (!services.toolRegistry())
    services.setToolRegistry(std::make_unique<AI::ToolRegistry>(*services.config(), root));

  if (!services.appService()) {
    services.setAppService(std::make_unique<AppService>(AppDatabaseHandle(m_apps)));
    const ApplicationPtr browser = testsupport::app(u"browser"_s, u"Browser"_s);
    for (const QString &target : {SettingsWindow::repositoryUrl(), SettingsWindow::documentationUrl(), bugReportUrl()})
      m_apps->defaultOpeners[target] = browser;
  }
}

QObject *SettingsFixture::prepare() {
  if (m_settings)
    return m_settings.get();
  prepareWorld();
  if (m_withoutOwnPages) {
    // The object's own hidden window would build provider pages too, and take their jumps
    // before the test's page sees them: it gets a window without pages.
    m_bareWindowDir = std::make_unique<QTemporaryDir>();
    const QString path = m_bareWindowDir->filePath(u"BareSettingsWindow.qml"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("import QtQuick.Window\nWindow {}\n") < 0)
      return nullptr;
    file.close();
    m_settings = std::make_unique<SettingsWindow>(&m_launcher.launcher().context(), QUrl::fromLocalFile(path));
  } else {
    m_settings = std::make_unique<SettingsWindow>(&m_launcher.launcher().context());
  }
  // Loads the models (and the object's own hidden window) without moving anywhere.
  m_settings->openPage(u"general"_s);
  qmlSingletonInstances().insert(m_engine.data(), m_settings.get());
  return m_settings.get();
}

QObject *SettingsFixture::open() {
  prepare();
  if (!m_opened) {
    m_opened = new SettingsWindow(&m_launcher.launcher().context());
    connect(m_opened.data(), &SettingsWindow::windowClosing, this, [this] {
      SettingsWindow *closing = m_opened.data();
      if (!closing)
        return;
      closing->hide();
      closing->deleteLater();
      m_opened = nullptr;
      ++m_closes;
      emit openedChanged();
    });
  } else {
    m_opened->hide();
  }
  m_opened->show();
  // The simulated system draws the caption buttons of Windows 11 (three of 46 pixels) and says
  // so as it sizes the window.
  if (QQuickWindow *window = m_opened->window()) {
    const HWND handle = HWND(window->winId());
    win32sim::SimulatedWindows::instance().window(handle).captionButtonBounds =
        RECT{LONG(window->width()) - 138, 0, LONG(window->width()), 44};
    win32sim::SimulatedWindows::instance().send(handle, WM_SIZE, 0, 0);
  }
  emit openedChanged();
  return m_opened->window();
}

QObject *SettingsFixture::opened() const { return m_opened.data(); }

QVariant SettingsFixture::storedValue(const QString &dottedKey) const {
  QFile file(QString::fromStdString(m_launcher.config().userConfigPath().string()));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  const QByteArray text = file.readAll();
  const qsizetype start = text.indexOf('{');
  if (start < 0)
    return {};
  QVariant value = QJsonDocument::fromJson(text.mid(start)).object().toVariantMap();
  for (const QString &part : dottedKey.split(u'.')) {
    const QVariantMap map = value.toMap();
    if (!map.contains(part))
      return {};
    value = map.value(part);
  }
  return value;
}

QStringList SettingsFixture::openedTargets() const {
  QStringList targets;
  if (!m_apps)
    return targets;
  for (const std::string &call : m_apps->calls) {
    const QString text = QString::fromStdString(call);
    const qsizetype open = text.indexOf(u'[');
    if (text.startsWith(u"launch "_s) && open >= 0 && text.endsWith(u']'))
      targets.append(text.mid(open + 1, text.size() - open - 2));
  }
  return targets;
}

QString SettingsFixture::bugReportUrl() const { return makeBugReportUrl(QString()).toString(QUrl::FullyEncoded); }
