// The QML singleton "ActionPanelFixture" of the module "OrvantaTest": hands QML tests an action
// panel model over a small fixed panel and writes down what the panel asks for.
#pragma once

#include <QObject>
#include <QStringList>

class ActionPanelFixture : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList events READ events NOTIFY eventsChanged)

public:
  using QObject::QObject;

  // Sections "Item" [Open (primary, Return), Copy (Shift+Return)] and an untitled one
  // [Open with (a submenu), Remove (danger, closes the window)], in a new list panel.
  Q_INVOKABLE QObject *createModel();
  QStringList events() const { return m_events; }
  Q_INVOKABLE void clearEvents();

signals:
  void eventsChanged();

private:
  void record(const QString &event);

  QStringList m_events;
};

void registerActionPanelFixture();
