// The action that opens the shortcut form prefilled: an extension's "create-quicklink" entry, a
// browser tab, bookmark or history entry, and a file offer it under their own titles.
#pragma once

#include "server/views/actions.h"

#include <QString>

// What a new shortcut starts with.
struct ShortcutPrefill {
  QString link;
  QString name;
  QString application;
  QString icon;

  bool operator==(const ShortcutPrefill &) const = default;
};

// Opens the create-shortcut form, prefilled.
class CreateShortcutAction : public AbstractAction {
public:
  CreateShortcutAction(ShortcutPrefill prefill, QString title, ImageURL icon);

  void execute(ApplicationContext *context) override;

  const ShortcutPrefill &prefill() const { return m_prefill; }

private:
  ShortcutPrefill m_prefill;
};
