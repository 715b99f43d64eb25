// The run-program view: the search bar becomes a command line. When its first word names a program
// that exists (as typed, or a file of exactly that name in a PATH folder; no extension is added),
// "Execute query" offers to run the whole line; below it every entry of the PATH folders that
// matches the text is listed. Each row runs in the terminal, in the terminal kept open after the
// program ends ("hold"), or directly; the opening command's "default-action" decides which comes
// first (Return) and second (Shift+Return). Words are split at white space only: quotes mean
// nothing.
//
// The PATH folders are scanned anew, on the thread pool, each time the view opens; until the scan
// has finished the view shows itself loading and lists no program.
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_preferences.h"
#include "server/search/program_database.h"
#include "server/views/list_view_host.h"
#include "server/views/section_source.h"

#include <QCoreApplication>
#include <QStringList>

#include <vector>

class CommandLineSection : public SectionSource {
  Q_DECLARE_TR_FUNCTIONS(CommandLineSection)

public:
  // One row when the first word resolved, else none.
  void setCommandLine(QStringList words, bool resolved);
  void setDefaultAction(SystemRunDefaultAction action) { m_defaultAction = action; }

  // "Execute query".
  QString title() const override;
  int count() const override { return m_resolved ? 1 : 0; }
  // The words joined by single blanks.
  QString itemTitle(int item) const override;
  std::optional<ImageURL> itemIcon(int item) const override;
  // The three ways to run the words, when there is a terminal; else none.
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;

  const QStringList &words() const { return m_words; }

private:
  QStringList m_words;
  bool m_resolved = false;
  SystemRunDefaultAction m_defaultAction = SystemRunDefaultAction::RunInTerminal;
};

class ProgramsSection : public SectionSource {
  Q_DECLARE_TR_FUNCTIONS(ProgramsSection)

public:
  void setMatches(std::vector<core::ScoredProgram> matches);
  void setDefaultAction(SystemRunDefaultAction action) { m_defaultAction = action; }

  // "Programs (<count>)".
  QString title() const override;
  int count() const override { return int(m_matches.size()); }
  // The file name.
  QString itemTitle(int item) const override;
  // The full path, the home folder shown as "~".
  QString itemSubtitle(int item) const override;
  std::optional<ImageURL> itemIcon(int item) const override;
  // The three ways to run the program (when there is a terminal), then "Copy exec path".
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;

  const std::vector<core::ScoredProgram> &matches() const { return m_matches; }

private:
  std::vector<core::ScoredProgram> m_matches;
  SystemRunDefaultAction m_defaultAction = SystemRunDefaultAction::RunInTerminal;
};

class SystemRunViewHost : public ListViewHost {
  Q_OBJECT

public:
  SystemRunViewHost();

  // Reads "default-action" from the opening command, adds the two sections and starts the scan.
  void initialize() override;
  void textChanged(const QString &text) override;

  const CommandLineSection &commandLineSection() const { return m_commandLine; }
  const ProgramsSection &programsSection() const { return m_programs; }
  const core::ProgramDb &programDb() const { return m_programDb; }

private:
  void refresh(const QString &text);

  CommandLineSection m_commandLine;
  ProgramsSection m_programs;
  core::ProgramDb m_programDb;
};
