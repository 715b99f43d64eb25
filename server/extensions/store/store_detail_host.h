// The page of one store extension (QML component "StoreDetailView"): icon, title, author, download
// count, platforms, screenshots, description, commands, README and source links, last update,
// contributors, categories, whether it is installed, and the panel that installs or uninstalls it
// and reports an issue. One host per store behind StoreDetailHost, which the page reads.
//
// The Raycast page shows a record it is given (from its listing) at once, or fetches the one an
// author and a name ask for (a deep link). The own store's page always looks the extension up in
// the store's listing by its author's handle and its name, exactly. A page that cannot be shown
// gives its place to an empty page that says why. Once shown, the installed state follows the
// registry's signals for as long as the page lives.
//
// Every image is handed to QML in its URL form. GUI thread only.
#pragma once

#include "server/extensions/orvanta_store_records.h"
#include "server/extensions/raycast_store_records.h"
#include "server/net/http_client.h"
#include "server/views/form_view_base.h"

#include <QFutureWatcher>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class ExtensionRegistry;

class StoreDetailHost : public FormViewBase {
  Q_OBJECT
  Q_PROPERTY(QString title READ title NOTIFY extensionChanged)
  Q_PROPERTY(QString description READ description NOTIFY extensionChanged)
  Q_PROPERTY(QString iconSource READ iconSource NOTIFY extensionChanged)
  Q_PROPERTY(QString authorName READ authorName NOTIFY extensionChanged)
  Q_PROPERTY(QString authorAvatar READ authorAvatar NOTIFY extensionChanged)
  Q_PROPERTY(QString downloadCount READ downloadCount NOTIFY extensionChanged)
  Q_PROPERTY(QStringList platforms READ platforms NOTIFY extensionChanged)
  Q_PROPERTY(bool isReady READ isReady NOTIFY extensionChanged)
  Q_PROPERTY(bool isInstalled READ isInstalled NOTIFY extensionChanged)
  Q_PROPERTY(bool hasScreenshots READ hasScreenshots NOTIFY extensionChanged)
  Q_PROPERTY(QStringList screenshots READ screenshots NOTIFY extensionChanged)
  Q_PROPERTY(QVariantList commands READ commands NOTIFY extensionChanged)
  Q_PROPERTY(QString readmeUrl READ readmeUrl NOTIFY extensionChanged)
  Q_PROPERTY(QString sourceUrl READ sourceUrl NOTIFY extensionChanged)
  Q_PROPERTY(QString lastUpdate READ lastUpdate NOTIFY extensionChanged)
  Q_PROPERTY(QVariantList contributors READ contributors NOTIFY extensionChanged)
  Q_PROPERTY(QStringList categories READ categories NOTIFY extensionChanged)
  Q_PROPERTY(QVariantMap alert READ alert NOTIFY extensionChanged)

public:
  using FormViewBase::FormViewBase;

  // No field: its keys are its actions.
  KeyHome keyHome() const override { return KeyHome::View; }
  // "StoreDetailView", with the host as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;
  // "Extension Store".
  QString initialNavigationTitle() const override;

  virtual QString title() const = 0;
  virtual QString description() const = 0;
  virtual QString iconSource() const = 0;
  virtual QString authorName() const = 0;
  virtual QString authorAvatar() const = 0;
  virtual QString downloadCount() const = 0;
  virtual QStringList platforms() const = 0;
  virtual bool hasScreenshots() const = 0;
  virtual QStringList screenshots() const = 0;
  // Maps with "title", "description" and "iconSource".
  virtual QVariantList commands() const = 0;
  virtual QString readmeUrl() const = 0;
  virtual QString sourceUrl() const = 0;
  virtual QString lastUpdate() const = 0;
  // Maps with "name" and "avatar".
  virtual QVariantList contributors() const = 0;
  virtual QStringList categories() const = 0;
  // Members "type", "message" and "notes"; both stores give none.
  virtual QVariantMap alert() const { return {}; }
  // Once the extension is shown.
  bool isReady() const { return m_ready; }
  bool isInstalled() const { return m_installed; }

