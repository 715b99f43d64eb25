/*
 * Runs extension forms without an extension: JSON children are wrapped into a whole render
 * payload, read by the real parser and set on a form model, whose handler calls come back through
 * a callback as lines of text.
 */
#include "server/qml/tests/form_model_fixture.h"

#include "server/extensions/render/parse_render_payload.h"
#include "server/extensions/views/extension_form_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>

#include <variant>

QObject *FormModelFixture::createModel() {
  return new ExtensionFormModel(
      [this](const QString &id, const QJsonArray &arguments) {
        // A handler "h1" called with "a" and 1 is written down as h1 ["a",1], so a test can
        // compare plain strings.
        m_sent.push_back(id + u' ' + QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact)));
        emit sentChanged();
      },
      this);
}

bool FormModelFixture::render(QObject *model, const QString &children) {
  auto *form = qobject_cast<ExtensionFormModel *>(model);
  if (!form)
    return false;
  const QByteArray payload =
      R"({"views":[{"dirty":true,"root":{"$t":"form","children":[)" + children.toUtf8() + "]}}]}";
  const render::ParsedRenderData data = render::parseRenderPayload(payload);
  // Anything but exactly one view holding a form is refused, and the model keeps the form it had.
  if (data.views.size() != 1 || !std::holds_alternative<render::FormModel>(data.views[0].model))
    return false;
  form->setFormModel(std::get<render::FormModel>(data.views[0].model));
  return true;
}

void FormModelFixture::clearSent() {
  m_sent.clear();
  emit sentChanged();
}

void registerFormModelFixture() {
  qmlRegisterSingletonType<FormModelFixture>("OrvantaTest", 1, 0, "FormModelFixture",
                                             [](QQmlEngine *, QJSEngine *) -> QObject * {
                                               return new FormModelFixture(); // owned by the engine
                                             });
}
