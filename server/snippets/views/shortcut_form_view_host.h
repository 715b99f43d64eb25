// The form in which the user creates, edits or duplicates a saved link: a name, the link with its
// placeholders, the application that opens it and the icon. The "Default" application follows the
// link's default opener, and the "Default" icon follows that opener's icon, then the favicon of a
// web link's host once it arrives; both are looked up when the link field loses focus with a new
// text. Saving with the "Default" icon stores the icon it stood for at that moment. A stored or
// handed-in name or link too long for its field (core::heldText) is shown from its start,
// read-only, with a note, and saved as it was.
//
// GUI thread only.
#pragma once

#include "server/apps/app_selector_model.h"
#include "server/snippets/shortcut_service.h"
#include "server/views/completion_model.h"
#include "server/views/form_view_base.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

class ShortcutFormViewHost : public FormViewBase {
  Q_OBJECT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
  Q_PROPERTY(QString link READ link WRITE setLink NOTIFY formChanged)
  Q_PROPERTY(QVariantMap selectedApp READ selectedApp NOTIFY formChanged)
  Q_PROPERTY(QVariantMap selectedIcon READ selectedIcon NOTIFY formChanged)
  Q_PROPERTY(QString linkError READ linkError NOTIFY errorsChanged)
  Q_PROPERTY(QString appError READ appError NOTIFY errorsChanged)
  Q_PROPERTY(QString iconError READ iconError NOTIFY errorsChanged)
  Q_PROPERTY(AppSelectorModel *appSelectorModel READ appSelectorModel CONSTANT)
  Q_PROPERTY(CompletionModel *iconModel READ iconModel CONSTANT)
  Q_PROPERTY(QVariantList linkCompletions READ linkCompletions CONSTANT)
  // The held fields ("name", "link"), each a map of "shown" and "note".
  Q_PROPERTY(QVariantMap heldTexts READ heldTexts NOTIFY formChanged)

public:
  enum Mode { Create = 0, Edit = 1, Duplicate = 2 };
  Q_ENUM(Mode)

  ShortcutFormViewHost();
  // Edit or Duplicate.
  ShortcutFormViewHost(ShortcutPtr shortcut, Mode mode);
  ~ShortcutFormViewHost() override;

  // Create mode: what the form starts with. Before the push.
  void setInitialValues(const QString &link, const QString &name, const QString &appId, const QString &icon);

  void initialize() override;
  // "ShortcutFormView", with the form as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;

  // Validates, then saves: a success toasts and pops the form, a failure toasts and keeps it.
  Q_INVOKABLE void submit();
  Q_INVOKABLE void handleLinkBlurred();
  Q_INVOKABLE void selectApp(const QVariantMap &item);
  Q_INVOKABLE void selectIcon(const QVariantMap &item);

  Mode mode() const { return m_mode; }
  const QString &name() const { return m_name; }
  void setName(const QString &value);
  const QString &link() const { return m_link; }
  void setLink(const QString &value);
  const QVariantMap &selectedApp() const { return m_selectedApp; }
  const QVariantMap &selectedIcon() const { return m_selectedIcon; }
  const QString &linkError() const { return m_linkError; }
  const QString &appError() const { return m_appError; }
  const QString &iconError() const { return m_iconError; }
  AppSelectorModel *appSelectorModel() const { return m_appSelectorModel; }
  CompletionModel *iconModel() { return &m_iconModel; }
  const QVariantList &linkCompletions() const { return m_linkCompletions; }
  const QVariantMap &heldTexts() const { return m_held; }
  // The icon the "Default" choice stands for now.
  const QString &defaultIconSource() const { return m_defaultIconSource; }

signals:
  void formChanged();
  void errorsChanged();

private:
  void setDefaultIcon(const QString &source, const QString &displayName);
  void requestFavicon(const QString &host);
  void selectIconById(const QString &id);
  AppService *appService() const;
  // A field's "Required" goes once the field has a value again.
  void clearError(QString &error);

  Mode m_mode;
  ShortcutPtr m_shortcut;
  ShortcutService *m_shortcutService = nullptr;
  AppSelectorModel *m_appSelectorModel = nullptr; // a child of the form, made by initialize()
  QString m_name;
  QString m_link;
  QString m_lastBlurredLink;
  QVariantMap m_selectedApp;
  QVariantMap m_selectedIcon;
  QString m_linkError;
  QString m_appError;
  QString m_iconError;
  CompletionModel m_iconModel;
  QVariantList m_linkCompletions;
  QVariantMap m_held;
  QVariantMap m_defaultIconItem;
  QString m_defaultIconSource;
  QString m_initialLink;
  QString m_initialName;
  QString m_initialApp;
  QString m_initialIcon;
  // Only the answer for the last blurred link counts: one for an earlier text is dropped.
  quint64 m_faviconRequest = 0;
  // "Default" stands for the site's favicon, which outranks an application's icon.
  bool m_defaultIsFavicon = false;
};
