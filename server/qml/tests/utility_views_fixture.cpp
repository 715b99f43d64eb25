/*
 * Opens real utility views on the launcher and plays the outside world they depend on: a script's
 * input, the screenshot scan, the microphone and the speech provider. Each open method makes sure
 * of the root view, prepares its source and passes a new host to pushAndStart. The test then
 * supplies data through the matching call, such as writeToScript, answerScreenshots or speak
 * followed by answerTranscription. Sources are made on first use and kept for the fixture's life,
 * and files go to a temporary folder that is removed with it.
 */
#include "server/qml/tests/utility_views_fixture.h"

#include "server/core/service_registry.h"
#include "server/dictation/dictation_session.h"
#include "server/dictation/views/dictation_views_qml.h"
#include "server/dictation/views/transcribe_view_host.h"
#include "server/images/image_url.h"
#include "server/pickers/font_grid_model.h"
#include "server/pickers/picker_views_qml.h"
#include "server/qml/tests/launcher_fixture.h"
#include "server/scripts/script_command_file.h"
#include "server/scripts/script_process.h"
#include "server/scripts/views/script_executor_view_host.h"
#include "server/scripts/views/script_views_qml.h"
#include "server/system/screenshot_service.h"
#include "server/system/screenshots_view_host.h"
#include "server/views/navigation_controller.h"
#include "tests/support/dictation/dictation_world.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/test_files.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QImage>

#include <filesystem>

// Scans end when the test answers.
class UtilityViewsFixture::ScreenshotProvider : public AbstractScreenshotProvider {
public:
  // Asking for a scan only counts it. No result arrives until answer() emits one, which lets a
  // test look at the view while it is still waiting.
  void refresh() override { ++scans; }
  void answer(const ScreenshotResult &result) { emit refreshed(result); }
  int scans = 0;
};

namespace {

// Before any engine imports the module, which then takes no more types.
void registerHostTypes() {
  registerScriptViewQmlTypes();
  registerPickerViewQmlTypes();
  registerDictationViewsQmlTypes();
}

} // namespace

// Qt runs this while the application object is being constructed, which is ahead of any engine a
// test creates later.
Q_COREAPP_STARTUP_FUNCTION(registerHostTypes)

UtilityViewsFixture::UtilityViewsFixture(LauncherFixture &launcher, QObject *parent)
    : QObject(parent), m_launcher(launcher) {}

// A recording view still on the launcher's stack follows its session weakly: the dictation may go
// first.
UtilityViewsFixture::~UtilityViewsFixture() = default;

QString UtilityViewsFixture::componentOf(QObject *host) const {
  // A null object or one that is no view host gives an empty result here and in propertiesOf, not
  // an error.
  auto *view = qobject_cast<ViewHostBase *>(host);
  return view ? view->qmlComponentUrl().toString() : QString();
}

QVariantMap UtilityViewsFixture::propertiesOf(QObject *host) const {
  auto *view = qobject_cast<ViewHostBase *>(host);
  return view ? view->qmlProperties() : QVariantMap();
}

// The host must be a ViewHostBase. It goes on the stack first and is told so second, so that its
// pushed() runs with the view already in place.
void UtilityViewsFixture::pushAndStart(QObject *host) {
  auto *view = qobject_cast<ViewHostBase *>(host);
  m_launcher.launcher().nav().pushView(view);
  view->pushed();
}

QObject *UtilityViewsFixture::runScript(const QString &body) {
  m_launcher.ensureRoot();
  // The counter gives every script its own file, output-1.sh, output-2.sh and so on, so a later
  // script does not overwrite one that is still running.
  const std::string name = "output-" + std::to_string(++m_scriptCount) + ".sh";
  const std::filesystem::path path = std::filesystem::path(m_files.path().toStdString()) / name;
  // These comment lines are the metadata that the parser below reads; the body follows them and
  // gets a closing newline.
  testsupport::writeFile(path, "#!/bin/bash\n# @raycast.schemaVersion 1\n# @raycast.title Output\n"
                               "# @raycast.mode fullOutput\n" +
                                   body.toStdString() + "\n");
  auto file = ScriptCommandFile::fromFile(path, QString::fromStdString(name));
  if (!file)
    return nullptr;
  // The vector keeps each parsed file alive as long as the fixture. Since it holds pointers, its
  // growth does not move the object that was passed to the process by reference.
  m_scripts.push_back(std::make_shared<ScriptCommandFile>(std::move(*file)));
  auto *host = new ScriptExecutorViewHost(new ScriptProcess(*m_scripts.back(), {}));
  pushAndStart(host);
  return host;
}

