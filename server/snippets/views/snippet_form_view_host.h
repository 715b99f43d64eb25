// The form in which the user creates, edits or duplicates a snippet: its title, its text with
// placeholders, an optional keyword (expanded as a word or not), an optional voice phrase and the
// applications keyword and phrase are limited to. It checks what it can itself (lengths, the one
// cursor, the keyword's characters, the phrase against the others) and leaves the keyword's
// uniqueness and the limit to the store; a refused save keeps every field as typed. It closes
// once the store's write landed: one that fails keeps the form open with what was typed and the
// error above the fields, and the snippet, kept by the store and written again as it can be, is
// what the next "Submit" changes.
//
// A stored text too long for its field (core::heldText) is shown from its start, read-only, with a
// note; the field's writes are ignored and saving keeps the stored text as it was. A field the
// person edits stays editable: its editor refuses a key or a paste past the bound (editBound).
//
// A snippet written here runs its shell placeholders as it is. A duplicate of a snippet that came
// from outside and still waits for the user's yes waits too.
//
// GUI thread only.
#pragma once

#include "server/apps/app_selector_model.h"
#include "server/images/builtin_icons.h"
#include "server/snippets/snippet_database.h"
#include "server/views/form_view_base.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <string_view>

class SnippetService;

// Nothing when a typed keyword is acceptable: 1 to 32 bytes, each a printable ASCII character
// other than the blank (33 to 126). Else the text to show.
std::optional<QString> validateSnippetKeyword(std::string_view keyword);

// A suggestion of a placeholder field's "{" menu: inserted as its template, the caret placed
// `cursorOffset` units into it, or as "{value}" without one.
QVariantMap placeholderCompletion(BuiltinIcon icon, const QString &title, const QString &value,
                                  const QString &templ = {}, int cursorOffset = -1);

class SnippetFormViewHost : public FormViewBase {
  Q_OBJECT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
  Q_PROPERTY(QString content READ content WRITE setContent NOTIFY formChanged)
  Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY formChanged)
  Q_PROPERTY(QString voicePhrase READ voicePhrase WRITE setVoicePhrase NOTIFY formChanged)
  Q_PROPERTY(bool expandAsWord READ expandAsWord WRITE setExpandAsWord NOTIFY formChanged)
  Q_PROPERTY(QStringList apps READ apps WRITE setApps NOTIFY formChanged)
  Q_PROPERTY(AppSelectorModel *appSelectorModel READ appSelectorModel CONSTANT)
  Q_PROPERTY(QVariantList contentCompletions READ contentCompletions CONSTANT)
  Q_PROPERTY(QString nameError READ nameError NOTIFY errorsChanged)
  Q_PROPERTY(QString contentError READ contentError NOTIFY errorsChanged)
  Q_PROPERTY(QString keywordError READ keywordError NOTIFY errorsChanged)
  Q_PROPERTY(QString voicePhraseError READ voicePhraseError NOTIFY errorsChanged)
  Q_PROPERTY(bool serverRunning READ serverRunning CONSTANT)
  // What the write of the last "Submit" failed with; empty once it landed or before.
  Q_PROPERTY(QString saveError READ saveError NOTIFY errorsChanged)
  // The held fields by property name ("name", "content", "keyword", "voicePhrase"), each a map of
  // "shown" (what the field shows) and "note"; a field not listed is edited as usual.
  Q_PROPERTY(QVariantMap heldTexts READ heldTexts NOTIFY formChanged)

public:
  enum Mode { Create = 0, Edit = 1, Duplicate = 2 };
  Q_ENUM(Mode)

  SnippetFormViewHost();
  // Edit or Duplicate.
  SnippetFormViewHost(snippet::SerializedSnippet snippet, Mode mode);

  // Fills the fields from the snippet, titles the view ("Edit "…"", "Duplicate "…"") and offers
  // "Submit" under Ctrl+Return.
  void initialize() override;
  // "SnippetFormView", with the form as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;

  // Validates, then saves: a success toasts and pops the form, a failure toasts and keeps it.
  Q_INVOKABLE void submit();

  Mode mode() const { return m_mode; }
  const std::optional<snippet::SerializedSnippet> &editedSnippet() const { return m_snippet; }

  const QString &name() const { return m_name; }
  void setName(const QString &value);
  const QString &content() const { return m_content; }
  void setContent(const QString &value);
  const QString &keyword() const { return m_keyword; }
  void setKeyword(const QString &value);
  const QString &voicePhrase() const { return m_voicePhrase; }
  void setVoicePhrase(const QString &value);
  bool expandAsWord() const { return m_expandAsWord; }
  void setExpandAsWord(bool value);
  const QStringList &apps() const { return m_apps; }
  void setApps(const QStringList &value);
  AppSelectorModel *appSelectorModel() const { return m_appSelectorModel; }
  const QVariantList &contentCompletions() const { return m_contentCompletions; }
  const QString &nameError() const { return m_nameError; }
  const QString &contentError() const { return m_contentError; }
  const QString &keywordError() const { return m_keywordError; }
  const QString &voicePhraseError() const { return m_voicePhraseError; }
  const QString &saveError() const { return m_saveError; }
  // Whether the form waits for the store's write of its change.
  bool saving() const { return m_saving; }
  // Read anew each time: the keyword field takes typing only while the server runs.
  bool serverRunning() const;
  const QVariantMap &heldTexts() const { return m_held; }

  // The placeholder suggestions of the content field, in menu order.
  static QVariantList buildContentCompletions();

signals:
  void formChanged();
  void errorsChanged();

private:
  void setText(QString &member, const QString &value, const QString &key);
  void fillField(QString &member, const std::string &stored, const QString &key, qsizetype shownLength);
  // Fills the error texts; true when there is none.
  bool validate();
  // What the store is given; a held text is moved into it.
  snippet::SnippetPayload takePayload();
  // After a refused save: the held text back from the store.
  void restoreHeldText();
  // Closes with `success` once the store's write of the change landed; else stays as typed.
  void awaitSave(const QString &success);
  // The snippet the change is made to: the edited one, or the one an earlier "Submit" made.
  const std::string *changedId() const;

  Mode m_mode;
  std::optional<snippet::SerializedSnippet> m_snippet;
  SnippetService *m_snippetService = nullptr;
  QString m_name;
  QString m_content;
  bool m_contentHeld = false; // the stored text is shown from its start and saved as stored
  QString m_keyword;
  QString m_voicePhrase;
  bool m_expandAsWord = true;
  QStringList m_apps;
  QString m_nameError;
  QString m_contentError;
  QString m_keywordError;
  QString m_voicePhraseError;
  QString m_saveError;
  // Made by a "Submit" whose write failed: the store holds it, the next "Submit" changes it.
  std::optional<std::string> m_madeId;
  bool m_saving = false; // a write of this form's change runs
  QVariantList m_contentCompletions;
  QVariantMap m_held;
  AppSelectorModel *m_appSelectorModel = nullptr; // a child of the form, made by initialize()
};
