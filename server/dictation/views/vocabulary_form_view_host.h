// The form that adds one word to the dictation vocabulary or edits one: the word, spelled as
// dictation must write it, and an optional hint for the style rewrite. Words are unique ignoring
// letter case; an edit that only changes the case of its own word is no duplicate. Nothing is
// saved before a submit passes its checks, and a store that refuses the change keeps the form open
// with what was typed.
//
// GUI thread only.
#pragma once

#include "server/views/form_view_base.h"

#include <QString>

#include <optional>

class VocabularyFormViewHost : public FormViewBase {
  Q_OBJECT
  Q_PROPERTY(QString word READ word WRITE setWord NOTIFY formChanged FINAL)
  Q_PROPERTY(QString hint READ hint WRITE setHint NOTIFY formChanged FINAL)
  Q_PROPERTY(QString wordError READ wordError NOTIFY errorsChanged FINAL)
  Q_PROPERTY(QString hintError READ hintError NOTIFY errorsChanged FINAL)

public:
  // A hint this long or longer is refused.
  static constexpr qsizetype kHintLimit = 200;

  // Add mode: empty fields.
  explicit VocabularyFormViewHost(QObject *parent = nullptr);
  // Edit mode: `word` is the entry being edited; an entry without a hint gives an empty one.
  VocabularyFormViewHost(const QString &word, const QString &hint, QObject *parent = nullptr);

  // "Add Word" or "Save Word" under Ctrl+Return.
  void initialize() override;
  // "VocabularyFormView", with the form as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;
  QString initialNavigationTitle() const override;
  ImageURL initialNavigationIcon() const override;

  const QString &word() const { return m_word; }
  void setWord(const QString &word);
  const QString &hint() const { return m_hint; }
  void setHint(const QString &hint);
  // Set by submit, kept until the next one.
  const QString &wordError() const { return m_wordError; }
  const QString &hintError() const { return m_hintError; }
  bool isEditing() const { return m_editedWord.has_value(); }

  // Checks both fields and saves; success pops the form.
  Q_INVOKABLE void submit();

signals:
  void formChanged();
  void errorsChanged();

private:
  std::optional<QString> m_editedWord;
  QString m_word;
  QString m_wordError;
  QString m_hint;
  QString m_hintError;
};