void UtilityViewsFixture::writeToScript(QObject *host, const QString &text) {
  // The text goes out as UTF-8 with nothing added, so a script that reads whole lines needs the
  // newline in the text.
  if (auto *script = qobject_cast<ScriptExecutorViewHost *>(host))
    script->process()->write(text.toUtf8());
}

void UtilityViewsFixture::closeScriptInput(QObject *host) {
  // This ends the script's input; a script that reads until the end, as cat does, can then finish.
  if (auto *script = qobject_cast<ScriptExecutorViewHost *>(host))
    script->process()->closeWriteChannel();
}

QObject *UtilityViewsFixture::openFonts() {
  m_launcher.ensureRoot();
  auto *host = new FontBrowserViewHost;
  pushAndStart(host);
  return host;
}

QObject *UtilityViewsFixture::fontModel(QObject *host) const {
  auto *fonts = qobject_cast<FontBrowserViewHost *>(host);
  return fonts ? fonts->model() : nullptr;
}

QString UtilityViewsFixture::fontPreviewIcon(const QString &family, const QString &text, bool tinted) const {
  ImageURL icon = ImageURL::fontPreview(family, text);
  // Without the tint the reference carries no fill at all, so the two strings differ for the same
  // family and text.
  if (tinted)
    icon.setFill(ColorLike(ThemeColorRole::CoreForeground));
  return icon.toString();
}

QObject *UtilityViewsFixture::openFontDemo(const QString &family) {
  m_launcher.ensureRoot();
  auto *host = new FontDemoViewHost(family, FontCategory::Latin);
  pushAndStart(host);
  return host;
}

QObject *UtilityViewsFixture::openScreenshots() {
  m_launcher.ensureRoot();
  ServiceRegistry &registry = m_launcher.launcher().services();
  // The provider is set up only if the launcher has no screenshot service yet. With one already
  // there, m_provider stays null and answerScreenshots does nothing.
  if (!registry.screenshotService()) {
    m_provider = new ScreenshotProvider;
    registry.setScreenshotService(std::make_unique<ScreenshotService>(m_provider));
  }
  auto *host = new ScreenshotsViewHost;
  pushAndStart(host);
  return host;
}

QObject *UtilityViewsFixture::screenshotModel(QObject *host) const {
  auto *shots = qobject_cast<ScreenshotsViewHost *>(host);
  return shots ? shots->model() : nullptr;
}

void UtilityViewsFixture::answerScreenshots(const QVariantList &shots) {
  if (!m_provider)
    return;
  ScreenshotResult result;
  // Times count back from the middle of the day, one minute per entry: the third is two minutes
  // older than the first. Starting there instead of at the current time keeps a short list within
  // today even when the test runs just after midnight.
  const QDateTime now = QDateTime(QDate::currentDate(), QTime(0, 0)).addSecs(12 * 3600);
  int index = 0;
  for (const QVariant &each : shots) {
    const QVariantMap map = each.toMap();
    Screenshot shot;
    shot.time = now.addSecs(-60 * index);
    // The key's presence decides, not its value; "w" and "h" are then ignored.
    if (map.contains(QStringLiteral("recording"))) {
      shot.kind = Screenshot::Recording;
      shot.path = std::filesystem::path(m_files.path().toStdString()) / ("recording-" + std::to_string(++m_pictureCount) + ".mp4");
      // The file exists but is empty, so the length can only come from the duration set below.
      testsupport::writeFile(shot.path, "");
      // A negative value leaves the duration unset, while 0 is a real duration of zero seconds.
      if (const double seconds = map.value(QStringLiteral("recording")).toDouble(); seconds >= 0)
        shot.duration = seconds;
    } else {
      const QSize size(map.value(QStringLiteral("w")).toInt(), map.value(QStringLiteral("h")).toInt());
      QImage picture(size, QImage::Format_RGB32);
      // Two halves and a frame, so scaling and banding show.
      picture.fill(QColor(40, 110, 200));
      // The right part starts at half the width, rounded down: a picture 5 wide has columns 0 and
      // 1 blue and 2 to 4 orange.
      for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
          picture.setPixelColor(x, y, QColor(230, 160, 40));
      // A name of its own each time: images are cached by their file.
      shot.path = std::filesystem::path(m_files.path().toStdString()) / ("shot-" + std::to_string(++m_pictureCount) + ".png");
      picture.save(QString::fromStdString(shot.path.string()));
      shot.size = size;
    }
    result.screenshots.push_back(std::move(shot));
    ++index;
  }
  // All entries arrive in one answer. An empty list is answered too, which ends the scan with no
  // screenshots.
  m_provider->answer(result);
}

