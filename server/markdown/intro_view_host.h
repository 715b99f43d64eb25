// A view that stands in front of a feature not ready yet or seen for the first time: a centred
// card (icon, title, description) or a markdown page, with exactly one action that moves the user
// on. What the action does is the caller's callback; the view decides nothing.
//
// GUI thread only.
#pragma once

#include "server/images/image_url_qml.h"
#include "server/views/form_view_base.h"

#include <QCoreApplication>

#include <functional>

class IntroViewHost : public FormViewBase {
  Q_OBJECT
  Q_PROPERTY(bool centered READ centered CONSTANT)
  Q_PROPERTY(QString introMarkdown READ introMarkdown CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString description READ description CONSTANT)
  Q_PROPERTY(ImageUrl icon READ icon CONSTANT)

public:
  using Callback = std::function<void()>;

  // The card.
  IntroViewHost(QString title, QString description, ImageURL icon, QString actionTitle, Callback callback);
  // The page: the icon drawn 50 by 50 above the markdown.
  IntroViewHost(const QString &markdown, ImageURL icon, QString actionTitle, Callback callback);

  // Makes the one action the panel's primary, so Return runs it.
  void initialize() override;
  // No field: its keys are its actions.
  KeyHome keyHome() const override { return KeyHome::View; }
  // "IntroView", with the view as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;

  bool centered() const { return m_centered; }
  const QString &introMarkdown() const { return m_introMarkdown; }
  const QString &title() const { return m_title; }
  const QString &description() const { return m_description; }
  ImageUrl icon() const { return m_icon; }

private:
  bool m_centered = true;
  QString m_introMarkdown;
  QString m_title;
  QString m_description;
  ImageURL m_icon;
  QString m_actionTitle;
  Callback m_callback;
};

// The built-in markdown sample, closed by its one action.
class MarkdownShowcaseView : public IntroViewHost {
  Q_OBJECT

public:
  MarkdownShowcaseView();
};

// Registers IntroViewHost with the QML module "Orvanta" 1.0; QML never creates one.
void registerIntroViewQmlType();
