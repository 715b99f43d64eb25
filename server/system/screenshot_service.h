// The list of saved screenshots and screen recordings that the screenshot browser and the
// paste-latest command show. The service finds no files itself: a platform provider scans and
// reports a whole result once per refresh; the service keeps the latest one and refuses a second
// scan while one runs. Without a provider (Windows has none) it stays empty and refresh does
// nothing.
//
// GUI thread only. A provider may scan elsewhere; its result arrives through a queued signal.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QSize>
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

struct Screenshot {
  enum Kind : int { Image = 0, Recording = 1 };

  std::filesystem::path path;
  QDateTime time; // when the file was saved
  QSize size;     // pixels; shown for images only
  int kind = Image;
  std::optional<double> duration; // seconds; absent when unknown

  bool operator==(const Screenshot &) const = default;
};

struct ScreenshotResult {
  std::vector<Screenshot> screenshots; // newest first
  // Present when not everything could be read; the list then holds what was found.
  std::optional<QString> error;
};

class AbstractScreenshotProvider : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // Starts a scan that ends with exactly one refreshed().
  virtual void refresh() = 0;

signals:
  void refreshed(const ScreenshotResult &result);
};

class ScreenshotService : public QObject {
  Q_OBJECT

public:
  // `provider` may be null; the service does not own it unless it has no parent, in which case
  // the service takes it.
  explicit ScreenshotService(AbstractScreenshotProvider *provider = nullptr, QObject *parent = nullptr);

  // Starts a scan unless there is no provider or one is running; the running one's refreshed()
  // serves every caller.
  void refresh();
  const ScreenshotResult &result() const { return m_result; }
  bool isLoading() const { return m_loading; }
  AbstractScreenshotProvider *provider() const { return m_provider; }

signals:
  void refreshed();
  void loadingChanged();

private:
  void handleResult(const ScreenshotResult &result);

  AbstractScreenshotProvider *m_provider = nullptr;
  ScreenshotResult m_result;
  bool m_loading = false;
};

Q_DECLARE_METATYPE(ScreenshotResult)
