// The QML singleton "GridModelFixture" of the module "OrvantaTest": hands QML tests section grid
// models over small fixed sections, sections described by the test, or the emoji catalogue. The
// models count what a view asks of them that has no visible effect here (activations, drags).
#pragma once

#include <QObject>
#include <QVariantList>

class GridModelFixture : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // "Smileys": 5 cells in 3 columns, the second draggable; an untitled section: 2 cells in 4
  // columns, none draggable. Reloaded, the first cell selected.
  Q_INVOKABLE QObject *createModel();
  // Sections described as maps: title, count, and optionally columns, aspectRatio, inset, and
  // lists titles, subtitles, tooltips, icons (URL texts) and draggable (item indexes). Reloaded
  // and the first cell selected unless `load` is false (the model then still awaits its data).
  Q_INVOKABLE QObject *createModelOf(const QVariantList &sections, bool load = true);
  // The first `groups` groups of the emoji catalogue (all with -1), as the emoji picker lays them
  // out. Reloaded, the first cell selected.
  Q_INVOKABLE QObject *createEmojiModel(int groups = -1);
};

void registerGridModelFixture();