  // Opens a web, mail or deep link with its default application; any other address the store
  // names is logged and dropped.
  Q_INVOKABLE virtual void openUrl(const QString &url);

signals:
  void extensionChanged();

protected:
  // The page shows the extension of `id`: it is ready, its installed state is read and followed
  // from now on, the navigation shows `title` under `icon`, and the panel is made.
  void showExtension(const QString &id, const QString &title, const ImageURL &icon);
  // The action that installs the extension shown.
  virtual std::shared_ptr<AbstractAction> installAction() const = 0;
  // Gives the page's place to an empty page with a red icon.
  void replaceByEmptyPage(const QString &title, const QString &description, BuiltinIcon icon);

private:
  ExtensionRegistry *registry() const;
  // The panel: uninstall once installed, else install; then "Report issue".
  void createActions();

  QString m_id;
  bool m_ready = false;
  bool m_installed = false;
  bool m_following = false;
};

// The page of a store whose records are `Extension`s: what both stores' records name alike.
template <typename Extension> class StoreExtensionHost : public StoreDetailHost {
public:
  using StoreDetailHost::StoreDetailHost;

  QString title() const override { return m_extension.title; }
  QString description() const override { return m_extension.description; }
  QString authorName() const override { return m_extension.author.name; }

  // Shows the record.
  void setExtension(Extension extension) {
    m_extension = std::move(extension);
    showExtension(m_extension.id, m_extension.title, pageIcon());
  }
  const Extension &extension() const { return m_extension; }

protected:
  // The navigation's icon while the record is shown.
  virtual ImageURL pageIcon() const = 0;

  Extension m_extension;
};

class RaycastStoreDetailHost : public StoreExtensionHost<Raycast::Extension> {
  Q_OBJECT

public:
  // Shows the record as it is; nothing is fetched.
  explicit RaycastStoreDetailHost(Raycast::Extension extension, QObject *parent = nullptr);
  // Fetches the extension when the page becomes current.
  RaycastStoreDetailHost(QString author, QString name, QObject *parent = nullptr);

  void initialize() override;

  QString iconSource() const override;
  QString authorAvatar() const override;
  QString downloadCount() const override;
  QStringList platforms() const override;
  // "metadata_count" above 0.
  bool hasScreenshots() const override { return m_extension.metadata_count > 0; }
  // "<readme_assets_path>metadata/<name>-<n>.png" for n from 1 to "metadata_count".
  QStringList screenshots() const override;
  QVariantList commands() const override;
  QString readmeUrl() const override { return m_extension.readme_url; }
  QString sourceUrl() const override { return m_extension.source_url; }
  QString lastUpdate() const override;
  QVariantList contributors() const override;
  QStringList categories() const override { return {}; }

private:
  ImageURL pageIcon() const override;
  std::shared_ptr<AbstractAction> installAction() const override;

  QString m_author; // both empty when made with a record
  QString m_name;
  QFutureWatcher<http::Result<Raycast::Extension>> m_fetch;
};

class OrvantaStoreDetailHost : public StoreExtensionHost<OrvantaStore::Extension> {
  Q_OBJECT

public:
  // The extension named `name` of the author whose handle is `handle`.
  OrvantaStoreDetailHost(QString handle, QString name, QObject *parent = nullptr);

  void initialize() override;

  QString iconSource() const override;
  QString authorAvatar() const override;
  QString downloadCount() const override;
  QStringList platforms() const override;
  bool hasScreenshots() const override { return false; }
  QStringList screenshots() const override { return {}; }
  QVariantList commands() const override;
  QString readmeUrl() const override { return m_extension.readmeUrl; }
  QString sourceUrl() const override { return m_extension.sourceUrl; }
  QString lastUpdate() const override;
  QVariantList contributors() const override { return {}; }
  QStringList categories() const override;

private:
  ImageURL pageIcon() const override;
  std::shared_ptr<AbstractAction> installAction() const override;

  QString m_handle;
  QString m_name;
  QFutureWatcher<http::Result<OrvantaStore::ListResponse>> m_fetch;
};

// The page's type for QML, which never makes one.
void registerStoreQmlTypes();
