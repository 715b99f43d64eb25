// The crash report of an extension command: a markdown page with the stack trace the extension
// threw, and one action that copies the trace. The command runtime pushes it over the root view
// and names it after the command.
//
// GUI thread only.
#pragma once

#include "server/views/form_view_base.h"

#include <QString>

class ExtensionErrorViewHost : public FormViewBase {
  Q_OBJECT
  Q_PROPERTY(QString markdown READ markdown CONSTANT)

public:
  explicit ExtensionErrorViewHost(const QString &crashText, QObject *parent = nullptr);

  // The copy action, primary, under Ctrl+Return.
  void initialize() override;
  // No field: its keys are its actions.
  KeyHome keyHome() const override { return KeyHome::View; }
  // "MarkdownDetailView", the page extension details use.
  QUrl qmlComponentUrl() const override;
  // "markdown", and "wrapCode" true: the trace wraps, so no line of it is cut at the right edge.
  QVariantMap qmlProperties() const override;

  // The crash text without its leading and trailing blank space.
  const QString &stackTrace() const { return m_stackTrace; }
  const QString &markdown() const { return m_markdown; }

private:
  QString m_stackTrace;
  QString m_markdown;
};
