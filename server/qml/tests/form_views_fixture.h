// "formViews" in the QML tests: the built-in forms' real hosts pushed on the launcher of
// "launcherFixture", over the services they use in the test profile: snippets over a keyboard
// watcher that runs or not, saved links, dictation styles and words over a provider whose
// completion models a test replaces, root item aliases, keywords kept here, extension projects
// and a command that needs preferences and counts its launches.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class LauncherFixture;

// The form hosts' types that no other fixture registers; before any engine imports the module.
void registerFormViewsQmlTypes();

class FormViewsFixture : public QObject {
  Q_OBJECT

public:
  FormViewsFixture(LauncherFixture &launcher, QObject *parent);
  ~FormViewsFixture() override;

  // Hands the key events of `window` (a launcher window the test made) to the launcher's own key
  // filter first, as the program's window has them, so that the current view's shortcuts run.
  Q_INVOKABLE void routeKeys(QObject *window);

  // A new snippet's form; the keyboard watcher runs or not from now on.
  Q_INVOKABLE QObject *openSnippetForm(bool serverRunning);
  Q_INVOKABLE QObject *openShortcutForm();
  // The manage view of snippets (saved links) with one more entry of this name and text (link),
  // pushed; null when the store refused the entry.
  Q_INVOKABLE QObject *openManageSnippets(const QString &name, const QString &text);
  Q_INVOKABLE QObject *openManageShortcuts(const QString &name, const QString &url);
  // The edit form of one more stored snippet (saved link) of this name and text (link), pushed;
  // null when the store refused it.
  Q_INVOKABLE QObject *openSnippetEditForm(const QString &name, const QString &text);
  Q_INVOKABLE QObject *openShortcutEditForm(const QString &name, const QString &url);
  // A new style's form; the provider offers `models` (display names) as completion models.
  Q_INVOKABLE QObject *openStyleForm(const QStringList &models = {QStringLiteral("Writer")});
  Q_INVOKABLE void setStyleModels(const QStringList &models);
  // With a word: that word is stored first and its edit form opens; without, the add form.
  Q_INVOKABLE QObject *openVocabularyForm(const QString &word = {}, const QString &hint = {});
  Q_INVOKABLE QStringList vocabularyWords() const;
  // The alias form of a root item titled "Calendar", and the alias stored for it.
  Q_INVOKABLE QObject *openAliasForm();
  Q_INVOKABLE QString storedAlias() const;
  // Edits keywords held here, which start as `keywords`.
  Q_INVOKABLE QObject *openKeywordsForm(const QString &keywords, const QString &info);
  Q_INVOKABLE QString storedKeywords() const { return m_keywords; }
  Q_INVOKABLE QObject *openCreateExtension();
  // The form for a command of the extension "Weather" whose every preference is required and
  // unset. `rows` holds maps with "name" and "type": "text", "password", "checkbox",
  // "dropdown" ("options": values), "file", "files", "folder", "app", "apps", "custom".
  Q_INVOKABLE QObject *openMissingPreferences(const QVariantList &rows);
  Q_INVOKABLE int launches() const;
  // What the applications were asked, as "launch <app id> [<arguments>]"; "browser" opens the
  // snippet documentation.
  Q_INVOKABLE QStringList appCalls() const;
  // The toast shown now, or empty.
  Q_INVOKABLE QString toast() const;
  Q_INVOKABLE void clearToast();

private:
  struct World;

  World &world();
  // The applications "code" ("Code Editor", with an icon) and "mail" ("Mail"), the
  // default openers of "myapp://code" and "myapp://mail", and the web browser "browser".
  void ensureApps();

  LauncherFixture &m_launcher;
  std::unique_ptr<World> m_world;
  QString m_keywords;
};
