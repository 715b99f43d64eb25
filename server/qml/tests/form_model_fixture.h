// The QML singleton "FormModelFixture" of the module "OrvantaTest": hands QML tests extension form
// models, renders forms into them from payload children, and writes down what the models send to
// the extension.
#pragma once

#include <QObject>
#include <QStringList>

class FormModelFixture : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList sent READ sent NOTIFY sentChanged)

public:
  using QObject::QObject;

  // An empty ExtensionFormModel, owned by the fixture.
  Q_INVOKABLE QObject *createModel();
  // Renders a form whose children are the JSON text `children` (comma-separated nodes) into
  // `model`. False when the payload gave no form.
  Q_INVOKABLE bool render(QObject *model, const QString &children);
  // Every handler activation as "handler [arguments as compact JSON]".
  QStringList sent() const { return m_sent; }
  Q_INVOKABLE void clearSent();

signals:
  void sentChanged();

private:
  QStringList m_sent;
};

void registerFormModelFixture();
