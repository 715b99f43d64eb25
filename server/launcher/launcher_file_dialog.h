// The launcher's own file dialog as the launcher window lives with it, a part of the window that
// QML does not see (the dialog itself is QML's): while the dialog shows the window keeps its
// showing without the activation, and the dialog is placed over it and has the keyboard, also for
// what was typed before it took it; as the dialog closes the keyboard goes back to the launcher,
// or the window closes. Leaving the view that asked cancels the dialog.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>

class ApplicationContext;
class FileChooserService;
class KeyRouter;
class QQuickWindow;

class LauncherFileDialog : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool picking READ picking NOTIFY pickingChanged)

public:
  LauncherFileDialog(ApplicationContext &context, KeyRouter &keys, QObject *parent = nullptr);

  void setWindow(QQuickWindow *window) { m_window = window; }
  // Follows the chooser's dialogs, when there is a chooser, and the views' pops from now on.
  void follow(FileChooserService *chooser);

  // The dialog shows over the window, opened from it.
  bool picking() const { return m_picking; }

signals:
  // The dialog came or went; as it goes, once the keys kept for it are the launcher's again.
  void pickingChanged();

private:
  void onOpened();
  // The dialog just shown: over the launcher, inside its screen, with the keyboard.
  void present();
  void onClosed(bool resumeCaller);
  void cancelOnPop();

  ApplicationContext &m_context;
  KeyRouter &m_keys;
  QPointer<QQuickWindow> m_window;
  bool m_picking = false;
};
