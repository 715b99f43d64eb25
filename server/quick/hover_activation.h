// The QML singleton "HoverActivation": whether hovering may highlight list rows. Hover counts
// only after the pointer has really moved since the last top-level window was shown or since the
// last reset(), so a window that opens under a resting pointer, or a list whose rows change under
// it, does not select the row beneath the pointer. GUI thread only.
#pragma once

#include <QObject>
#include <QPoint>

class HoverActivation : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
  // Watches every event of the application from now on; consumes none.
  explicit HoverActivation(QObject *parent = nullptr);

  bool active() const { return m_active; }
  // The pointer's position becomes the reference; hover waits for the next real move.
  Q_INVOKABLE void reset();

  bool eventFilter(QObject *watched, QEvent *event) override;

signals:
  void activeChanged();

private:
  void setActive(bool active);

  bool m_active = false;
  QPoint m_reference;
};
