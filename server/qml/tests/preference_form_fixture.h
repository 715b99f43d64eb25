// "preferenceForms" in the QML tests: real preference form models over the settings fixture's
// root items, loaded for the one command of a provider of its own, which declares what a test
// describes. The values a form writes are read back from its own rows; the stored ones after
// the save the model would make a second after the last edit.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <vector>

class PreferenceFormModel;
class RootItem;
class SettingsFixture;

class PreferenceFormFixture : public QObject {
  Q_OBJECT

public:
  PreferenceFormFixture(SettingsFixture &settings, QObject *parent);
  ~PreferenceFormFixture() override;

  // A form of that command with one field per map: "type" (the form's type word;
  // "text" by default), "name", "title", "description", "placeholder", "readOnly", "multiple",
  // "label" (a checkbox's), "default" (a JSON value), "options" (a dropdown's values, each its
  // own title), "locked" (paths). `stored` (JSON) is the command's stored values first.
  Q_INVOKABLE QObject *make(const QVariantList &fields, const QString &stored = QStringLiteral("{}"));
  // The value of the form's field `name` as its row holds it now.
  Q_INVOKABLE QVariant valueOf(QObject *form, const QString &name) const;
  // Whether an edit waits to be stored.
  Q_INVOKABLE bool pending(QObject *form) const;
  // Saves what waits, then the stored value of `name` as JSON text ("" when none).
  Q_INVOKABLE QString stored(QObject *form, const QString &name);

private:
  SettingsFixture &m_settings;
  std::shared_ptr<RootItem> m_item;
  std::vector<std::unique_ptr<PreferenceFormModel>> m_forms;
};
