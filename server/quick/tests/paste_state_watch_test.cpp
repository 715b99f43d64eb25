// The paste-state watch over real Qt Quick text inputs: a burst of clipboard changes asks no input
// of a hidden window, and those of a visible one once per pass; canPaste is right once a window
// shows. The inputs are made after the watch, as the windows' content is at start-up; one sits in
// a closed pop-up, out of the window's scene.
#include "server/quick/paste_state_watch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

class PasteStateWatchTest : public testing::Test {
protected:
  void SetUp() override {
    QGuiApplication::clipboard()->clear();
    watch = std::make_unique<PasteStateWatch>();
    window = std::make_unique<QQuickWindow>();
    window->resize(200, 100);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Templates as T\nItem { TextInput { objectName: \"input\" }\n"
                      "Item { TextEdit { objectName: \"edit\" } }\n"
                      "T.Popup { contentItem: TextInput { objectName: \"inPopup\" } } }",
                      QUrl());
    content.reset(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(content) << component.errorString().toStdString();
    content->setParentItem(window->contentItem());
    input = content->findChild<QQuickItem *>("input");
    edit = content->findChild<QQuickItem *>("edit");
    inPopup = content->findChild<QQuickItem *>("inPopup");
    ASSERT_TRUE(input && edit && inPopup);
    ASSERT_EQ(inPopup->window(), nullptr) << "a closed pop-up holds its content out of the scene";
  }
  void TearDown() override {
    content.reset();
    window.reset();
    QGuiApplication::clipboard()->clear();
  }

  // `count` changes within one pass of the event loop, every other one holding text, the last
  // one as `lastHasText` says.
  static void copyBurst(int count, bool lastHasText) {
    for (int i = count; i >= 1; --i) {
      if ((i % 2 == 1) == lastHasText)
        QGuiApplication::clipboard()->setText(QStringLiteral("copy %1").arg(i));
      else
        QGuiApplication::clipboard()->setMimeData(new QMimeData);
    }
  }

  QQmlEngine engine;
  std::unique_ptr<PasteStateWatch> watch;
  std::unique_ptr<QQuickWindow> window;
  std::unique_ptr<QQuickItem> content;
  QQuickItem *input = nullptr;
  QQuickItem *edit = nullptr;
  QQuickItem *inPopup = nullptr;
};

// Whether `input` still asks the clipboard at each change itself.
bool followsTheClipboard(QQuickItem *input) {
  // Taking the connection back tells whether there was one; the tests end with it gone anyway.
  return QObject::disconnect(QGuiApplication::clipboard(), SIGNAL(dataChanged()), input, SLOT(q_canPasteChanged()));
}

TEST_F(PasteStateWatchTest, AHiddenWindowsInputsAreNotAskedAndCatchUpWhenShown) {
  QSignalSpy inputChanges(input, SIGNAL(canPasteChanged()));
  QSignalSpy editChanges(edit, SIGNAL(canPasteChanged()));
  QSignalSpy popupChanges(inPopup, SIGNAL(canPasteChanged()));
  copyBurst(50, false);
  QCoreApplication::processEvents();
  copyBurst(51, true);
  QCoreApplication::processEvents();
  EXPECT_EQ(inputChanges.count(), 0);
  EXPECT_EQ(editChanges.count(), 0);
  EXPECT_EQ(popupChanges.count(), 0);
  EXPECT_EQ(watch->detachedInputs(), 3);
  EXPECT_EQ(watch->refreshes(), 0u);

  window->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(input->property("canPaste").toBool());
  EXPECT_TRUE(edit->property("canPaste").toBool());
  EXPECT_TRUE(inPopup->property("canPaste").toBool());
  EXPECT_EQ(watch->refreshes(), 1u);

  // Shown again with nothing new: not asked again.
  window->hide();
  window->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(watch->refreshes(), 1u);
}

TEST_F(PasteStateWatchTest, AVisibleWindowsInputsAreAskedOncePerPass) {
  window->show();
  QCoreApplication::processEvents();
  QSignalSpy inputChanges(input, SIGNAL(canPasteChanged()));
  copyBurst(40, false);
  EXPECT_EQ(inputChanges.count(), 0) << "not within the pass";
  QCoreApplication::processEvents();
  EXPECT_EQ(watch->refreshes(), 1u);
  EXPECT_FALSE(input->property("canPaste").toBool());
  EXPECT_FALSE(edit->property("canPaste").toBool());
  EXPECT_LE(inputChanges.count(), 1);

  copyBurst(41, true);
  QCoreApplication::processEvents();
  EXPECT_EQ(watch->refreshes(), 2u);
  EXPECT_TRUE(input->property("canPaste").toBool());
  EXPECT_TRUE(edit->property("canPaste").toBool());
  EXPECT_TRUE(inPopup->property("canPaste").toBool());

  // An input made since the last change is taken at the next one, before it is asked.
  QQmlComponent component(&engine);
  component.setData("import QtQuick\nTextInput {}", QUrl());
  std::unique_ptr<QQuickItem> late(qobject_cast<QQuickItem *>(component.create()));
  ASSERT_TRUE(late);
  late->setParentItem(content.get());
  window->hide();
  QSignalSpy lateChanges(late.get(), SIGNAL(canPasteChanged()));
  copyBurst(10, false);
  QCoreApplication::processEvents();
  EXPECT_EQ(lateChanges.count(), 0);
  EXPECT_EQ(watch->detachedInputs(), 4);

  // One made while a pass of changes runs is taken at the pass's next change.
  copyBurst(10, true);
  component.setData("import QtQuick\nTextEdit {}", QUrl());
  std::unique_ptr<QQuickItem> during(qobject_cast<QQuickItem *>(component.create()));
  ASSERT_TRUE(during);
  during->setParentItem(content.get());
  QSignalSpy duringChanges(during.get(), SIGNAL(canPasteChanged()));
  copyBurst(10, false);
  EXPECT_EQ(duringChanges.count(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(watch->detachedInputs(), 5);
  for (QQuickItem *item : {input, edit, inPopup, late.get(), during.get()})
    EXPECT_FALSE(followsTheClipboard(item)) << item->metaObject()->className();
}

} // namespace
