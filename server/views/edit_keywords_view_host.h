// The one-field form in which the user edits the extra search keywords of something else (an
// emoji, a clipboard entry). It knows nothing of their owner: the opener hands it a function that
// reads the keywords and one that stores them, and the text under the field. The keywords travel
// as one free text; splitting it is the setter's business.
//
// GUI thread only.
#pragma once

#include "server/core/write_failure.h"
#include "server/views/form_view_base.h"

#include <QFuture>
#include <QString>

#include <functional>

namespace core {
class DatabaseFile;
}

class EditKeywordsViewHost : public FormViewBase {
  Q_OBJECT
  Q_PROPERTY(QString keywords READ keywords WRITE setKeywords NOTIFY formChanged)
  Q_PROPERTY(QString infoText READ infoText CONSTANT)

public:
  using Getter = std::function<QString()>;
  // True when the keywords were stored.
  using Setter = std::function<bool(const QString &keywords)>;
  // For a store under the write rule (core::DatabaseFile): the keywords count at once and the
  // future says how their write went, kept or refused.
  using Writer = std::function<QFuture<core::WriteResult>(const QString &keywords)>;

  EditKeywordsViewHost(Getter getter, Setter setter, QString infoText, QObject *parent = nullptr);
  // `store` tells whether a write asked now would be kept rather than saved.
  EditKeywordsViewHost(Getter getter, Writer writer, QString infoText, const core::DatabaseFile *store,
                       QObject *parent = nullptr);

  // Reads the stored keywords and offers "Submit" under Ctrl+Return.
  void initialize() override;
  // "EditKeywordsFormView", with the form as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;

  // Stores the text as it is: a success pops the form, and so does a write kept to be saved (told
  // so in the stores' words); a refusal known at once keeps it with the typed text.
  Q_INVOKABLE void submit();

  const QString &keywords() const { return m_keywords; }
  void setKeywords(const QString &keywords);
  const QString &infoText() const { return m_infoText; }

signals:
  void formChanged();

private:
  Getter m_getter;
  Writer m_writer;
  const core::DatabaseFile *m_store = nullptr;
  QString m_infoText;
  QString m_keywords;
};
