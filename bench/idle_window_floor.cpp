// The floor of the server's idle memory: the smallest Qt Quick program with what the launcher
// window is made of (one window with the Basic style's text field over a list of rows), made and
// left hidden as the server leaves its window after the start. It does nothing else; measure it
// as the server is measured:
//
//   tools/dev exec -- tools/memory/idle-memory --program build/bin/bench_idle_window_floor
//
// (add --backend opengl for the OpenGL scene graph on llvmpipe).
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  QQmlApplicationEngine engine;
  engine.loadData(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Window {
    width: 770
    height: 480
    visible: false
    ColumnLayout {
        anchors.fill: parent
        TextField {
            Layout.fillWidth: true
            placeholderText: "Search"
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: 20
            delegate: Text {
                required property int index
                text: "Row " + index
            }
        }
    }
}
)");
  return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
