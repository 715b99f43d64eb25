/*
 * Builds the list of applications a form offers and tracks which one is picked. buildItems fills
 * the completion model from the service, with the default entry first when asked for; select,
 * selectById and setDefaultApp then change the current item and signal it. The default entry is
 * held in m_defaultItem as well as in the model, so the two have to be changed together.
 */
#include "server/apps/app_selector_model.h"

#include "server/apps/app_service.h"

#include <QCoreApplication>

namespace {

// Stays the same whichever application the entry names, so a selection of it survives a change of
// default.
const QString kDefaultId = QStringLiteral("default");

QVariantMap selectorItem(const QString &id, const QString &displayName, const ImageURL &icon) {
  return makeSelectorItem(id, displayName, icon.isValid() ? icon.toString() : QString());
}

QVariantMap applicationItem(const AbstractApplication &app) { return selectorItem(app.id(), app.name(), app.icon()); }

// The translation context is spelled out because a free function has no tr() of its own. An
// application named "Foo" gives "Foo (Default)".
QVariantMap defaultEntry(const AbstractApplication &app) {
  return selectorItem(kDefaultId, QCoreApplication::translate("AppSelectorModel", "%1 (Default)").arg(app.name()),
                      app.icon());
}

} // namespace

AppSelectorModel::AppSelectorModel(QObject *parent, AppService *apps, Options options)
    : QObject(parent), m_appService(apps), m_options(options), m_model(this) {
  buildItems();
}

void AppSelectorModel::buildItems() {
  QVariantList items;
  if (m_options.includeDefault) {
    // With no web browser known the entry still stands for whatever the system opens the link
    // with; a form would otherwise start with nothing chosen and refuse its first submit.
    const ApplicationPtr browser = m_appService ? m_appService->webBrowser() : nullptr;
    m_defaultItem = browser ? defaultEntry(*browser)
                            : selectorItem(kDefaultId, QCoreApplication::translate("AppSelectorModel", "Default application"),
                                           ImageURL(BuiltinIcon::AppWindow));
    items.append(m_defaultItem);
  }
  if (m_appService) {
    for (const ApplicationPtr &app : m_appService->list({.sortAlphabetically = true})) {
      // Skipping an application skips its actions too. The actions of a kept one are tested for
      // isStandalone alone, not for displayable.
      if (!app->displayable() || (m_options.standaloneOnly && !app->isStandalone()))
        continue;
      items.append(applicationItem(*app));
      if (m_options.includeActions)
        for (const ApplicationPtr &action : app->actions())
          if (action->isStandalone())
            items.append(applicationItem(*action));
    }
  }
  m_model.setItems(items);
}

// A different service rebuilds the list and derives the default entry from its browser again,
// replacing one given by setDefaultApp. The current item is left as it was, and no signal is
// emitted.
void AppSelectorModel::setAppService(AppService *apps) {
  if (apps == m_appService)
    return;
  m_appService = apps;
  buildItems();
}

void AppSelectorModel::select(const QVariantMap &item) {
  m_currentItem = item;
  emit currentItemChanged();
}

void AppSelectorModel::selectById(const QString &id) {
  if (id.isEmpty() || id == kDefaultId) {
    if (!m_defaultItem.isEmpty())
      select(m_defaultItem);
    return;
  }
  // An empty map means the id is not in the model; the current item then stays.
  if (const QVariantMap item = m_model.itemDataById(id); !item.isEmpty())
    select(item);
}

void AppSelectorModel::setDefaultApp(const ApplicationPtr &app) {
  if (!app)
    return;
  m_defaultItem = defaultEntry(*app);
  m_model.updateItem(m_defaultItem);
  // Compares ids, not whole items, since the label and icon have just changed. Any other pick is
  // left alone.
  if (m_currentItem.value(QStringLiteral("id")).toString() == kDefaultId) {
    m_currentItem = m_defaultItem;
    emit currentItemChanged();
  }
}
