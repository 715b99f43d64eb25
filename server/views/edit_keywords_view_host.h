// The one-field form in which the user edits the extra search keywords of something else (an
// emoji, a clipboard entry). It knows nothing of their owner: the opener hands it a function that
// reads the keywords and one that stores them, and the text under the field. The keywords travel
// as one free text; splitting it is the setter's business.
//
// GUI thread only.
#pragma once

#include "server/views/form_view_base.h"

#include <QString>

#include <functional>

class EditKeywordsViewHost : public FormViewBase {
  Q_OBJECT
  Q_PROPERTY(QString keywords READ keywords WRITE setKeywords NOTIFY formChanged)
  Q_PROPERTY(QString infoText READ infoText CONSTANT)

public:
  using Getter = std::function<QString()>;
  // True when the keywords were stored.
  using Setter = std::function<bool(const QString &keywords)>;

  EditKeywordsViewHost(Getter getter, Setter setter, QString infoText, QObject *parent = nullptr);

  // Reads the stored keywords and offers "Submit" under Ctrl+Return.
  void initialize() override;
  // "EditKeywordsFormView", with the form as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;

  // Stores the text as it is: a success pops the form, a failure keeps it with the typed text.
  Q_INVOKABLE void submit();

  const QString &keywords() const { return m_keywords; }
  void setKeywords(const QString &keywords);
  const QString &infoText() const { return m_infoText; }

signals:
  void formChanged();

private:
  Getter m_getter;
  Setter m_setter;
  QString m_infoText;
  QString m_keywords;
};
