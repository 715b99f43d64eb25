// One installed application as the platform's application database reports it: what the root
// search lists, launches and matches against windows. A plain immutable object, held by shared
// pointer and read on the GUI thread.
#pragma once

#include "server/config/keyboard_shortcut.h"
#include "server/images/image_url.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class AbstractApplication {
public:
  virtual ~AbstractApplication() = default;

  // The stable identifier; lookups by it are exact.
  virtual QString id() const = 0;
  virtual QString name() const = 0;
  // Whether the root search and the apps browser list it (unless hidden ones are asked for).
  virtual bool displayable() const = 0;
  // Whether it opens in a terminal.
  virtual bool isTerminalApp() const = 0;
  // Whether it is a terminal itself.
  virtual bool isTerminalEmulator() const = 0;
  // The name that carries the owning application's name, else the name.
  virtual QString fullName() const = 0;
  virtual ImageURL icon() const = 0;
  virtual std::optional<QString> alternateName() const = 0;
  // Launches as administrator.
  virtual bool elevated() const = 0;
  // Further applications that launch the same program differently.
  virtual std::vector<std::shared_ptr<AbstractApplication>> actions() const = 0;
  virtual std::optional<Keyboard::Shortcut> shortcut() const = 0;
  virtual QStringList keywords() const = 0;
  virtual std::filesystem::path path() const = 0;
  virtual QString target() const = 0;
  // The window class its windows report, where the platform names windows by class.
  virtual std::optional<QString> windowClass() const = 0;
  // Whether the application owns a window whose program is named by `text` (an executable path
  // or an application identity, as the window manager reports it).
  virtual bool matches(const QString &text) const = 0;
  virtual QString description() const = 0;
  // A short kind text ("Game", "Link", "Portable"); empty for an ordinary application.
  virtual QString typeLabel() const = 0;
  // False for an entry that only exists as another application's action.
  virtual bool isStandalone() const = 0;
};

using ApplicationPtr = std::shared_ptr<AbstractApplication>;
