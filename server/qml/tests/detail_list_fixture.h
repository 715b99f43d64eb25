// "detailLists" in the QML tests: real detail list view hosts over one section that a test
// describes as data, pushed on the launcher of "launcherFixture" as a command would push them, so
// a test loads "DetailListView" with the host exactly as the launcher window does. Each row names
// its detail (text, markdown, metadata, a component URL); the primary action of every row counts
// its runs. Also reads which characters a text highlighter marked.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

class LauncherFixture;

class DetailListFixture : public QObject {
  Q_OBJECT

public:
  DetailListFixture(LauncherFixture &launcher, QObject *parent);

  // `rows`: maps with "title", "subtitle", "icon" (a built-in icon name), "detail" (bool, default
  // true), "content", "markdown" (bool), "metadata" (a metadata list) and "url" (a component
  // URL). `empty` may hold "title", "description" and "icon" (a built-in icon name). The host has
  // an `activations` count; Launcher.leaving.popToRoot() takes it away.
  Q_INVOKABLE QObject *pushHost(const QVariantList &rows, const QVariantMap &empty = {});
  // One mark per character of the document (a text item's textDocument): "^" where a highlight
  // background lies, "." elsewhere, paragraphs joined by a line break.
  Q_INVOKABLE QString highlightMask(QObject *textDocument) const;
  // Writes a w × h PNG of one colour as `name` in the fixture's own folder, replacing what was
  // there, and returns its path.
  Q_INVOKABLE QString writeImage(const QString &name, int w, int h, const QColor &color);

private:
  LauncherFixture &m_launcher;
  QTemporaryDir m_files;
};
