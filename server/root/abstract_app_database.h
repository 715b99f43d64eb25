// The platform's application database: finds the installed applications, indexes them and
// reports when its sources may have changed. The application index service owns the one
// instance and decides when to rescan; the database never rescans on its own signal.
//
// Always called from the GUI thread. `changed` may be emitted from other threads (platform
// notifications); receivers get it queued.
#pragma once

#include "server/root/abstract_application.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

class AbstractAppDatabase : public QObject {
  Q_OBJECT

public:
  ~AbstractAppDatabase() override;

  // The built-in directories applications come from.
  virtual std::vector<std::filesystem::path> defaultSearchPaths() const = 0;
  // Every directory scanned: the custom ones first, then the built-in ones.
  virtual std::vector<std::filesystem::path> searchPaths() const = 0;
  // Rebuilds the index from every source; true when at least one application was found.
  virtual bool scan() = 0;
  // The directories the user configured (UTF-8 texts); emits changed() when they differ.
  virtual void setCustomSearchPaths(const std::vector<std::string> &paths) = 0;
  // Exact lookup by identifier; also finds the actions of indexed applications.
  virtual ApplicationPtr findById(const QString &id) const = 0;
  // Every indexed application, in discovery order.
  virtual std::vector<ApplicationPtr> list() const = 0;
  // Lookup by what a window reports of its program (executable path or file name, application
  // identity), ignoring case.
  virtual ApplicationPtr findByKey(const QString &key) const = 0;
  virtual bool canUninstall(const AbstractApplication &application) const = 0;
  virtual bool uninstall(const AbstractApplication &application) = 0;

signals:
  void changed();
};
