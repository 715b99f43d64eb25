// "linkFixture" in the QML tests: the application index over the Windows application database
// on the simulated desktop, where "http", "https", "mailto" and "orvanta" are registered URL
// protocols, so that a link a view lets through reaches the shell; and what reached it.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>

class LinkFixture : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;
  ~LinkFixture() override;

  // Installs the application index (once) and forgets earlier shell executions.
  Q_INVOKABLE void reset();
  // The files of the recorded shell executions, in order.
  Q_INVOKABLE QStringList opened() const;

private:
  QTemporaryDir m_desktop;
  bool m_installed = false;
  std::size_t m_seen = 0;
};
