// The form in which the user sets the alias of one root item: the extra words under which the root
// search finds it. The root item manager keeps the alias and writes it to the user configuration.
// Any text is accepted, the empty one too (no alias).
//
// GUI thread only.
#pragma once

#include "server/core/entrypoint_id.h"
#include "server/views/form_view_base.h"

#include <QString>

class AliasFormViewHost : public FormViewBase {
  Q_OBJECT
  Q_PROPERTY(QString alias READ alias WRITE setAlias NOTIFY formChanged)
  Q_PROPERTY(QString aliasError READ aliasError NOTIFY errorsChanged)

public:
  explicit AliasFormViewHost(EntrypointId id, QObject *parent = nullptr);

  // Shows the stored alias under the title "Set alias - <name>" with the item's icon, and offers
  // "Submit" under Ctrl+Return.
  void initialize() override;
  // "AliasFormView", with the form as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;

  // Stores the alias: a success pops the form, a failure keeps it with the typed text.
  Q_INVOKABLE void submit();

  const EntrypointId &entrypointId() const { return m_id; }
  const QString &alias() const { return m_alias; }
  void setAlias(const QString &alias);
  // Cleared by every submit; nothing sets it.
  const QString &aliasError() const { return m_aliasError; }

signals:
  void formChanged();
  void errorsChanged();

private:
  EntrypointId m_id;
  QString m_alias;
  QString m_aliasError;
};
