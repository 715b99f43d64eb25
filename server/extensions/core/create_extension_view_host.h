// The form that scaffolds a new extension project: author, title and description of the
// extension, the folder to create it in, and its first command with a template. Submitting checks
// every field at once, then has the boilerplate generator write the project into a new folder
// named after the title; on success the form gives way to the page that says where the project is.
// The entered values live only here.
//
// GUI thread only.
#pragma once

#include "server/extensions/extension_boilerplate_generator.h"
#include "server/views/completion_model.h"
#include "server/views/form_view_base.h"

#include <QString>
#include <QVariantMap>


class CreateExtensionViewHost : public FormViewBase {
  Q_OBJECT
  Q_PROPERTY(QString author READ author WRITE setAuthor NOTIFY formChanged)
  Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY formChanged)
  Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY formChanged)
  Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY formChanged)
  Q_PROPERTY(QString commandTitle READ commandTitle WRITE setCommandTitle NOTIFY formChanged)
  Q_PROPERTY(QString commandDescription READ commandDescription WRITE setCommandDescription NOTIFY formChanged)
  Q_PROPERTY(QVariantMap selectedTemplate READ selectedTemplate NOTIFY formChanged)
  Q_PROPERTY(CompletionModel *templateModel READ templateModel CONSTANT)
  Q_PROPERTY(QString authorError READ authorError NOTIFY errorsChanged)
  Q_PROPERTY(QString titleError READ titleError NOTIFY errorsChanged)
  Q_PROPERTY(QString descriptionError READ descriptionError NOTIFY errorsChanged)
  Q_PROPERTY(QString locationError READ locationError NOTIFY errorsChanged)
  Q_PROPERTY(QString commandTitleError READ commandTitleError NOTIFY errorsChanged)
  Q_PROPERTY(QString commandDescriptionError READ commandDescriptionError NOTIFY errorsChanged)

public:
  explicit CreateExtensionViewHost(ExtensionBoilerplateGenerator generator = ExtensionBoilerplateGenerator(),
                                   QObject *parent = nullptr);

  // Fills the templates, selects the first and offers "Create extension".
  void initialize() override;
  // "CreateExtensionFormView", with the form as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;

  const QString &author() const { return m_author; }
  const QString &title() const { return m_title; }
  const QString &description() const { return m_description; }
  const QString &location() const { return m_location; }
  const QString &commandTitle() const { return m_commandTitle; }
  const QString &commandDescription() const { return m_commandDescription; }
  const QVariantMap &selectedTemplate() const { return m_selectedTemplate; }
  CompletionModel *templateModel() const { return m_templateModel; }
  void setAuthor(const QString &value) { setField(m_author, value); }
  void setTitle(const QString &value) { setField(m_title, value); }
  void setDescription(const QString &value) { setField(m_description, value); }
  void setLocation(const QString &value) { setField(m_location, value); }
  void setCommandTitle(const QString &value) { setField(m_commandTitle, value); }
  void setCommandDescription(const QString &value) { setField(m_commandDescription, value); }

  const QString &authorError() const { return m_authorError; }
  const QString &titleError() const { return m_titleError; }
  const QString &descriptionError() const { return m_descriptionError; }
  const QString &locationError() const { return m_locationError; }
  const QString &commandTitleError() const { return m_commandTitleError; }
  const QString &commandDescriptionError() const { return m_commandDescriptionError; }

  Q_INVOKABLE void selectTemplate(const QVariantMap &item);
  // Checks every field; creates the project when all pass.
  Q_INVOKABLE void submit();

signals:
  void formChanged();
  void errorsChanged();

private:
  void setField(QString &field, const QString &value);
  // Sets the error texts; true when every field passed.
  bool validate();

  ExtensionBoilerplateGenerator m_generator;
  CompletionModel *m_templateModel;
  QString m_author;
  QString m_title;
  QString m_description;
  QString m_location;
  QString m_commandTitle;
  QString m_commandDescription;
  QVariantMap m_selectedTemplate;
  QString m_authorError;
  QString m_titleError;
  QString m_descriptionError;
  QString m_locationError;
  QString m_commandTitleError;
  QString m_commandDescriptionError;
};

// The form's type as QML meets it; before any engine imports the module.
void registerCreateExtensionQmlType();
