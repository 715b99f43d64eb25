// The application picker of forms: the "Open with" dropdown of the shortcut form and the
// application lists of the snippet, dictation style and preference forms. It fills a completion
// model with one item per application, once, when it is made ({"id", "displayName",
// "iconSource"}, the last left out for an application without an icon), and keeps the item the
// user picked. The id "default" stands for the system's own choice, the web browser; it exists
// only when the form asks for it and there is a browser.
//
// Its items are never rebuilt: an application installed while the form is open appears the next
// time. QML reaches it only as a form's property.
//
// GUI thread only.
#pragma once

#include "server/desktop/abstract_application.h"
#include "server/views/completion_model.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

class AppService;

class AppSelectorModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(CompletionModel *model READ model CONSTANT)
  Q_PROPERTY(QVariantMap currentItem READ currentItem NOTIFY currentItemChanged)

public:
  struct Options {
    bool standaloneOnly = false; // leave out entries that only exist as another application's action
    // The "default" entry first: "<browser> (Default)", or "Default application" when no web
    // browser is known, until setDefaultApp names the link's opener.
    bool includeDefault = false;
    bool includeActions = false; // each application followed by its standalone actions
  };

  // Reads the applications of `apps` (none without it), which outlives the model.
  AppSelectorModel(QObject *parent, AppService *apps, Options options);

  // The item becomes the current one, also when it already is.
  Q_INVOKABLE void select(const QVariantMap &item);
  // "default" or "" selects the default entry, when there is one; another id the item with that
  // id, when there is one. Nothing happens, and nothing is emitted, otherwise.
  Q_INVOKABLE void selectById(const QString &id);

  CompletionModel *model() { return &m_model; }
  const QVariantMap &currentItem() const { return m_currentItem; }
  const QVariantMap &defaultItem() const { return m_defaultItem; }
  const Options &options() const { return m_options; }

  // Lists the applications of `apps` from now on (none without it), which outlives the model.
  void setAppService(AppService *apps);

  // Makes `app` the default entry ("<name> (Default)"); the current item follows when it is the
  // default one. Null changes nothing.
  void setDefaultApp(const ApplicationPtr &app);

signals:
  void currentItemChanged();

private:
  void buildItems();

  AppService *m_appService;
  Options m_options;
  CompletionModel m_model;
  QVariantMap m_currentItem;
  QVariantMap m_defaultItem;
};
