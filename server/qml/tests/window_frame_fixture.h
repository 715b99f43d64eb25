// "frameFixture" in the QML tests: what the Windows stand-in's window manager was told about a
// window's frame (backdrop, corners, border colour, dark mode, glass), the simulated Windows build
// this process runs on, and themes written for a test, so the launcher window's Windows chrome
// can be checked against the system it finds. The build is chosen per process by
// ORVANTA_TEST_WINDOWS_BUILD, because the system's answers are read once per process.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace testsupport {
class HeadlessLauncher;
}

// Sets the simulated build from ORVANTA_TEST_WINDOWS_BUILD; call before anything asks the system.
void chooseSimulatedWindowsBuild();

class WindowFrameFixture : public QObject {
  Q_OBJECT
  Q_PROPERTY(int windowsBuild READ windowsBuild CONSTANT)
  Q_PROPERTY(bool acrylic READ acrylic CONSTANT)

public:
  WindowFrameFixture(testsupport::HeadlessLauncher &launcher, QObject *parent);

  int windowsBuild() const;
  bool acrylic() const;

  // The frame attributes written for `window` so far: "backdrop" ("none", "transient", "main",
  // "auto"), "corners" ("round", "default"), "borderColor" (a colour name, "default"), "dark"
  // (bool) and "glass" (the frame extended over the whole client area); a key is missing when
  // nothing was written for it.
  Q_INVOKABLE QVariantMap frameOf(QObject *window) const;
  // Writes a dark theme `id` whose [colors] tables are `colorsToml` into the user's theme folder
  // and makes it current; false when it cannot be written or applied.
  Q_INVOKABLE bool useTheme(const QString &id, const QString &colorsToml);

private:
  testsupport::HeadlessLauncher &m_launcher;
};
