// The QML singleton "ListModelFixture" of the module "OrvantaTest": hands QML tests section list
// models over sections they describe. Every section offers the calculator roles (isCalculator,
// calcQuestion, calcQuestionUnit, calcAnswer, calcAnswerUnit) and the palette roles
// paletteColor0 to paletteColor7, as the calculator and theme hosts' sections do. The models count
// what a view asks of them that has no visible effect here (activations, drags).
#pragma once

#include <QObject>
#include <QVariantList>

class ListModelFixture : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // Sections as maps: title, and items, a list of maps with title, subtitle, icon (a URL text),
  // draggable, the calculator texts, isCalculator and palette (a list of colour names). Reloaded.
  Q_INVOKABLE QObject *createModel(const QVariantList &sections);
  // The same, for a model that also offers emptyTitle, emptyDescription and emptyIcon (a URL text
  // read as an image reference). Left awaiting its data when `load` is false.
  Q_INVOKABLE QObject *createModelWithEmptyState(const QVariantList &sections, const QString &emptyTitle,
                                                 const QString &emptyDescription, const QString &emptyIcon,
                                                 bool load = true);
};

void registerListModelFixture();
