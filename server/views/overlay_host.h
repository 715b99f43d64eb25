// What the launcher's overlay shows: a host that names the component the window draws it with (the
// host handed to it as "host"), and how Escape gives it up.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QUrl>

class OverlayHost : public QObject {
  Q_OBJECT
  Q_PROPERTY(QUrl qmlComponentUrl READ qmlComponentUrl CONSTANT)

public:
  explicit OverlayHost(QUrl component, QObject *parent = nullptr) : QObject(parent), m_component(std::move(component)) {}

  QUrl qmlComponentUrl() const { return m_component; }
  // Escape in the overlay. A host that can be given up says how (a sign-in is cancelled) and
  // returns true; one that cannot returns false and goes with the command that showed it.
  virtual bool abort() { return false; }

private:
  QUrl m_component;
};
