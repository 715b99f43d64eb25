// The form that creates a dictation style or edits one: its name, the instructions the language
// model follows when it rewrites a transcript, the model that rewrites, the applications in which
// the style is chosen, and whether it is the default style. Names are unique (letter case counts)
// and an application belongs to one style at most. Every field is checked on each submit, so all
// errors show at once; nothing is stored before a submit passes, and a failed save keeps the form
// open with what was entered.
//
// The model picker follows the AI service: models appearing or going update it while the form is
// open. A chosen model that is no longer offered leaves the picker empty, and submitting then asks
// for one.
//
// A stored name or instructions too long for its field (core::heldText) is shown from its start,
// read-only, with a note, and saved as it was.
//
// GUI thread only.
#pragma once

#include "server/dictation/dictation_styles.h"
#include "server/views/form_view_base.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class AppSelectorModel;

class DictationStyleFormViewHost : public FormViewBase {
  Q_OBJECT
  Q_MOC_INCLUDE("server/apps/app_selector_model.h")
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged FINAL)
  Q_PROPERTY(QString instructions READ instructions WRITE setInstructions NOTIFY formChanged FINAL)
  Q_PROPERTY(QStringList apps READ apps WRITE setApps NOTIFY formChanged FINAL)
  Q_PROPERTY(bool useAsDefault READ useAsDefault WRITE setUseAsDefault NOTIFY formChanged FINAL)
  Q_PROPERTY(QVariantList modelItems READ modelItems NOTIFY modelsChanged FINAL)
  Q_PROPERTY(QVariantMap currentModel READ currentModel NOTIFY modelsChanged FINAL)
  Q_PROPERTY(AppSelectorModel *appSelectorModel READ appSelectorModel CONSTANT FINAL)
  Q_PROPERTY(QString nameError READ nameError NOTIFY errorsChanged FINAL)
  Q_PROPERTY(QString instructionsError READ instructionsError NOTIFY errorsChanged FINAL)
  Q_PROPERTY(QString modelError READ modelError NOTIFY errorsChanged FINAL)
  Q_PROPERTY(QString appsError READ appsError NOTIFY errorsChanged FINAL)
  // The held fields ("name", "instructions"), each a map of "shown" and "note".
  Q_PROPERTY(QVariantMap heldTexts READ heldTexts NOTIFY formChanged FINAL)

public:
  // Create mode: empty fields, the AI default model preselected when it can rewrite.
  explicit DictationStyleFormViewHost(QObject *parent = nullptr);
  // Edit mode: the fields are filled from the style at initialize.
  explicit DictationStyleFormViewHost(DictationStyles::Style style, QObject *parent = nullptr);

  void initialize() override;
  // "DictationStyleFormView", with the form as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;
  QString initialNavigationTitle() const override;
  ImageURL initialNavigationIcon() const override;

  const QString &name() const { return m_name; }
  void setName(const QString &name);
  const QString &instructions() const { return m_instructions; }
  void setInstructions(const QString &instructions);
  const QStringList &apps() const { return m_apps; }
  void setApps(const QStringList &apps);
  bool useAsDefault() const { return m_useAsDefault; }
  void setUseAsDefault(bool useAsDefault);
  const QVariantList &modelItems() const { return m_modelItems; }
  const QVariantMap &currentModel() const { return m_currentModel; }
  // The chosen model's composite id; empty when none.
  const QString &model() const { return m_model; }
  // Null before initialize.
  AppSelectorModel *appSelectorModel() const { return m_appSelector; }
  const QString &nameError() const { return m_nameError; }
  const QString &instructionsError() const { return m_instructionsError; }
  const QString &modelError() const { return m_modelError; }
  const QString &appsError() const { return m_appsError; }
  bool isEditing() const { return m_edited.has_value(); }
  const QVariantMap &heldTexts() const { return m_held; }

  // A picker item ({"id", "displayName", ...}) becomes the chosen model.
  Q_INVOKABLE void selectModel(const QVariantMap &item);
  // Checks every field and saves; success pops the form.
  Q_INVOKABLE void submit();

signals:
  void formChanged();
  void modelsChanged();
  void errorsChanged();

private:
  void refreshModels();
  // "<app> already uses <style>" for the first application another style has; empty otherwise.
  QString appConflict() const;

  std::optional<DictationStyles::Style> m_edited;
  QString m_name;
  QString m_instructions;
  QString m_model;
  QStringList m_apps;
  bool m_useAsDefault = false;
  QVariantList m_modelItems;
  QVariantMap m_currentModel;
  AppSelectorModel *m_appSelector = nullptr; // a child of the form
  QString m_nameError;
  QString m_instructionsError;
  QString m_modelError;
  QString m_appsError;
  QVariantMap m_held;
};
