// Lets one request to pick files, pick a folder or choose where to save run at a time, and tells
// the launcher window while one runs so it stays up behind the dialog. The dialogs are the
// launcher window's QML FileDialog and FolderDialog: QML asks openDialog() before showing one and
// reports back; for saving, the service asks QML to show its save dialog. Owned by the service
// registry, shown to QML as the "FileChooser" singleton. GUI thread only.
#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

struct SaveFileRequest {
  std::string fileName;                           // suggested name, UTF-8
  std::optional<std::filesystem::path> directory; // none: the user's download folder
};

class FileChooserService : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
  // Gets the chosen file, or nothing when the user chose none or the request was refused.
  using SaveCompletion = std::function<void(std::optional<std::filesystem::path>)>;

  FileChooserService();
  // A pending save's completion is dropped without being called.
  ~FileChooserService() override;

  bool active() const { return m_fallbackActive; }

  // Starts an open request and returns false: QML then shows its own dialog and calls
  // notifyFallbackDone() when it closes. Returns true, doing nothing, while a request runs.
  Q_INVOKABLE bool openDialog(bool canChooseFiles, bool canChooseDirectories, bool multiple);
  Q_INVOKABLE void notifyFallbackDone();
  // Outcome of the save dialog; ignored unless a save is pending.
  Q_INVOKABLE void acceptFallbackSave(const QUrl &file);
  Q_INVOKABLE void rejectFallbackSave();
  // The URL's local path in native separators, without a trailing separator except on a root
  // ("/" or a drive such as "C:/").
  Q_INVOKABLE QString toLocalPath(const QUrl &url) const;
  // A folder as a person types it (a leading "~" is the home folder): its URL, and whether it is
  // a folder that exists; an empty text is none.
  Q_INVOKABLE QUrl folderUrl(const QString &typed) const;
  Q_INVOKABLE bool isFolder(const QString &typed) const;
  // The folder that holds it, in native separators; empty for a root or an empty text.
  Q_INVOKABLE QString parentFolder(const QString &typed) const;

  // Asks QML for a save dialog (fallbackSaveRequested). While a request runs, completes at once
  // with no path.
  void saveFile(const SaveFileRequest &request, SaveCompletion completion);
  // Ends a running request with no path; does nothing when none runs.
  void cancel();

signals:
  void dialogOpened();
  // resumeCaller: the launcher window should come back (false only after a file was chosen to
  // save, when it may close).
  void dialogClosed(bool resumeCaller);
  void activeChanged();
  void filesSelected(const QStringList &paths);
  void fallbackSaveRequested(const QUrl &suggestedFile);

private:
  void start();
  // Ends the running request with `paths` (none: cancelled or rejected).
  void finish(std::optional<QStringList> paths);

  bool m_fallbackActive = false;
  SaveCompletion m_pendingSave;
};
