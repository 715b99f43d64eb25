import QtQuick
import QtQuick.Window
import Orvanta

// The heads-up display: a small top-most window that never takes the focus, showing either a
// notice (an optional icon and one line) or the pill of a running dictation (stop, waveform,
// cancel; a spinner while the text is worked on; a message when it ends with a problem). All
// state is the "Hud" bridge's and its session's; the bridge shows and hides the window.
Window {
    id: root

    readonly property var session: Hud.dictation
    readonly property bool dictating: session !== null && session !== undefined
    readonly property bool dictationMessage: dictating && session.message !== ""
    readonly property bool working: dictating && !dictationMessage && (session.transcribing || session.rewriting)
    readonly property bool recording: dictating && !dictationMessage && !working
    readonly property bool captureReady: recording && session.captureReady
    readonly property color mutedColor: Config.withAlpha(Theme.foreground, 0.6)

    property color pillColor: Config.withAlpha(Theme.background, dictating ? 0.98 : 0.9)
    property color pillBorderColor: Config.withAlpha(Theme.foreground, Theme.isDark ? 0.12 : 0.18)
    property int pillBorderWidth: 1
    property real pillRadius: height / 2
    property real pillWidth: _targetWidth

    readonly property alias pill: pill
    readonly property alias noticeRow: noticeRow
    readonly property alias noticeIcon: noticeIcon
    readonly property alias noticeText: noticeText
    readonly property alias stopButton: stopButton
    readonly property alias statusDot: statusDot
    readonly property alias statusHalo: statusHalo
    readonly property alias spinner: spinner
    readonly property alias waveform: waveform
    readonly property alias workLabel: workLabel
    readonly property alias messageLabel: messageLabel
    readonly property alias cancelButton: cancelButton
    readonly property alias widthAnimation: widthAnimation

    // Notice: the row and 15 on each side. Dictation: by face, the labels' natural widths kept
    // within 216 to 360.
    readonly property real _targetWidth: !dictating ? noticeRow.implicitWidth + 30
                                         : dictationMessage ? _clamp(Math.ceil(messageMetrics.advanceWidth) + 72)
                                         : working ? _clamp(Math.ceil(workMetrics.advanceWidth) + 88)
                                         : 172

    signal shown()

    function _clamp(w) {
        return Math.max(216, Math.min(360, w));
    }

    flags: Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.ToolTip | Qt.WindowDoesNotAcceptFocus
    color: "transparent"
    visible: false
    width: _shownWidth
    height: dictating ? 42 : Math.ceil(noticeRow.implicitHeight) + 20
    title: dictating ? qsTr("Dictation") : Hud.text

    // The width the window has now: it follows pillWidth at once, except that a change during a
    // dictation's recording or work face grows over 320 ms (the message face takes its width at
    // once). The session is read directly, so the rule never sees a face that is one change old.
    property real _shownWidth: 0

    onPillWidthChanged: {
        const s = Hud.dictation;
        const message = !!s && s.message !== "";
        widthAnimation.stop();
        if (root.visible && !!s && !message) {
            widthAnimation.from = root._shownWidth;
            widthAnimation.to = root.pillWidth;
            widthAnimation.start();
        } else {
            root._shownWidth = root.pillWidth;
        }
    }

    onVisibleChanged: {
        if (!visible)
            return;
        widthAnimation.stop();
        root._shownWidth = root.pillWidth;
        fadeIn.restart();
        root.shown();
    }

    Component.onCompleted: {
        root._shownWidth = root.pillWidth;
        Hud.registerWindow(root);
    }

    NumberAnimation {
        id: widthAnimation

        target: root
        property: "_shownWidth"
        duration: 320
        easing.type: Easing.OutCubic
    }

    NumberAnimation {
        id: fadeIn

        target: pill
        property: "opacity"
        from: 0
        to: 1
        duration: 180
        easing.type: Easing.OutQuad
    }

    TextMetrics {
        id: workMetrics

        font: workLabel.font
        text: workLabel.text
    }

    TextMetrics {
        id: messageMetrics

        font: messageLabel.font
        text: messageLabel.text
    }

    component HudButton: Item {
        id: button

        required property string label
        property var icon: undefined
        property bool status: false
        readonly property bool hovered: area.containsMouse && enabled

        signal clicked()

        implicitWidth: 28
        implicitHeight: 28

        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.onPressAction: {
            if (button.enabled)
                button.clicked();
        }

        Rectangle {
            objectName: "hudButtonBackground"
            anchors.centerIn: parent
            width: 22
            height: 22
            radius: 11
            color: button.hovered ? Config.withAlpha(Theme.accent, 0.18) : Config.withAlpha(Theme.foreground, 0.08)
            opacity: button.status && !button.hovered ? 0 : 1
            scale: area.pressed && button.enabled ? 0.92 : button.hovered ? 1.05 : 1

            Behavior on color { ColorAnimation { duration: 150 } }
            Behavior on opacity { NumberAnimation { duration: 150 } }
            Behavior on scale { NumberAnimation { duration: 100 } }
        }

        VelmImage {
            anchors.centerIn: parent
            width: 11
            height: 11
            sourceSize: Qt.size(11, 11)
            visible: !button.status && button.icon !== undefined
            source: button.icon ?? ""
        }

        MouseArea {
            id: area

            anchors.fill: parent
            enabled: button.enabled
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }

        VelmToolTip {
            text: button.label
            visible: button.hovered
        }
    }

    Rectangle {
        id: pill

        objectName: "hudPill"
        // The window's own size, which changes at once; its content item follows only when the
        // system has resized the window.
        width: root.width
        height: root.height
        color: root.pillColor
        radius: root.pillRadius
        border.color: root.pillBorderColor
        border.width: root.pillBorderWidth

        // Placed by bindings rather than a Row, whose layout waits for the next frame: the window's
        // size is read from this at once, before the window shows.
        Item {
            id: noticeRow

            readonly property real spacing: 5

            objectName: "hudNoticeRow"
            anchors.centerIn: parent
            implicitWidth: (noticeIcon.visible ? noticeIcon.width + spacing : 0) + noticeText.width
            implicitHeight: Math.max(noticeIcon.visible ? noticeIcon.height : 0, noticeText.implicitHeight)
            width: implicitWidth
            height: implicitHeight
            visible: !root.dictating

            VelmImage {
                id: noticeIcon

                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                sourceSize: Qt.size(16, 16)
                visible: Hud.hasIcon
                source: Hud.hasIcon ? Hud.icon : ""
            }

            Text {
                id: noticeText

                x: noticeIcon.visible ? noticeIcon.width + noticeRow.spacing : 0
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(Math.ceil(noticeMetrics.advanceWidth), 270)
                text: Hud.text
                textFormat: Text.PlainText
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pointSize: Theme.smallerFontSize
                maximumLineCount: 1
                elide: Text.ElideRight
            }

            TextMetrics {
                id: noticeMetrics

                font: noticeText.font
                text: noticeText.text
            }
        }

        Item {
            objectName: "hudDictationFace"
            anchors.fill: parent
            visible: root.dictating

            HudButton {
                id: stopButton

                objectName: "hudStopButton"
                x: 6
                anchors.verticalCenter: parent.verticalCenter
                visible: root.recording
                status: true
                label: qsTr("Stop and transcribe")
                enabled: root.dictating && root.session.showControls
                onClicked: {
                    if (Hud.dictation)
                        Hud.dictation.accept();
                }

                Rectangle {
                    id: statusHalo

                    objectName: "hudStatusHalo"
                    anchors.centerIn: parent
                    width: 7
                    height: 7
                    radius: 3.5
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.accent
                    visible: root.captureReady && !stopButton.hovered
                    opacity: 0.35

                    ParallelAnimation {
                        running: root.visible && root.captureReady && !stopButton.hovered
                        loops: Animation.Infinite
                        onRunningChanged: {
                            if (!running) {
                                statusHalo.scale = 1;
                                statusHalo.opacity = 0.35;
                            }
                        }

                        NumberAnimation {
                            target: statusHalo
                            property: "scale"
                            from: 1
                            to: 2.8
                            duration: 1900
                            easing.type: Easing.OutQuad
                        }
                        NumberAnimation {
                            target: statusHalo
                            property: "opacity"
                            from: 0.35
                            to: 0
                            duration: 1900
                            easing.type: Easing.OutQuad
                        }
                    }
                }

                Rectangle {
                    id: statusDot

                    objectName: "hudStatusDot"
                    anchors.centerIn: parent
                    width: 7
                    height: 7
                    radius: stopButton.hovered ? 2 : 3.5
                    color: root.captureReady ? Theme.accent : root.mutedColor
                    opacity: root.captureReady ? 1 : 0.45

                    Behavior on radius { NumberAnimation { duration: 120 } }
                }
            }

            VelmSpinner {
                id: spinner

                objectName: "hudSpinner"
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 13
                height: 13
                color: Theme.accent
                visible: root.working
            }

            AudioWaveform {
                id: waveform

                objectName: "hudWaveform"
                anchors.centerIn: parent
                visible: root.recording
                active: root.visible && root.recording
                ready: root.captureReady
                level: root.captureReady ? root.session.audioLevel : 0
            }

            Text {
                id: workLabel

                objectName: "hudWorkLabel"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, 272)
                visible: root.working
                text: root.dictating && root.session.rewriting ? qsTr("Rewriting") : qsTr("Transcribing")
                textFormat: Text.PlainText
                color: root.mutedColor
                font.family: Theme.fontFamily
                font.pointSize: Theme.smallerFontSize
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                id: messageLabel

                objectName: "hudMessageLabel"
                x: 18
                width: cancelButton.x - 6 - x
                anchors.verticalCenter: parent.verticalCenter
                visible: root.dictationMessage
                text: root.dictating ? root.session.message : ""
                textFormat: Text.PlainText
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pointSize: Theme.smallerFontSize
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            HudButton {
                id: cancelButton

                objectName: "hudCancelButton"
                x: parent.width - 6 - width
                anchors.verticalCenter: parent.verticalCenter
                label: root.dictationMessage ? qsTr("Dismiss") : qsTr("Cancel dictation")
                icon: Img.icon(BuiltinIcon.Xmark).withFillColor(hovered ? Theme.foreground : root.mutedColor)
                onClicked: {
                    if (Hud.dictation)
                        Hud.dictation.cancel();
                }
            }
        }
    }
}
