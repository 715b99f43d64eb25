// The action panel of one clipboard history entry and its actions: copy the stored selection back,
// open it with an application, save it, pin it, edit its keywords, remove it or the whole history.
// The actions know an entry only by its selection id; after a change the history reloads by
// itself through the service's signals.
//
// GUI thread only; offer data is read synchronously.
#pragma once

#include "server/clipboard/clipboard_selection.h"
#include "server/commands/builtin_preferences.h"
#include "server/desktop/abstract_application.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/paste_to_focused_window_action.h"

#include <QCoreApplication>

#include <memory>

class ActionPanelState;
class ApplicationContext;
class ClipboardService;

// "clipboard-<yyyyMMdd-HHmmss>.<suffix>" of the entry's time and type; "txt" for a type without a
// suffix, and no extension at all for such an image.
QString suggestedClipboardFileName(const ClipboardHistoryEntry &entry);

// Copy first (it takes Return), the open and save actions the kind allows, then pin and keywords,
// then the removals. An encrypted entry without the key offers only the last four.
std::unique_ptr<ActionPanelState> clipboardEntryActionPanel(const ClipboardHistoryEntry &entry,
                                                            ClipboardDefaultAction defaultAction,
                                                            ApplicationContext *context);

class CopyClipboardSelection : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(CopyClipboardSelection)

public:
  explicit CopyClipboardSelection(QString id);
  void execute(ApplicationContext *context) override;

private:
  QString m_id;
};

// Pastes the stored entry into the window the user came from; concealed, so the paste is not
// recorded as a new entry.
class PasteClipboardSelection : public PasteToFocusedWindowAction {
public:
  PasteClipboardSelection(const QString &id, AppRuntime *apps);
};

// Exports the entry's data to a file of the given name and opens it with the application.
class OpenClipboardSelectionAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(OpenClipboardSelectionAction)

public:
  OpenClipboardSelectionAction(ApplicationPtr application, QString id, QString fileName, QString title);
  void execute(ApplicationContext *context) override;

private:
  ApplicationPtr m_application;
  QString m_id;
  QString m_fileName;
};

// A submenu of every application that opens the entry's type.
class OpenClipboardSelectionWithAction : public ListSubmenuAction {
  Q_DECLARE_TR_FUNCTIONS(OpenClipboardSelectionWithAction)

public:
  OpenClipboardSelectionWithAction(QString id, QString mimeType, QString fileName);
  std::unique_ptr<ActionPanelState> buildState(ApplicationContext *context) override;

private:
  QString m_id;
  QString m_mimeType;
  QString m_fileName;
};

class PinClipboardAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(PinClipboardAction)

public:
  PinClipboardAction(QString id, bool pin);
  void execute(ApplicationContext *context) override;

private:
  QString m_id;
  bool m_pin;
};

class EditClipboardKeywordsAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(EditClipboardKeywordsAction)

public:
  explicit EditClipboardKeywordsAction(QString id);
  void execute(ApplicationContext *context) override;

private:
  QString m_id;
};

// Asks first; "Remove" removes the entry.
class RemoveSelectionAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(RemoveSelectionAction)

public:
  explicit RemoveSelectionAction(QString id);
  void execute(ApplicationContext *context) override;

private:
  QString m_id;
};

// Asks first; "Delete all" removes the history (pinned and tagged entries stay when the
// preferences say so, and the question says which).
class RemoveAllSelectionsAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(RemoveAllSelectionsAction)

public:
  RemoveAllSelectionsAction();
  void execute(ApplicationContext *context) override;
};

// What removing the whole history removes, as the question before it says: pinned entries and
// those with keywords stay unless the preferences give them up. Null reads as the default.
QString clearClipboardHistoryMessage(const ClipboardService *service);
