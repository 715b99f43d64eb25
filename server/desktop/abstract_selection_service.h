// The text selected in the program the user was in before the launcher, as the platform reads it
// (on Windows through UI Automation, or a synthesised copy). The registry holds the platform's
// one, or none where it cannot be read.
#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <expected>

class AbstractSelectionService : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // The selected text, or the platform's error text ("Unable to get selected text", "A selection
  // capture is already in progress"). Completes on the GUI thread.
  virtual QFuture<std::expected<QString, QString>> getSelectedText() = 0;
  // True for a short while after reading the selection moved the foreground to another window
  // (or back), so that the launcher can tell that focus change from one the user made.
  virtual bool isForegroundLent() const { return false; }
};
