// What the launcher's footer menu opens outside the launcher: the own store's listing, the web
// pages (the documentation, the bug report) through the default applications. These live above
// the launcher, so the composition root hands the window an implementation; without one the
// store entry does nothing and the pages fail to open.
//
// GUI thread only.
#pragma once

#include <QString>
#include <QUrl>

class BaseView;

class AbstractFooterMenuLinks {
public:
  virtual ~AbstractFooterMenuLinks() = default;

  // A new listing of the own extension store, the caller's to push; null when there is none.
  virtual BaseView *createStoreListing() = 0;
  // The new-issue page with an empty title.
  virtual QUrl bugReportUrl() const = 0;
  // True when the default application was started with the target.
  virtual bool openTarget(const QString &target) = 0;
  virtual bool openUrl(const QUrl &url) = 0;
};
