// Whether something the user should see keeps the launcher window from its compact form: a news
// item, or an update held while `updates.show_notice` is on. The news and the updates live above
// the launcher, so the composition root hands the window an implementation and re-evaluates the
// compact form on every change of the update (news changes wait for the next evaluation).
//
// GUI thread only.
#pragma once

class AbstractLauncherNotices {
public:
  virtual ~AbstractLauncherNotices() = default;

  virtual bool hasNews() const = 0;
  // An update may be installed, whatever the configuration says of showing it.
  virtual bool hasUpdate() const = 0;
};
