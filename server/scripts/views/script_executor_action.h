// "Run script", the primary action of a script command's root item. It reads the script's header
// again (edits since the last scan count), asks first when the header wants confirmation, takes the
// values typed into the argument completer and runs the script in its output mode:
//
//   fullOutput  the output view, live         compact  a toast with the first output line
//   inline      the line becomes the subtitle silent   the HUD with the line
//   terminal    a console window
//
// A run holds its own share of the script and the application context, so it goes on after the
// action (and its panel) are gone. GUI thread only.
#pragma once

#include "server/scripts/script_command_file.h"
#include "server/views/actions.h"

#include <QCoreApplication>

#include <optional>

class ScriptExecutorAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(ScriptExecutorAction)

public:
  // `mode`, when given, replaces the header's mode; root items give none.
  explicit ScriptExecutorAction(ScriptCommandFilePtr file, std::optional<ScriptOutputMode> mode = std::nullopt);

  void execute(ApplicationContext *context) override;

  const ScriptCommandFilePtr &file() const { return m_file; }

private:
  ScriptCommandFilePtr m_file;
  std::optional<ScriptOutputMode> m_mode;
};
