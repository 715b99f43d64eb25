// Leaving the launcher's current view, the launcher window's part "Launcher.leaving": Escape
// (back, or closing the window, as configured), back one view, back to the root; a view that
// holds unsaved edits asks first.
//
// GUI thread only.
#pragma once

#include <QObject>

#include <functional>

class ApplicationContext;

class ViewLeaving : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "anonymous")

public:
  explicit ViewLeaving(ApplicationContext &context, QObject *parent = nullptr);

  // Closes the window or goes back one view, as escape_key_behavior says.
  void escape();
  Q_INVOKABLE void goBack();
  // Back to the root, clearing its search text.
  Q_INVOKABLE void popToRoot();

signals:
  // The view was left by going back (one view, or to the root).
  void navigatedBack();

private:
  void leave(std::function<void()> leave);

  ApplicationContext &m_context;
};
