/*
 * Prepares the simulated desktop and the application index once per fixture, then tells apart old
 * and new shell executions by count: reset() stores how many are recorded, and opened() lists
 * those that came later.
 */
#include "server/qml/tests/link_fixture.h"

#include "server/apps/app_service.h"
#include "server/core/service_registry.h"
#include "server/platform/windows/windows_app_database.h"
#include "win32/simulated_desktop.h"

#include <filesystem>

namespace {

win32sim::SimulatedDesktop &desktop() { return win32sim::SimulatedDesktop::instance(); }

} // namespace

LinkFixture::~LinkFixture() = default;

void LinkFixture::reset() {
  if (!m_installed) {
    m_installed = true;
    const std::filesystem::path base = std::filesystem::path(m_desktop.path().toStdString());
    for (const auto &[known, folder] : {std::pair{win32sim::KnownFolder::CommonPrograms, base / "common"},
                                        std::pair{win32sim::KnownFolder::Programs, base / "programs"}}) {
      std::filesystem::create_directories(folder);
      desktop().setKnownFolder(known, folder.string());
    }
    for (const char *scheme : {"http", "https", "mailto", "orvanta"})
      desktop().setRegistryString(win32sim::RegistryView::ClassesRoot, scheme, "URL Protocol", "");
    // The registry must exist by the first reset(): m_installed is already set, so a later call
    // does not install the service.
    if (ServiceRegistry *registry = ServiceRegistry::instance())
      registry->setAppService(std::make_unique<AppService>(
          []() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<WindowsAppDatabase>(); }));
  }
  // Executions recorded before are skipped, the desktop itself stays as it is.
  m_seen = desktop().shellExecutions().size();
}

// With two executions recorded at reset() and three now, m_seen is 2 and just the third's file is
// returned. Before the first reset() the list starts at 0.
QStringList LinkFixture::opened() const {
  QStringList files;
  const std::vector<win32sim::ShellExecution> executions = desktop().shellExecutions();
  for (std::size_t i = m_seen; i < executions.size(); ++i)
    files.append(QString::fromStdString(executions[i].file));
  return files;
}
