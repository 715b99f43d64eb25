// The data of a stored selection dragged out of the history view. It offers every stored format
// as it is; an image selection without a URL list also offers "text/uri-list", and only when a
// drop target asks for that is the image written to a file in the runtime folder, whose URL the
// target then gets. Many targets take images only as files.
//
// GUI thread, owned by the drag that carries it. The drag file keeps a fixed name per suffix, so
// a later drag overwrites an earlier one's.
#pragma once

#include "server/clipboard/clipboard_selection.h"

#include <QMimeData>
#include <QStringList>

#include <filesystem>
#include <optional>

class DragAndDropSelectionMimeData : public QMimeData {
  Q_OBJECT

public:
  // `dragImageBase`: the drag file's path without its suffix.
  DragAndDropSelectionMimeData(const ClipboardSelection &selection, const std::filesystem::path &dragImageBase);

  QStringList formats() const override;

protected:
  QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
  // Writes the image once per data object; none when it cannot be written.
  std::optional<QString> dragImageFile() const;

  mutable std::optional<QString> m_dragFilePath;
  std::optional<QString> m_imageMimeType;
  QStringList m_formats;
  QString m_dragImageBase;
};
