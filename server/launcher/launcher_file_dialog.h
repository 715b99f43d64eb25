// The launcher's own file dialog as the launcher window lives with it, the window's part
// "Launcher.fileDialog": while the dialog shows the window keeps its showing without the
// activation, and the dialog is placed over it and has the keyboard, also for what was typed
// before it took it; as the dialog closes the keyboard goes back to the launcher, or the window
// closes. Leaving the view that asked cancels the dialog.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class ApplicationContext;
class FileChooserService;
class KeyRouter;
class QQuickWindow;

class LauncherFileDialog : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "anonymous")
  Q_PROPERTY(bool picking READ picking NOTIFY pickingChanged)

public:
  // `changed` runs as the dialog comes or goes, once that has been announced.
  LauncherFileDialog(ApplicationContext &context, KeyRouter &keys, std::function<void()> changed,
                     QObject *parent = nullptr);

  void setWindow(QQuickWindow *window) { m_window = window; }
  // Follows the chooser's dialogs, when there is a chooser, and the views' pops from now on.
  void follow(FileChooserService *chooser);

  // The dialog shows over the window, opened from it.
  bool picking() const { return m_picking; }

signals:
  void pickingChanged();

private:
  void onOpened();
  // The dialog just shown: over the launcher, inside its screen, with the keyboard.
  void present();
  void onClosed(bool resumeCaller);
  void cancelOnPop();

  ApplicationContext &m_context;
  KeyRouter &m_keys;
  std::function<void()> m_changed;
  QPointer<QQuickWindow> m_window;
  bool m_picking = false;
};
