// The actions that act on one root item: copy its deep link, reset its ranking, make it a favourite or move it among
// the favourites, set its alias, bind a global launch shortcut to it, disable it; the install and
// uninstall of an extension, which the installed commands' panels and the store views offer; and
// the theme and calculator history actions that root sections use. Each carries only the identifiers it needs (so a
// confirmation still pending after its panel is gone stays valid), calls the root item manager or
// another service when run, and reports the outcome with a toast or a HUD message.
//
// All of them are created, run and destroyed on the GUI thread.
#pragma once

#include "server/core/entrypoint_id.h"
#include "server/views/actions.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFuture>
#include <QString>

#include <expected>
#include <functional>

class ActionPanelView;

// Copies the deep link that opens the item, kept out of the clipboard history, and confirms with
// the HUD.
class CopyItemDeeplink : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(CopyItemDeeplink)

public:
  explicit CopyItemDeeplink(EntrypointId id);

  void execute(ApplicationContext *context) override;

private:
  EntrypointId m_id;
};

// Asks first; on confirmation forgets the item's visits.
class ResetItemRanking : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(ResetItemRanking)

public:
  explicit ResetItemRanking(EntrypointId id);

  void execute(ApplicationContext *context) override;

private:
  EntrypointId m_id;
};

// Adds the item to the favourites or removes it, as the item was when the panel was built.
class ToggleItemAsFavorite : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(ToggleItemAsFavorite)

public:
  ToggleItemAsFavorite(EntrypointId id, bool isFavorite);

  void execute(ApplicationContext *context) override;

private:
  EntrypointId m_id;
  bool m_isFavorite;
};

class MoveFavoriteUpAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(MoveFavoriteUpAction)

public:
  explicit MoveFavoriteUpAction(EntrypointId id);

  void execute(ApplicationContext *context) override;

private:
  EntrypointId m_id;
};

class MoveFavoriteDownAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(MoveFavoriteDownAction)

public:
  explicit MoveFavoriteDownAction(EntrypointId id);

  void execute(ApplicationContext *context) override;

private:
  EntrypointId m_id;
};

// Opens the alias form of the item.
class SetRootItemAliasAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(SetRootItemAliasAction)

public:
  explicit SetRootItemAliasAction(EntrypointId id);

  void execute(ApplicationContext *context) override;

private:
  EntrypointId m_id;
};

// Opens the shortcut recorder; what it records (or an empty text, when cleared) becomes the item's
// launch shortcut in the user configuration, which binds it globally.
class SetRootItemShortcutAction : public SubmenuAction {
  Q_DECLARE_TR_FUNCTIONS(SetRootItemShortcutAction)

public:
  SetRootItemShortcutAction(EntrypointId id, QString itemName, ImageURL itemIcon, QString currentShortcut);

  ActionPanelView *createView(ApplicationContext *context, QObject *parent) override;

private:
  EntrypointId m_id;
  QString m_itemName;
  ImageURL m_itemIcon;
  QString m_currentShortcut;
};

// Hides the launcher and opens the settings window at the item.
class OpenItemPreferencesAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(OpenItemPreferencesAction)

public:
  explicit OpenItemPreferencesAction(EntrypointId id);

  void execute(ApplicationContext *context) override;

private:
  EntrypointId m_id;
};

// Asks first; on confirmation writes the item's enabled flag off.
class DisableItemAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(DisableItemAction)

public:
  explicit DisableItemAction(EntrypointId id);

  void execute(ApplicationContext *context) override;

private:
  EntrypointId m_id;
};

// The shared panel's "Disable item"; the same action under the name the panels use.
class DisableApplication : public DisableItemAction {
public:
  using DisableItemAction::DisableItemAction;
};

// Asks first; on confirmation removes every installed copy of the extension (its folder name is
// the id) with its data.
class UninstallExtensionAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(UninstallExtensionAction)

public:
  explicit UninstallExtensionAction(QString extensionId);

  void execute(ApplicationContext *context) override;

  const QString &extensionId() const { return m_extensionId; }

private:
  QString m_extensionId;
};

// Downloads an extension's archive and installs it under the id through the extension registry,
// with a progress toast that the outcome's toast replaces. The download and the install hold only
// the long-lived services, so they finish even when the view that started them is gone.
class InstallExtensionAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(InstallExtensionAction)

public:
  // The archive's bytes, or why there are none.
  using Download = std::function<QFuture<std::expected<QByteArray, QString>>(ApplicationContext *context)>;

  InstallExtensionAction(QString extensionId, ImageURL icon, Download download);

  void execute(ApplicationContext *context) override;

  const QString &extensionId() const { return m_extensionId; }

private:
  QString m_extensionId;
  Download m_download;
};

// Makes the theme the user's choice for the current colour scheme.
class SetThemeAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(SetThemeAction)

public:
  explicit SetThemeAction(QString themeId);

  void execute(ApplicationContext *context) override;

  const QString &themeId() const { return m_themeId; }

private:
  QString m_themeId;
};

// Opens the calculator's history command.
class OpenCalculatorHistoryAction : public AbstractAction {
public:
  OpenCalculatorHistoryAction(QString title, std::optional<ImageURL> icon);

  void execute(ApplicationContext *context) override;
};

// Runs the calculator's own refresh command, which tells how the refresh went.
class RefreshExchangeRatesAction : public AbstractAction {
public:
  RefreshExchangeRatesAction(QString title, std::optional<ImageURL> icon);

  void execute(ApplicationContext *context) override;
};
