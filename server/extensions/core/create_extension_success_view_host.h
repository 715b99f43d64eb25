// The page shown once a new extension project was generated: it names the extension and its
// folder, says how to run it in development mode once, and offers to open the folder in each
// application that opens folders (Return the first, Shift+Return the second).
//
// The title and the folder are the user's own text: both are shown literally (markdown characters
// escaped, the folder in a code span), and the folder is single-quoted for the shell so that the
// "cd" line stays one command whatever the path holds.
//
// GUI thread only.
#pragma once

#include "server/views/base_view.h"

#include <QCoreApplication>
#include <QString>

#include <filesystem>

class CreateExtensionSuccessViewHost : public ViewHostBase {
  Q_OBJECT
  Q_PROPERTY(QString markdown READ markdown CONSTANT)

public:
  // `title` is the extension's title as entered in the form.
  CreateExtensionSuccessViewHost(const QString &title, std::filesystem::path projectDir);

  // The page text for an extension `title` created in `projectDir`.
  static QString pageMarkdown(const QString &title, const QString &projectDir);

  // One "Open in <app>" per application that opens folders, in the order the index lists them.
  void initialize() override;
  bool searchInteractive() const override { return false; }
  // "MarkdownDetailView".
  QUrl qmlComponentUrl() const override;
  // "markdown": the page text.
  QVariantMap qmlProperties() const override;

  const QString &markdown() const { return m_markdown; }
  const std::filesystem::path &projectDir() const { return m_projectDir; }

private:
  QString m_markdown;
  std::filesystem::path m_projectDir;
};
