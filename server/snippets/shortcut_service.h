// The user's saved links. ShortcutService keeps the store of "shortcuts.json" and one Shortcut
// object per record in step, and says after every change what changed. Root items, actions and
// views share the objects; a removed one lives on with whoever still holds it, and acting on it
// then finds no record.
//
// When the store had to make its file (a first start, or a profile from before the file), the
// links of the main database's old `shortcut` table are copied in once; the table stays as it is.
//
// GUI thread only.
#pragma once

#include "server/desktop/abstract_application.h"
#include "server/snippets/placeholder_string.h"
#include "server/snippets/shortcut_database.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace core {
class MainDatabase;
}

class Shortcut {
public:
  // The names a link fills itself; every other placeholder is an argument.
  static const QStringList &knownNames();

  Shortcut() = default;

  static std::shared_ptr<Shortcut> fromRecord(const ShortcutRecord &record);

  const QString &id() const { return m_id; }
  const QString &name() const { return m_name; }
  const QString &icon() const { return m_icon; }
  // As entered, placeholders included.
  const QString &url() const { return m_url.text(); }
  const PlaceholderString &parsedUrl() const { return m_url; }
  const QString &app() const { return m_app; }
  int openCount() const { return m_openCount; }
  const QDateTime &createdAt() const { return m_createdAt; }
  const QDateTime &updatedAt() const { return m_updatedAt; }
  const std::optional<QDateTime> &lastUsedAt() const { return m_lastUsedAt; }
  // One per unknown placeholder, in order, never merged by name.
  const QList<PlaceholderArgument> &arguments() const { return m_url.arguments(); }

  void setId(const QString &id) { m_id = id; }
  void setName(const QString &name) { m_name = name; }
  void setIcon(const QString &icon) { m_icon = icon; }
  void setUrl(const QString &url) { m_url.parseLink(url, knownNames()); }
  void setApp(const QString &app) { m_app = app; }
  void setOpenCount(int count) { m_openCount = count; }
  void setCreatedAt(const QDateTime &time) { m_createdAt = time; }
  void setUpdatedAt(const QDateTime &time) { m_updatedAt = time; }
  void setLastUsedAt(const std::optional<QDateTime> &time) { m_lastUsedAt = time; }

private:
  QString m_id;
  QString m_name;
  QString m_icon;
  PlaceholderString m_url;
  QString m_app;
  int m_openCount = 0;
  QDateTime m_createdAt;
  QDateTime m_updatedAt;
  std::optional<QDateTime> m_lastUsedAt;
};

using ShortcutPtr = std::shared_ptr<Shortcut>;

class ShortcutService : public QObject {
  Q_OBJECT

public:
  // `database`: the main database, whose old table fills a new file; none skips that.
  explicit ShortcutService(std::filesystem::path path, const core::MainDatabase *database = nullptr,
                           QObject *parent = nullptr);
  ~ShortcutService() override;

  // Each logs a failure; the callers say it to the user. A change the file could not take is
  // taken back, and its error is the store's words for the person (writeFailure()).
  std::expected<void, QString> createShortcut(const QString &name, const QString &icon, const QString &url,
                                              const QString &app);
  std::expected<void, QString> updateShortcut(const QString &id, const QString &name, const QString &icon,
                                              const QString &url, const QString &app);
  bool removeShortcut(const QString &id);
  bool registerVisit(const QString &id);

  // The first with the id, or null; not owning.
  Shortcut *findById(const QString &id) const;
  const std::vector<ShortcutPtr> &shortcuts() const { return m_shortcuts; }
  const ShortcutDatabase &store() const { return m_store; }

signals:
  void shortcutSaved(const ShortcutPtr &shortcut);
  void shortcutRemoved(const QString &id);
  void shortcutUpdated(const QString &id);
  void shortcutVisited(const QString &id);

private:
  void migrateFromDatabase(const core::MainDatabase &database);
  void loadShortcuts();

  ShortcutDatabase m_store;
  std::vector<ShortcutPtr> m_shortcuts;
};

class AppService;

// The application a saved link opens with: "default" is the link's default opener, else the web
// browser, else the first application that can open the link; another id is that application.
// Null when there is none.
ApplicationPtr findShortcutApp(const AppService *apps, const QString &appId, const QString &link);
