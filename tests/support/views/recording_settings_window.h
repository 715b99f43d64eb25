// A settings controller over windows that only note what they are asked, for the tests of the
// controller and of everything that opens the settings: each request becomes one line of a
// journal ("show", "hide", "page about", "subpage ai/providers", "extension core:settings",
// "tool @acme/weather weather_search"), in order, across every window the controller made.
//
// GUI thread only.
#pragma once

#include "server/views/settings_controller.h"

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class RecordingSettingsWindow : public AbstractSettingsWindow {
public:
  explicit RecordingSettingsWindow(std::vector<std::string> *journal) : m_journal(journal) {}

  void show() override { note("show"); }
  void hide() override {
    note("hide");
    if (onHide)
      onHide();
  }
  void openPage(const QString &page) override { note("page " + page.toStdString()); }
  void openSubpage(const QString &page, const QString &subpage) override {
    note("subpage " + page.toStdString() + "/" + subpage.toStdString());
  }
  void selectExtension(const QString &entrypointId) override { note("extension " + entrypointId.toStdString()); }
  void selectTool(const QString &providerId, const QString &toolKey) override {
    note("tool " + providerId.toStdString() + " " + toolKey.toStdString());
  }

  // Runs inside hide(), after the note: what the real window may do while it hides.
  std::function<void()> onHide;

private:
  void note(std::string line) { m_journal->push_back(std::move(line)); }

  std::vector<std::string> *m_journal;
};

class RecordingSettings {
public:
  explicit RecordingSettings(ApplicationContext *context = nullptr) : controller(context) {
    controller.setWindowFactory([this](ApplicationContext *) -> AbstractSettingsWindow * {
      ++made;
      auto *window = new RecordingSettingsWindow(&journal);
      last = window;
      m_windows.emplace_back(window);
      return window;
    });
  }
  // Every window still alive goes now, also one only scheduled for deletion: no event loop may
  // run after the test.
  ~RecordingSettings() {
    for (const QPointer<RecordingSettingsWindow> &window : m_windows)
      delete window.data();
  }
  RecordingSettings(const RecordingSettings &) = delete;
  RecordingSettings &operator=(const RecordingSettings &) = delete;

  // The journal so far, emptied.
  std::vector<std::string> take() { return std::exchange(journal, {}); }

  std::vector<std::string> journal;
  int made = 0;
  QPointer<RecordingSettingsWindow> last;
  SettingsController controller;

private:
  std::vector<QPointer<RecordingSettingsWindow>> m_windows;
};

} // namespace testsupport
