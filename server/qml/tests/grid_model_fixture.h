// The QML singleton "GridModelFixture" of the module "OrvantaTest": hands QML tests a section grid
// model over two small fixed sections.
#pragma once

#include <QObject>

class GridModelFixture : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // "Smileys": 5 cells in 3 columns, the second draggable; an untitled section: 2 cells in 4
  // columns, none draggable. Reloaded, the first cell selected.
  Q_INVOKABLE QObject *createModel();
};

void registerGridModelFixture();
