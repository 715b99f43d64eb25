// The navigation controller's test bench: views and commands that write what happens to them into
// one journal, and a recorder that writes every signal of the controller into the same journal, so
// a test reads the exact order of hooks and signals.
#pragma once

#include "server/commands/builtin_command.h"
#include "server/commands/command_context.h"
#include "server/core/application_context.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"

#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace launchertest {

using Journal = std::vector<std::string>;

// The journal that default-constructed views write to (view commands make their views so).
inline Journal *&sharedJournal() {
  static Journal *journal = nullptr;
  return journal;
}

class TestView : public ViewHostBase {
public:
  explicit TestView(QString name = "view", Journal *journal = sharedJournal())
      : m_name(std::move(name)), m_journal(journal) {}

  QUrl qmlComponentUrl() const override { return QUrl("qrc:/qt/qml/Orvanta/TestView.qml"); }
  QVariantMap qmlProperties() const override { return {{"host", QVariant::fromValue(static_cast<QObject *>(nullptr))}}; }
  QString initialSearchPlaceholderText() const override { return placeholder; }
  bool backButtonVisible() const override { return backButton; }

  void initialize() override {
    note("initialize");
    contextInInitialize = context();
    if (onInitialize)
      onInitialize(*this);
  }
  void deactivate() override { note("deactivate"); }
  void textChanged(const QString &text) override { note("text(" + text.toStdString() + ")"); }
  void argumentValuesChanged(const ArgumentValues &values) override {
    note("arguments(" + std::to_string(values.size()) + ")");
  }
  void actionExecuting(AbstractAction *) override { note("executing"); }

  QString placeholder = "Search...";
  bool backButton = true;
  ApplicationContext *contextInInitialize = nullptr;
  std::function<void(TestView &)> onInitialize;

private:
  void note(const std::string &what) {
    if (m_journal)
      m_journal->push_back(m_name.toStdString() + ": " + what);
  }

  QString m_name;
  Journal *m_journal;
};

// A launch context that writes its life into the journal and runs `onLoad`.
class RecordingContext : public CommandContext {
public:
  RecordingContext(std::shared_ptr<AbstractCmd> command, std::string name, Journal *journal,
                   std::function<void(ApplicationContext *)> onLoad)
      : CommandContext(std::move(command)), m_name(std::move(name)), m_journal(journal), m_onLoad(std::move(onLoad)) {
    m_journal->push_back("create " + m_name);
    connect(this, &QObject::destroyed, [journal, name = m_name] { journal->push_back("delete " + name); });
  }
  void load(const LaunchProps &props) override {
    std::string arguments;
    for (const auto &[key, value] : props.arguments)
      arguments += " " + key.toStdString() + "=" + value.toStdString();
    m_journal->push_back("load " + m_name + arguments);
    if (m_onLoad)
      m_onLoad(context());
  }
  void unload() override { m_journal->push_back("unload " + m_name); }

private:
  std::string m_name;
  Journal *m_journal;
  std::function<void(ApplicationContext *)> m_onLoad;
};

// A command whose launches are numbered contexts ("calc 1", "calc 2"); `onLoad` runs in each load.
class RecordingCommand : public BuiltinCommand {
public:
  RecordingCommand(QString id, Journal *journal, std::function<void(ApplicationContext *)> onLoad = {},
                   CommandMode mode = CommandMode::NoView)
      : m_id(std::move(id)), m_journal(journal), m_onLoad(std::move(onLoad)), m_mode(mode) {
    stampRepository("test", "Test");
  }
  QString id() const override { return m_id; }
  QString name() const override { return "Command " + m_id; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Hammer); }
  CommandMode mode() const override { return m_mode; }
  std::unique_ptr<CommandContext> createContext(const std::shared_ptr<AbstractCmd> &self) const override {
    if (makesNoContext)
      return nullptr;
    return std::make_unique<RecordingContext>(self, m_id.toStdString() + " " + std::to_string(++m_launches), m_journal,
                                              m_onLoad);
  }

  bool makesNoContext = false;

private:
  QString m_id;
  Journal *m_journal;
  std::function<void(ApplicationContext *)> m_onLoad;
  CommandMode m_mode;
  mutable int m_launches = 0;
};

inline std::string flag(bool value) { return value ? "(1)" : "(0)"; }

