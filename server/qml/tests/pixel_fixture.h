// "pixels" in the QML tests: grabs an item as the scene graph draws it, keeps the picture under
// a name for reading pixels back, and saves it as <build>/artefacts/qml/<name>.png (or in another
// folder of the artefacts) for a person to look at. Also switches the current theme, so a test can draw the same items light and dark.
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QTemporaryDir>

class QQuickItem;
class QQuickItemGrabResult;

class PixelFixture : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // Renders `item` and its children alone into a picture with a transparent background (alpha
  // kept, unlike a grab of the window), waiting until it is done, and saves it in
  // <build>/artefacts/<folder>. False when the item cannot be grabbed (no window, no size).
  Q_INVOKABLE bool grab(QQuickItem *item, const QString &name, const QString &folder = QStringLiteral("qml"));
  // Waits for the next frame of the item's window, asking for one: a scene that does not change
  // draws no frame by itself, and TestCase's waitForRendering sat out its whole five seconds there.
  // False when no frame came within `timeoutMs` or the item is in no shown window.
  Q_INVOKABLE bool frame(QQuickItem *item, int timeoutMs = 5000);
  // The pixel at (x, y) in item units of the picture `name`, straight alpha; invalid outside.
  Q_INVOKABLE QColor pixel(const QString &name, int x, int y) const;
  Q_INVOKABLE int width(const QString &name) const;
  // Writes a wide test picture (a gradient with a centred circle, so stretching and cropping
  // show) of w × h pixels into a temporary folder and returns its path.
  Q_INVOKABLE QString writeTestImage(int w, int h);
  // The content of the shown window titled `title` (a dialog the toolkit opens as a window of its
  // own), for grab(); null while there is none.
  Q_INVOKABLE QQuickItem *shownWindow(const QString &title) const;
  // "orvanta-light" or "orvanta-dark"; false for an unknown id.
  Q_INVOKABLE bool setTheme(const QString &id);

private:
  static constexpr int kGrabGuardMs = 120000;

  QHash<QString, QImage> m_images;
  QList<QSharedPointer<QQuickItemGrabResult>> m_unfinished;
  QTemporaryDir m_files;
};
