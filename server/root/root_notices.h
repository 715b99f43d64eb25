// What the root search shows above its results for the empty query: the update that may be
// installed and the built-in news. Both services live above the root search, so the start-up
// installs an implementation here and every root search model reads it when it is made; without
// one the update and news sections stay empty.
//
// GUI thread only.
#pragma once

#include "server/core/hook_guard.h"
#include "server/images/image_url.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AbstractAction;
class ActionPanelState;
class ApplicationContext;

struct RootNewsEntry {
  std::string id;
  QString title;
  QString subtitle;
  ImageURL icon;
  // The item's own panel; empty: the item has no panel.
  std::function<std::unique_ptr<ActionPanelState>(ApplicationContext *)> actionPanel;
};

struct RootUpdateEntry {
  QString tag;
  QString version;
  QString releaseUrl;
  QString downloadUrl;
};

class AbstractRootNotices : public QObject {
  Q_OBJECT

public:
  // The news items not dismissed, in their built-in order.
  virtual std::vector<RootNewsEntry> newsItems() const = 0;
  // Dismisses that item when run.
  virtual std::shared_ptr<AbstractAction> createDismissAction(const std::string &id) const = 0;
  // The update that may be installed, whatever the configuration says of showing it.
  virtual std::optional<RootUpdateEntry> availableUpdate() const = 0;
  // The running version ("v1.2.3").
  virtual QString currentVersion() const = 0;
  virtual std::shared_ptr<AbstractAction> createInstallAction() const = 0;
  virtual std::shared_ptr<AbstractAction> createSkipAction() const = 0;

signals:
  void newsChanged();
  void updateChanged();
};

// Replaces the installed notices; null removes them. Models made before keep the one they took.
void setRootNotices(std::shared_ptr<AbstractRootNotices> notices);
// Installs the notices until the guard goes.
core::HookGuard scopedRootNotices(std::shared_ptr<AbstractRootNotices> notices);
std::shared_ptr<AbstractRootNotices> rootNotices();