// Writes every signal of the controller into the journal.
inline void recordSignals(NavigationController &nav, Journal &journal) {
  using N = NavigationController;
  Journal *j = &journal;
  QObject::connect(&nav, &N::currentViewChanged, [j](const N::ViewState &) { j->push_back("currentViewChanged"); });
  QObject::connect(&nav, &N::viewPushed, [j] { j->push_back("viewPushed"); });
  QObject::connect(&nav, &N::viewPoped, [j] { j->push_back("viewPoped"); });
  QObject::connect(&nav, &N::viewReplaced, [j] { j->push_back("viewReplaced"); });
  QObject::connect(&nav, &N::actionPanelVisibilityChanged,
                   [j](bool v) { j->push_back("actionPanelVisibilityChanged" + flag(v)); });
  QObject::connect(&nav, &N::activeActionPanelChanged, [j] { j->push_back("activeActionPanelChanged"); });
  QObject::connect(&nav, &N::windowVisiblityChanged, [j](bool v) { j->push_back("windowVisiblityChanged" + flag(v)); });
  QObject::connect(&nav, &N::searchTextSelected, [j] { j->push_back("searchTextSelected"); });
  QObject::connect(&nav, &N::searchTextTampered,
                   [j](const QString &t) { j->push_back("searchTextTampered(" + t.toStdString() + ")"); });
  QObject::connect(&nav, &N::searchPlaceholderTextChanged,
                   [j](const QString &t) { j->push_back("searchPlaceholderTextChanged(" + t.toStdString() + ")"); });
  QObject::connect(&nav, &N::navigationStatusChanged, [j](const QString &title, const ImageURL &) {
    j->push_back("navigationStatusChanged(" + title.toStdString() + ")");
  });
  QObject::connect(&nav, &N::loadingChanged, [j](bool v) { j->push_back("loadingChanged" + flag(v)); });
  QObject::connect(&nav, &N::showHudRequested, [j](const QString &title, const std::optional<ImageURL> &) {
    j->push_back("showHudRequested(" + title.toStdString() + ")");
  });
  QObject::connect(&nav, &N::completionValuesChanged, [j](const ArgumentValues &values) {
    std::string text;
    for (const auto &[name, value] : values)
      text += (text.empty() ? "" : ",") + name.toStdString() + "=" + value.toStdString();
    j->push_back("completionValuesChanged(" + text + ")");
  });
  QObject::connect(&nav, &N::invalidCompletionFired, [j] { j->push_back("invalidCompletionFired"); });
  QObject::connect(&nav, &N::completionCreated, [j](const CompleterState &state) {
    j->push_back("completionCreated(" + std::to_string(state.args.size()) + ")");
  });
  QObject::connect(&nav, &N::completionDestroyed, [j] { j->push_back("completionDestroyed"); });
  QObject::connect(&nav, &N::completerFocusedRequested, [j] { j->push_back("completerFocusedRequested"); });
  QObject::connect(&nav, &N::headerVisiblityChanged, [j](bool v) { j->push_back("headerVisiblityChanged" + flag(v)); });
  QObject::connect(&nav, &N::searchVisibilityChanged, [j](bool v) { j->push_back("searchVisibilityChanged" + flag(v)); });
  QObject::connect(&nav, &N::searchInteractiveChanged,
                   [j](bool v) { j->push_back("searchInteractiveChanged" + flag(v)); });
  QObject::connect(&nav, &N::searchRedactedChanged, [j](bool v) { j->push_back("searchRedactedChanged" + flag(v)); });
  QObject::connect(&nav, &N::statusBarVisiblityChanged,
                   [j](bool v) { j->push_back("statusBarVisiblityChanged" + flag(v)); });
  QObject::connect(&nav, &N::backButtonVisibilityChanged,
                   [j](bool v) { j->push_back("backButtonVisibilityChanged" + flag(v)); });
  QObject::connect(&nav, &N::windowActivationChanged, [j](bool v) { j->push_back("windowActivationChanged" + flag(v)); });
}

// Spins the event loop until `object` is deleted. Deletions asked for outside any event loop (as a
// test body does) wait for an event loop to start; processEvents alone never carries them out.
template <class T> bool deletedSoon(const QPointer<T> &object) {
  return testsupport::waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return object.isNull();
  });
}

// Lets removed views and contexts go: their timers run, then the deletions they asked for.
inline void settleDeletions() {
  testsupport::settle(std::chrono::milliseconds(20));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An application context around a controller whose signals go into `journal`.
struct NavigationBench {
  NavigationBench() {
    application.navigation = &nav;
    sharedJournal() = &journal;
    recordSignals(nav, journal);
  }
  // Lets the removed views and contexts go while the journal they write to still exists.
  ~NavigationBench() {
    owned.reset();
    settleDeletions();
    sharedJournal() = nullptr;
  }

  // Pushes a view and forgets what that wrote.
  TestView *push(const QString &name) {
    auto *view = new TestView(name, &journal);
    nav.pushView(view);
    journal.clear();
    return view;
  }

  Journal journal;
  ApplicationContext application;
  std::unique_ptr<NavigationController> owned = std::make_unique<NavigationController>(&application);
  NavigationController &nav = *owned;
};

} // namespace launchertest