bool UtilityViewsFixture::ensureDictation() {
  if (m_dictation)
    return true;
  // Without a running microphone no world is built, so the next call tries again and the callers
  // return null.
  if (!dictationtest::microphone().started()) {
    qWarning().noquote() << "UtilityViewsFixture: no microphone:" << dictationtest::microphone().error();
    return false;
  }
  // One world serves all later dictations of this fixture, so its clock value and its list of
  // transcription requests carry over from one to the next.
  m_dictation = std::make_unique<dictationtest::DictationWorld>();
  m_dictation->configure();
  return true;
}

QObject *UtilityViewsFixture::startHudDictation() {
  if (!ensureDictation())
    return nullptr;
  return m_dictation->start(DictationAction::Copy);
}

bool UtilityViewsFixture::speakInto(QObject *session, int samples, double value) {
  auto *dictation = qobject_cast<DictationSession *>(session);
  // The count must not be negative, as it is converted to an unsigned size. Nothing is fed unless
  // a dictation world exists and the object is a session.
  return m_dictation && dictation && m_dictation->speak(*dictation, std::size_t(samples), float(value));
}

void UtilityViewsFixture::stopSession(QObject *session) {
  if (auto *dictation = qobject_cast<DictationSession *>(session))
    dictation->accept();
}

QObject *UtilityViewsFixture::startDictation() {
  m_launcher.ensureRoot();
  if (!ensureDictation())
    return nullptr;
  DictationSession *session = m_dictation->start(DictationAction::Copy);
  // No view is made without a session, so a null result leaves the stack at the root or whatever
  // was there.
  if (!session)
    return nullptr;
  auto *host = new TranscribeViewHost(session);
  pushAndStart(host);
  return host;
}

bool UtilityViewsFixture::speak(QObject *host, int samples, double value) {
  auto *view = qobject_cast<TranscribeViewHost *>(host);
  // The view may have no session any more; that yields false instead of a call on null.
  DictationSession *session = view ? view->session() : nullptr;
  return m_dictation && session && m_dictation->speak(*session, std::size_t(samples), float(value));
}

void UtilityViewsFixture::setDictationClock(int ms) {
  // This sets the clock to an absolute value and does not advance it: 1000 followed by 1500 leaves
  // it at 1500. Before the first dictation there is no clock to set.
  if (m_dictation)
    m_dictation->clockMs = ms;
}

void UtilityViewsFixture::stopDictation(QObject *host) {
  auto *view = qobject_cast<TranscribeViewHost *>(host);
  if (DictationSession *session = view ? view->session() : nullptr)
    session->accept();
}

bool UtilityViewsFixture::answerTranscription(const QString &text, const QString &error) {
  // False here means that nothing has asked for a transcription yet, so the recording has to be
  // stopped first.
  if (!m_dictation || m_dictation->provider->requests.empty())
    return false;
  // Requests are addressed by index and the newest is last: with three of them, index 2 is
  // answered.
  const std::size_t last = m_dictation->provider->requests.size() - 1;
  // A non-empty error wins over any text. With an empty error the answer is a success, even if the
  // text is empty too.
  if (!error.isEmpty())
    return m_dictation->provider->answer(last, std::unexpected(error.toStdString()));
  return m_dictation->provider->answer(last, AI::TranscriptionResponse{.text = text.toStdString()});
}
