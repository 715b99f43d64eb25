// The action panel of every row that stands for a file on disk: open it, run it (an AppImage),
// show it in the file browser, open it with another application, make it the wallpaper, save it
// as a shortcut, paste it into the focused window, and copy the file, its path, its name or its
// type. The file search view and the root search's file rows both build it here.
//
// GUI thread only.
#pragma once

#include "server/views/actions.h"

#include <QCoreApplication>

#include <filesystem>
#include <memory>

class ActionPanelState;
class ApplicationContext;

namespace FileActions {

// Selects the file in the file browser and closes the window; a failure keeps it open.
class RevealFileInFolderAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(RevealFileInFolderAction)

public:
  explicit RevealFileInFolderAction(std::filesystem::path path);

  void execute(ApplicationContext *context) override;

private:
  std::filesystem::path m_path;
};

// Starts the file itself as a program, detached; only a started program counts as recently used.
class RunExecutableAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(RunExecutableAction)

public:
  explicit RunExecutableAction(std::filesystem::path path);

  QString title() const override;
  std::optional<ImageURL> icon() const override;
  void execute(ApplicationContext *context) override;

private:
  std::filesystem::path m_path;
};

} // namespace FileActions

// The path's type is read once (its content may be sniffed); Return answers the first action and
// Shift+Return the second.
std::unique_ptr<ActionPanelState> fileItemActionPanel(const std::filesystem::path &path, ApplicationContext *context);
