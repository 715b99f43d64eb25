#include "server/system/system_run_view_host.h"

#include "server/apps/app_actions.h"
#include "server/apps/app_service.h"
#include "server/commands/command_controller.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/images/builtin_icons.h"
#include "server/views/action_panel_state.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/section_list_model.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace {

ApplicationPtr runTerminal(const SectionSource &section) {
  const ApplicationContext *context = section.applicationContext();
  AppService *apps = context && context->services ? context->services->appService() : nullptr;
  return apps ? apps->terminalEmulator() : nullptr;
}

// The three ways to run `arguments`, in the order the default action asks for; none without a
// terminal. Titles are translated in the section's context.
void addRunActions(ActionPanelSectionState &section, const ApplicationPtr &terminal, const QStringList &arguments,
                   SystemRunDefaultAction defaultAction, const char *context) {
  if (!terminal)
    return;
  const QString name = terminal->name();
  auto hold = std::make_shared<OpenInTerminalAction>(
      terminal, arguments, RunInTerminalOptions{.hold = true},
      QCoreApplication::translate(context, "Open in %1 (hold)").arg(name));
  auto inTerminal = std::make_shared<OpenInTerminalAction>(terminal, arguments, RunInTerminalOptions{.hold = false},
                                                           QCoreApplication::translate(context, "Open in %1").arg(name));
  auto direct = std::make_shared<OpenRawProgramAction>(arguments);
  std::array<std::shared_ptr<AbstractAction>, 3> order;
  switch (defaultAction) {
  case SystemRunDefaultAction::RunInTerminalHold:
    order = {hold, inTerminal, direct};
    break;
  case SystemRunDefaultAction::Run:
    order = {direct, inTerminal, hold};
    break;
  case SystemRunDefaultAction::RunInTerminal:
    order = {inTerminal, hold, direct};
    break;
  }
  for (std::shared_ptr<AbstractAction> &action : order)
    section.addAction(std::move(action));
}

std::unique_ptr<ActionPanelState> runPanel() {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  return panel;
}

} // namespace

// --- CommandLineSection ---

void CommandLineSection::setCommandLine(QStringList words, bool resolved) {
  m_words = std::move(words);
  m_resolved = resolved;
  notifyChanged();
}

QString CommandLineSection::title() const { return tr("Execute query"); }

QString CommandLineSection::itemTitle(int) const { return m_words.join(u' '); }

std::optional<ImageURL> CommandLineSection::itemIcon(int) const { return ImageURL(BuiltinIcon::Terminal); }

std::unique_ptr<ActionPanelState> CommandLineSection::actionPanel(int) {
  auto panel = runPanel();
  ActionPanelSectionState *section = panel->addSection();
  addRunActions(*section, runTerminal(*this), m_words, m_defaultAction, "CommandLineSection");
  return panel;
}

// --- ProgramsSection ---

void ProgramsSection::setMatches(std::vector<core::ScoredProgram> matches) {
  m_matches = std::move(matches);
  notifyChanged();
}

QString ProgramsSection::title() const { return tr("Programs (%1)").arg(count()); }

QString ProgramsSection::itemTitle(int item) const {
  return QString::fromStdString(core::lastPathComponent(m_matches[std::size_t(item)].path));
}

QString ProgramsSection::itemSubtitle(int item) const {
  return core::pathText(core::compressPath(m_matches[std::size_t(item)].path));
}

std::optional<ImageURL> ProgramsSection::itemIcon(int) const { return std::nullopt; }

std::unique_ptr<ActionPanelState> ProgramsSection::actionPanel(int item) {
  const QString path = core::pathText(m_matches[std::size_t(item)].path);
  auto panel = runPanel();
  ActionPanelSectionState *section = panel->addSection();
  addRunActions(*section, runTerminal(*this), {path}, m_defaultAction, "ProgramsSection");
  section->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{path}, tr("Copy exec path")));
  return panel;
}

// --- SystemRunViewHost ---

SystemRunViewHost::SystemRunViewHost() = default;

void SystemRunViewHost::initialize() {
  ListViewHost::initialize();
  const CommandController *controller = commandController();
  const SystemRunPreferences preferences =
      controller ? parsePreferences<SystemRunPreferences>(controller->preferenceValues()) : SystemRunPreferences{};
  m_commandLine.setDefaultAction(preferences.defaultAction);
  m_programs.setDefaultAction(preferences.defaultAction);
  listModel()->addSource(&m_commandLine);
  listModel()->addSource(&m_programs);
  setSearchPlaceholderText(tr("Search for a program to execute..."));
  setLoading(true);
  connect(&m_programDb, &core::ProgramDb::backgroundScanFinished, this, [this] {
    setLoading(false);
    refresh(searchText());
  });
  m_programDb.backgroundScan();
}

void SystemRunViewHost::textChanged(const QString &text) { refresh(text); }

void SystemRunViewHost::refresh(const QString &text) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QString trimmed = text.trimmed();
  QStringList words = trimmed.split(blanks, Qt::SkipEmptyParts);
  // As typed, or a file of exactly that name in a PATH folder.
  const bool resolved = !words.isEmpty() && core::findProgram(words.first().toStdString()).has_value();
  m_commandLine.setCommandLine(std::move(words), resolved);
  m_programs.setMatches(m_programDb.search(trimmed.toStdString()));
}
