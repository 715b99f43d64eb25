#include "server/qml/tests/dictation_fixture.h"

#include "server/ai/ai_service.h"
#include "server/commands/abstract_cmd.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/dictation/dictation_service.h"
#include "server/dictation/views/dictation_extension.h"
#include "server/qml/tests/launcher_fixture.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "tests/support/launcher/headless_launcher.h"

#include <QJSEngine>

#include <filesystem>

DictationFixture::DictationFixture(LauncherFixture &launcher, QObject *parent) : QObject(parent), m_launcher(launcher) {}

DictationFixture::~DictationFixture() = default;

// The service, made on first use in the launcher's registry, with an AI service without providers
// when the registry has none; the registry owns both and deletes the dictation first.
DictationService &DictationFixture::service() {
  ServiceRegistry &registry = m_launcher.launcher().services();
  if (!m_extension) {
    if (!registry.ai())
      registry.setAi(std::make_unique<AI::Service>(nullptr, AI::ProviderFactory{}));
    std::filesystem::create_directories(core::dataDir());
    registry.setDictation(std::make_unique<DictationService>(core::dataDir(), *registry.ai(), nullptr, registry));
    m_extension = std::make_shared<DictationExtension>(registry.dictation());
  }
  return *registry.dictation();
}

void DictationFixture::addDictation(const QString &text, double createdAt, double durationMs, const QString &language,
                                    const QString &style, const QString &original) {
  DictationHistory::Entry entry;
  entry.text = text.toStdString();
  entry.createdAt = std::uint64_t(createdAt);
  entry.durationMs = std::uint64_t(durationMs);
  if (!language.isEmpty())
    entry.language = language.toStdString();
  if (!style.isEmpty())
    entry.style = style.toStdString();
  if (!original.isEmpty())
    entry.original = original.toStdString();
  service().history().add(std::move(entry));
}

bool DictationFixture::addWord(const QString &word, const QString &hint) {
  std::optional<std::string> stored;
  if (!hint.isEmpty())
    stored = hint.toStdString();
  return service().vocabulary().add(word.toStdString(), std::move(stored));
}

QObject *DictationFixture::open(const QString &command) {
  service();
  std::shared_ptr<AbstractCmd> found;
  for (const auto &each : m_extension->commands())
    if (each->commandId() == command)
      found = each;
  if (!found)
    return nullptr;
  m_launcher.ensureRoot();
  NavigationController &nav = m_launcher.launcher().nav();
  nav.launchCommand(found, {});
  auto *host = qobject_cast<ViewHostBase *>(nav.currentView());
  if (host) {
    host->pushed();
    // The navigation stack owns the view: QML's collector must not take it when the test drops it.
    QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
  }
  return host;
}
