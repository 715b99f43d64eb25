// The launcher's keyboard as a new user meets it, end to end: the built server on an X display of
// the test's own, real key presses through xdotool, outcomes read through IPC, the profile's files
// and the simulated desktop. Moving with the navigation keys never removes anything, the search
// field hears the keyboard again once the action panel closes, a full-output script's view is
// left with Escape and offers its actions, a script that floods its output view leaves the server
// answering, a huge dictation is searched while the server answers, a script's dropdown
// argument is picked and run from the keyboard, a command's name typed whole runs it, a
// full-output script still running ends with the server, with all it started, saved links are
// found as "quicklink", Windows Settings rows show an icon, the root list opens at its first
// row, Tab reaches a command's arguments also where a default AI model is set, a megabyte
// pasted into a snippet's content is refused while the server answers, keys past a field's line
// bound are refused and Backspace takes them back, a clipboard entry
// goes only once its removal is confirmed, an extension's long list and grid are paged
// through with Page Down, Page Up, Home and End, an extension's sign-in overlay has the keyboard
// and Escape gives it up, a held Backspace stays in its view, a picker's Backspace keeps it, Left
// in a filtered submenu stays there, a form's fields are stepped through both ways, a closed
// argument dropdown keeps the command, a detail pages from the start, Shift and the arrows select
// a clicked detail's text and Ctrl+Up recalls the last search, Home and End scroll a detail and move
// its clicked caret, Ctrl+Z and Ctrl+V run no action there, a form's file picker keeps Backspace
// and Return, Tab beside a search bar's dropdown leaves typing and Down working, the sign-in's
// Continue shows what it waits for, a link's arguments reach a script's fields by the names the
// fields show, the action panel shows each action's own key, and keys typed at once as a view or
// a window opens reach it, whatever way it arrives (a command's view however its extension first
// renders, a push by an action, a link, Quick AI, the chat and Settings windows, a picker).
#include "tests/support/bounded_call.h"
#include "tests/support/local_http_server.h"
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"
#include "tests/support/xdotool.h"
#include "tests/support/xvfb_server.h"

#include "server/app/tests/endpoint_calls.h"

#include "clients/ipc/ipc_client.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <format>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using testsupport::ServerProcess;
using testsupport::TempProfile;
using testsupport::XdoTool;
using testsupport::XvfbServer;

using testsupport::writeFile;
using testsupport::readFile;

namespace {

const QString kTitle = QStringLiteral("Orvanta Launcher");

// The user file's JSON object, past the comment lines it may start with.
QJsonObject readSettings(const QString &path) {
  const QByteArray text = readFile(path);
  const qsizetype start = text.indexOf('{');
  return start < 0 ? QJsonObject() : QJsonDocument::fromJson(text.mid(start)).object();
}

QString artefactPath(const QString &name) {
  const QString folder = QStringLiteral(ORVANTA_ARTEFACTS_DIR "/e2e");
  QDir().mkpath(folder);
  return folder + "/" + name;
}


std::optional<std::string> navigationTitle() {
  const auto state = describedState();
  return state ? state->navigationTitle : std::nullopt;
}

// Programs in the simulated Start Menu, two from the start; the desktop file records what was
// launched.
struct Apps {
  QString root;
  QString desktopFile;
  QString zephyrLink;
  QJsonObject links;

  explicit Apps(const QString &folder) : root(folder), desktopFile(folder + "/desktop.json") {
    for (const QString &name : {QStringLiteral("Zephyr Notes"), QStringLiteral("Quartz Paint")})
      add(name);
    zephyrLink = link(QStringLiteral("Zephyr Notes"));
  }

  // Before the server starts.
  void add(const QString &name) {
    const QString program = root + "/Program Files/" + name + "/" + QString(name).remove(' ') + ".exe";
    writeFile(link(name), "L");
    writeFile(program, "MZ");
    links[link(name)] = QJsonObject{{"path", program}};
    writeFile(desktopFile, QJsonDocument(QJsonObject{{"knownFolders", QJsonObject{{"CommonPrograms", programs()}}},
                                                     {"shellLinks", links}})
                               .toJson());
  }
  QString programs() const { return root + "/Start Menu/Programs"; }
  QString link(const QString &name) const { return programs() + "/" + name + ".lnk"; }

  QStringList launched() const {
    QStringList files;
    const QJsonObject desktop = QJsonDocument::fromJson(readFile(desktopFile)).object();
    for (const QJsonValue &execution : desktop.value("shellExecutions").toArray())
      files.append(execution.toObject().value("file").toString());
    return files;
  }
};

class LauncherKeys : public testing::Test {
public:
  void SetUp() override {
    ASSERT_TRUE(xvfb.started()) << xvfb.error().toStdString();
    environment = xvfb.environment(testsupport::keyringEnvironment(profile));
    environment.insert(QStringLiteral("ORVANTA_SIMULATED_DESKTOP"), apps.desktopFile);
    writeFile(settings, "{}");
  }

  void TearDown() override {
    for (auto &helper : helpers) {
      helper->kill();
      helper->waitForFinished();
    }
    // A view that never took the keyboard left what was typed waiting for seconds.
    if (server)
      EXPECT_FALSE(server->log().contains("did not take the keyboard in time")) << log();
  }

  // A server with the window open on the test's settings file, once its window has the keyboard.
  void startShown() {
    server.emplace(profile, QStringList{QStringLiteral(R"({"open":true,"config":"%1"})").arg(settings)}, environment);
    QStringList windows;
    testsupport::waitUntil([&] { return (windows = xdo.visibleWindows(kTitle)).size() == 1; },
                           std::chrono::seconds(60));
    ASSERT_EQ(windows.size(), 1) << log();
    ASSERT_TRUE(testsupport::waitUntil([&] { return xdo.focusedWindow() == windows.front(); },
                                       std::chrono::seconds(30)));
    ASSERT_TRUE(testsupport::waitUntil([] { return describedState() && describedState()->open; }, std::chrono::seconds(30)))
        << log();
    if (const auto state = describedState())
      rootPlaceholder = state->searchPlaceholder.value_or("");
  }

  // The root view is shown again. Its title is the clock, which ticks, so the search field's
  // placeholder tells the root from the views it opens.
  bool atRoot() const {
    const auto state = describedState();
    return state && state->searchPlaceholder.value_or("") == rootPlaceholder &&
           !state->navigationTitle.value_or("").starts_with("Done in");
  }

  void keys(const QStringList &chords) { ASSERT_TRUE(xdo.key(chords)) << xdo.lastError().toStdString(); }
  void type(const QString &text) { ASSERT_TRUE(xdo.type(text)) << xdo.lastError().toStdString(); }

  bool waitForSearchText(const std::string &text) {
    return testsupport::waitUntil([&] { return describedSearchText() == text; }, std::chrono::seconds(30));
  }

  bool waitForHidden() {
    return testsupport::waitUntil(
        [&] { return xdo.visibleWindows(kTitle).isEmpty() && describedState() && !describedState()->open; },
        std::chrono::seconds(30));
  }

  void saveScreen(const QString &name) { xvfb.screen().save(artefactPath(name)); }

  // The screen's light pixels: on the dark theme, text.
  int lightPixels() {
    const QImage screen = xvfb.screen().convertToFormat(QImage::Format_Grayscale8);
    int light = 0;
    for (int y = 0; y < screen.height(); ++y) {
      const uchar *line = screen.constScanLine(y);
      for (int x = 0; x < screen.width(); ++x)
        light += line[x] > 150 ? 1 : 0;
    }
    return light;
  }

  // Waits until the screen has held still for a fifth of a second, so the keys before have been
  // handled (the filters wait out their debounce first) before the next ones are pressed.
  void settle() { xvfb.waitUntilStill(); }

  std::string log() const { return server ? server->log().toStdString() : std::string(); }
  // The entries of the profile's clipboard history; -1 while it cannot be read.
  int clipboardEntries() const {
    const QString database = profile.localAppData() + "/orvanta/data/clipboard.db";
    sqlite3 *db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt *statement = nullptr;
      if (sqlite3_prepare_v2(db, "select count(*) from selection", -1, &statement, nullptr) == SQLITE_OK &&
          sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int(statement, 0);
      sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
  }
  // Two texts copied in another program, one after the other, then the clipboard history opened.
  // A text the history holds already moves up and adds no entry: rows of one server copy texts of
  // their own.
  void copyTwiceAndOpenTheHistory(const QStringList &texts = {QStringLiteral("first copied"),
                                                              QStringLiteral("second copied")}) {
    for (const QString &text : texts) {
      const int before = std::max(clipboardEntries(), 0);
      auto helper = std::make_unique<QProcess>();
      helper->setProcessEnvironment(xvfb.environment(QProcessEnvironment::systemEnvironment()));
      helper->start(testsupport::programPath(QStringLiteral("orvanta-test-set-clipboard")), {text, "60"});
      ASSERT_TRUE(helper->waitForReadyRead(10000)) << helper->readAllStandardError().toStdString();
      helpers.push_back(std::move(helper));
      ASSERT_TRUE(testsupport::waitUntil([&] { return clipboardEntries() == before + 1; }, std::chrono::seconds(30)))
          << log();
    }
    const auto run = testsupport::runProgram(
        QStringLiteral("orvanta"), {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/clipboard/history")},
        testsupport::keyringEnvironment(profile));
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return navigationTitle() && !atRoot(); }, std::chrono::seconds(30)))
        << log();
  }

  XvfbServer xvfb;
  XdoTool xdo{xvfb.display()};
  TempProfile profile;
  Apps apps{profile.root() + "/desktop"};
  QString settings = profile.root() + "/settings.json";
  QProcessEnvironment environment;
  std::optional<ServerProcess> server;
  std::vector<std::unique_ptr<QProcess>> helpers;
  std::string rootPlaceholder;
  qint64 longestPing = 0;
};

// --- the keys as a table ---
//
// Each row is one case a person meets: where it starts (the root or a view of a test extension,
// the scripts' and the applications' commands), what is pressed, typed or clicked, and what the
// press reached: an action the extension heard of, a move of its list, the search field, a
// script's run, an application launched, a form saved or kept. The rows share one server, and each
// starts from an empty root: the window is closed, which takes it back to the root, and opened.
// A new key or a new view is a new row.

// The extension of the rows: every action, selection and submit is written to `heard`, one line
// each, as "<command> <what>". Its manifest says "type": "module", as one copied from an
// extension's sources does, though its commands are CommonJS bundles like every built one's.
void writeKeysExtension(const QString &bundle, const QString &heard) {
  writeFile(bundle + "/package.json", R"({"name":"keys","title":"Keys","author":"acme","type":"module","commands":[
      {"name":"detail","title":"Quiz Card","mode":"view"},
      {"name":"list","title":"Thirty Rows","mode":"view"},
      {"name":"tags","title":"Tag Picker","mode":"view"},
      {"name":"quiz","title":"Play Quiz","mode":"view"},
      {"name":"single","title":"One Field","mode":"view"},
      {"name":"double","title":"Two Fields","mode":"view"},
      {"name":"rows","title":"Many Rows","mode":"view"},
      {"name":"cells","title":"Many Cells","mode":"view"},
      {"name":"wide","title":"Wide Fields","mode":"view"},
      {"name":"pick","title":"Pick File","mode":"view"},
      {"name":"gallery","title":"Sticker Book","mode":"view"},
      {"name":"pills","title":"Tag Rows","mode":"view"},
      {"name":"draft","title":"Draft Note","mode":"view"},
      {"name":"clock","title":"Ticking Form","mode":"view"},
      {"name":"signin","title":"Acme Sign In","mode":"view"},
      {"name":"menu","title":"Menu Rows","mode":"view"},
      {"name":"account","title":"Account Form","mode":"view"},
      {"name":"notes","title":"Long Notes","mode":"view"},
      {"name":"late","title":"Late Form","mode":"view"},
      {"name":"attach","title":"Attach Note","mode":"view"},
      {"name":"orchard","title":"Orchard Shelf","mode":"view"},
      {"name":"deck","title":"Flash Deck","mode":"view"},
      {"name":"ledger","title":"Undo Ledger","mode":"view"},
      {"name":"blankform","title":"Blank First Form","mode":"view"},
      {"name":"blanklist","title":"Blank First List","mode":"view"},
      {"name":"loadingform","title":"Loading First Form","mode":"view"},
      {"name":"shift","title":"Shifting View","mode":"view"},
      {"name":"pushes","title":"Pushing Rows","mode":"view"}]})");
  const QByteArray prelude = "'use strict';\n"
                             "const React = require('react');\n"
                             "const fs = require('fs');\n"
                             "const { Detail, List, Grid, Form, ActionPanel, Action, OAuth } = require('@raycast/api');\n"
                             "const h = React.createElement;\n"
                             "const tell = (line) => fs.appendFileSync('" + heard.toUtf8() + "', line + '\\n');\n"
                             "const on = (line) => () => tell(line);\n"
                             "const focused = (line) => () => fs.appendFileSync('" + heard.toUtf8() + ".focus', line + '\\n');\n"
                             "const bare = (key) => ({ modifiers: [], key });\n";
  // A quiz card of enough text to click into, with actions on keys that type nothing.
  writeFile(bundle + "/detail.js",
            prelude + "const text = Array.from({ length: 40 }, (_, i) => 'Line ' + (i + 1) + ' of the card.').join('\\n\\n');\n"
                      "exports.default = () => h(Detail, { markdown: text, actions: h(ActionPanel, null,\n"
                      "  h(Action, { title: 'Answer', onAction: on('detail answer') }),\n"
                      "  h(Action, { title: 'Reveal', shortcut: bare('f2'), onAction: on('detail reveal') }),\n"
                      "  h(Action, { title: 'Next Card', shortcut: bare('arrowRight'), onAction: on('detail next') }),\n"
                      "  h(Action, { title: 'Previous Card', shortcut: bare('arrowLeft'), onAction: on('detail back') }),\n"
                      "  h(Action, { title: 'Skip Ahead', shortcut: bare('pageDown'), onAction: on('detail page') }),\n"
                      "  h(Action, { title: 'Remove Card', shortcut: { modifiers: ['cmd', 'shift'], key: 'x' },\n"
                      "    onAction: on('detail remove') }),\n"
                      "  h(Action, { title: 'Undo Card', shortcut: { modifiers: ['cmd'], key: 'z' }, onAction: on('detail undo') }),\n"
                      "  h(Action, { title: 'Paste Card', shortcut: { modifiers: ['cmd'], key: 'v' }, onAction: on('detail paste') })) });\n");
  writeFile(bundle + "/list.js",
            prelude + "const ids = Array.from({ length: 30 }, (_, i) => 'r' + (i + 1));\n"
                      "exports.default = () => h(List, null, ids.map((id) => h(List.Item, { key: id, id, title: 'Row ' + id,\n"
                      "  actions: h(ActionPanel, null,\n"
                      "    h(Action, { title: 'Open', onAction: on('list open ' + id) }),\n"
                      "    h(Action, { title: 'Reveal', shortcut: bare('f2'), onAction: on('list reveal ' + id) })) })));\n");
  // A tag picker that toggles tags with Ctrl+1 and Ctrl+2, where quick access picks rows.
  writeFile(bundle + "/tags.js",
            prelude + "exports.default = () => h(List, null, ['t1', 't2', 't3'].map((id) => h(List.Item, { key: id, id,\n"
                      "  title: 'Tag ' + id, actions: h(ActionPanel, null,\n"
                      "    h(Action, { title: 'Continue', onAction: on('tags continue ' + id) }),\n"
                      "    h(Action, { title: 'Toggle Red', shortcut: { modifiers: ['cmd'], key: '1' }, onAction: on('tags red ' + id) }),\n"
                      "    h(Action, { title: 'Toggle Green', shortcut: { modifiers: ['cmd'], key: '2' },\n"
                      "      onAction: on('tags green ' + id) })) })));\n");
  writeFile(bundle + "/quiz.js",
            prelude + "exports.default = () => h(List, { navigationTitle: 'Question 1 of 3' },\n"
                      "  h(List.Item, { id: 'q1', title: 'Question 1', actions: h(ActionPanel, null,\n"
                      "    h(Action, { title: 'Answer', onAction: on('quiz answer') }),\n"
                      "    h(Action, { title: 'Next Question', shortcut: bare('arrowRight'), onAction: on('quiz next') }),\n"
                      "    h(Action, { title: 'Previous Question', shortcut: bare('arrowLeft'), onAction: on('quiz previous') }),\n"
                      "    h(Action, { title: 'Skip', shortcut: bare('n'), onAction: on('quiz skip') })) }));\n");
  const QByteArray submit = "h(ActionPanel, null, h(Action.SubmitForm, { title: 'Save',\n"
                            "  onSubmit: (values) => tell(NAME + ' ' + JSON.stringify(values)) }))";
  writeFile(bundle + "/single.js",
            prelude + "const NAME = 'single';\n"
                      "exports.default = () => h(Form, { actions: " + submit + " },\n"
                      "  h(Form.TextField, { id: 'name', title: 'Name', onFocus: focused('single name') }));\n");
  writeFile(bundle + "/double.js",
            prelude + "const NAME = 'double';\n"
                      "exports.default = () => h(Form, { actions: " + submit + " },\n"
                      "  h(Form.TextField, { id: 'name', title: 'Name', onFocus: focused('double name') }),\n"
                      "  h(Form.TextField, { id: 'city', title: 'City' }));\n");
  // A text field and a text area whose values are one line of 8,191 characters: the submit tells
  // how long each came.
  writeFile(bundle + "/wide.js",
            prelude + "exports.default = () => h(Form, { actions: h(ActionPanel, null, h(Action.SubmitForm, {\n"
                      "  title: 'Save', onSubmit: (v) => tell('wide ' + v.line.length + ' ' + v.area.length) })) },\n"
                      "  h(Form.TextField, { id: 'line', title: 'Line', defaultValue: 'l'.repeat(8191),\n"
                      "    onFocus: focused('wide line') }),\n"
                      "  h(Form.TextArea, { id: 'area', title: 'Area', defaultValue: 'a'.repeat(8191) }));\n");
  writeFile(bundle + "/rows.js",
            prelude + "const ids = Array.from({ length: 500 }, (_, i) => i + 1);\n"
                      "exports.default = () => h(List, { onSelectionChange: (id) => tell('rows ' + id) },\n"
                      "  ids.map((i) => h(List.Item, { key: i, id: 'r' + i, title: 'Row ' + i })));\n");
  writeFile(bundle + "/pick.js",
            prelude + "exports.default = () => h(Form, null, h(Form.FilePicker, { id: 'file', title: 'File',\n"
                      "  allowMultipleSelection: false, onChange: (paths) => tell('pick ' + JSON.stringify(paths)) }));\n");
  // A form of a text field and a file picker: the picker's keys are its own.
  writeFile(bundle + "/attach.js",
            prelude + "exports.default = () => h(Form, { actions: h(ActionPanel, null, h(Action.SubmitForm, {\n"
                      "  title: 'Save', onSubmit: (v) => tell('attach ' + JSON.stringify(v)) })) },\n"
                      "  h(Form.TextField, { id: 'name', title: 'Name', onFocus: focused('attach name') }),\n"
                      "  h(Form.FilePicker, { id: 'file', title: 'File', allowMultipleSelection: false }));\n");
  // A list with a dropdown in the search bar; each selection is heard.
  writeFile(bundle + "/orchard.js",
            prelude + "exports.default = () => h(List, { onSelectionChange: (id) => tell('orchard ' + id),\n"
                      "  searchBarAccessory: h(List.Dropdown, { tooltip: 'Kind', onChange: () => {} },\n"
                      "    h(List.Dropdown.Item, { title: 'All', value: 'all' }),\n"
                      "    h(List.Dropdown.Item, { title: 'Ripe', value: 'ripe' })) },\n"
                      "  ['apple', 'pear', 'plum'].map((id) => h(List.Item, { key: id, id, title: 'Tree ' + id })));\n");
  // Pictures in the assets folder, at its top and in subfolders, one with a size hint, and one
  // named past the folder; each of its own colour (writeStickers).
  writeFile(bundle + "/gallery.js",
            prelude + "exports.default = () => h(Detail, { markdown: ['![Blue seal](seals/blue.png?raycast-width=122'\n"
                      "  + '&raycast-height=164)', '![Red tag](tags/red.png)', '![Green](green.png)',\n"
                      "  '![Secret](../secret.png)'].join('\\n\\n') });\n");
  writeFile(bundle + "/pills.js",
            prelude + "exports.default = () => h(List, null,\n"
                      "  h(List.Item, { id: 'a', title: 'Alpha Row' }),\n"
                      "  h(List.Item, { id: 'b', title: 'Empty Tag Row', accessories: [{ tag: '' }] }),\n"
                      "  h(List.Item, { id: 'c', title: 'Empty Text Row', accessories: [{ text: '' }] }));\n");
  // A controlled text field that the person edits.
  writeFile(bundle + "/draft.js",
            prelude + "const NAME = 'draft';\n"
                      "exports.default = () => { const [v, setV] = React.useState('Ada');\n"
                      "  return h(Form, { actions: " + submit + " }, h(Form.TextField, { id: 'name', title: 'Name',\n"
                      "    value: v, onChange: (x) => { tell('draft change ' + x); setV(x); } })); };\n");
  // A controlled text field whose value the extension sets, three times, from a timer.
  writeFile(bundle + "/clock.js",
            prelude + "exports.default = () => { const [v, setV] = React.useState('tick 0');\n"
                      "  React.useEffect(() => { let n = 0;\n"
                      "    const timer = setInterval(() => { n += 1; if (n <= 3) setV('tick ' + n); }, 150);\n"
                      "    return () => clearInterval(timer); }, []);\n"
                      "  return h(Form, null, h(Form.TextField, { id: 'clock', title: 'Clock', value: v,\n"
                      "    onChange: (x) => { tell('clock change ' + x); setV(x); } })); };\n");
  // A list whose first action signs in with a provider: the launcher covers it with the sign-in
  // overlay until the sign-in is given up.
  writeFile(bundle + "/signin.js",
            prelude + "const signIn = () => { const client = new OAuth.PKCEClient({ redirectMethod: OAuth.RedirectMethod.Web,\n"
                      "    providerName: 'Acme', description: 'Connect your Acme account.' });\n"
                      "  client.authorizationRequest({ endpoint: 'https://auth.example/authorize', clientId: 'c',\n"
                      "    scope: 'read' }).then((r) => client.authorize(r)).then(() => tell('signin done'), () => {}); };\n"
                      "exports.default = () => h(List, null, h(List.Item, { id: 's', title: 'Signed Row',\n"
                      "  actions: h(ActionPanel, null, h(Action, { title: 'Sign In', onAction: signIn })) }));\n");
  // A deck whose first actions are on the arrows, and one on Ctrl+H, which the launcher keeps as a
  // move of its navigation keys.
  writeFile(bundle + "/deck.js",
            prelude + "exports.default = () => h(List, null, h(List.Item, { id: 'c', title: 'Card One',\n"
                      "  actions: h(ActionPanel, null,\n"
                      "    h(Action, { title: 'Next Card', shortcut: bare('arrowRight'), onAction: on('deck next') }),\n"
                      "    h(Action, { title: 'Previous Card', shortcut: bare('arrowLeft'), onAction: on('deck previous') }),\n"
                      "    h(Action, { title: 'Hide Hints', shortcut: { modifiers: ['cmd'], key: 'h' }, onAction: on('deck hide') }),\n"
                      "    h(Action, { title: 'Flip', onAction: on('deck flip') })) }));\n");
  // A ledger whose actions declare Ctrl+Z and Ctrl+A, which every field keeps for undo and select
  // all, beside one on Right.
  writeFile(bundle + "/ledger.js",
            prelude + "exports.default = () => h(List, null, h(List.Item, { id: 'e', title: 'Entry One',\n"
                      "  actions: h(ActionPanel, null,\n"
                      "    h(Action, { title: 'Open Entry', onAction: on('ledger open') }),\n"
                      "    h(Action, { title: 'Undo Entry', shortcut: { modifiers: ['cmd'], key: 'z' }, onAction: on('ledger undo') }),\n"
                      "    h(Action, { title: 'Select Entries', shortcut: { modifiers: ['cmd'], key: 'a' },\n"
                      "      onAction: on('ledger select') }),\n"
                      "    h(Action, { title: 'Next Entry', shortcut: bare('arrowRight'), onAction: on('ledger next') })) }));\n");
  // A detail of long text (120 paragraphs, 13 to a screen) and no action on the page keys.
  writeFile(bundle + "/notes.js",
            prelude + "const text = Array.from({ length: 120 }, (_, i) => 'Note ' + (i + 1) + '.').join('\\n\\n');\n"
                      "exports.default = () => h(Detail, { markdown: text });\n");
  // A row whose panel holds a submenu of two actions.
  writeFile(bundle + "/menu.js",
            prelude + "exports.default = () => h(List, null, h(List.Item, { id: 'm', title: 'Menu Row',\n"
                      "  actions: h(ActionPanel, null, h(Action, { title: 'Open', onAction: on('menu open') }),\n"
                      "    h(ActionPanel.Submenu, { title: 'Pick Sub' },\n"
                      "      h(Action, { title: 'Sub One', onAction: on('menu one') }),\n"
                      "      h(Action, { title: 'Sub Two', onAction: on('menu two') }))) }));\n");
  // A form of a text field, a password field and a checkbox, with actions on Ctrl+Z and Ctrl+C that
  // must never run from its fields.
  writeFile(bundle + "/account.js",
            prelude + "exports.default = () => h(Form, { actions: h(ActionPanel, null,\n"
                      "    h(Action.SubmitForm, { title: 'Save', onSubmit: (v) => tell('account ' + JSON.stringify(v)) }),\n"
                      "    h(Action, { title: 'Undo All', shortcut: { modifiers: ['cmd'], key: 'z' }, onAction: on('account undo') }),\n"
                      "    h(Action, { title: 'Copy All', shortcut: { modifiers: ['cmd'], key: 'c' }, onAction: on('account copy') })) },\n"
                      "  h(Form.TextField, { id: 'user', title: 'User', onFocus: focused('account user') }),\n"
                      "  h(Form.PasswordField, { id: 'secret', title: 'Secret' }),\n"
                      "  h(Form.Checkbox, { id: 'agree', label: 'Agree', defaultValue: false }));\n");
  // A form whose first render comes a second late: its bundle takes that long to load.
  writeFile(bundle + "/late.js",
            prelude + "Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 1000);\n"
                      "const NAME = 'late';\n"
                      "exports.default = () => h(Form, { actions: " + submit + " },\n"
                      "  h(Form.TextField, { id: 'name', title: 'Name' }));\n");
  // Views whose first render gives the keys no home: nothing (null) for a second, then a form or
  // a list; a form loading with no field for a second, then its field; a list that becomes a
  // form a second later; a list whose row pushes a form.
  const QByteArray later = "const useLater = () => { const [ready, setReady] = React.useState(false);\n"
                           "  React.useEffect(() => { const t = setTimeout(() => setReady(true), 1000);\n"
                           "    return () => clearTimeout(t); }, []); return ready; };\n";
  writeFile(bundle + "/blankform.js",
            prelude + later + "const NAME = 'blankform';\n"
                      "exports.default = () => useLater() ? h(Form, { actions: " + submit + " },\n"
                      "  h(Form.TextField, { id: 'name', title: 'Name' })) : null;\n");
  writeFile(bundle + "/blanklist.js",
            prelude + later + "exports.default = () => useLater() ? h(List, null, ['mango', 'melon', 'lime'].map((id) =>\n"
                      "  h(List.Item, { key: id, id, title: 'Fruit ' + id,\n"
                      "    actions: h(ActionPanel, null, h(Action, { title: 'Open', onAction: on('blanklist open ' + id) })) }))) : null;\n");
  writeFile(bundle + "/loadingform.js",
            prelude + later + "const NAME = 'loadingform';\n"
                      "exports.default = () => useLater() ? h(Form, { actions: " + submit + " },\n"
                      "  h(Form.TextField, { id: 'name', title: 'Name', onFocus: focused('loadingform name') }))\n"
                      "  : h(Form, { isLoading: true });\n");
  writeFile(bundle + "/shift.js",
            prelude + later + "const NAME = 'shift';\n"
                      "exports.default = () => useLater() ? h(Form, { navigationTitle: 'Shifted Form', actions: " + submit + " },\n"
                      "  h(Form.TextField, { id: 'name', title: 'Name', onFocus: focused('shift name') }))\n"
                      "  : h(List, { onSearchTextChange: (text) => tell('shift search ' + text) },\n"
                      "      h(List.Item, { id: 'a', title: 'Waiting Row' }));\n");
  writeFile(bundle + "/pushes.js",
            prelude + "const NAME = 'pushed';\n"
                      "const Pushed = () => h(Form, { actions: " + submit + " },\n"
                      "  h(Form.TextField, { id: 'name', title: 'Name' }), h(Form.TextField, { id: 'city', title: 'City' }));\n"
                      "exports.default = () => h(List, null, h(List.Item, { id: 'p', title: 'Push Row',\n"
                      "  actions: h(ActionPanel, null, h(Action.Push, { title: 'Open Form', target: h(Pushed) })) }));\n");
  writeFile(bundle + "/cells.js",
            prelude + "const ids = Array.from({ length: 200 }, (_, i) => i + 1);\n"
                      "exports.default = () => h(Grid, { columns: 5, onSelectionChange: (id) => tell('cells ' + id) },\n"
                      "  ids.map((i) => h(Grid.Item, { key: i, id: 'c' + i, title: 'Cell ' + i,\n"
                      "    content: { color: '#3050d0' } })));\n");
}

// The scripts of the rows: each run writes what it received to its file in `runs`.
void writeKeysScripts(const QString &scripts, const QString &runs) {
  const QByteArray to = runs.toUtf8();
  const QByteArray dropdown = R"(# @orvanta.argument1 {"type":"dropdown","placeholder":"Target","data":[)"
                              R"({"title":"Production","value":"prod"},{"title":"Staging","value":"stage"},)"
                              R"({"title":"Local","value":"local"}]})";
  writeFile(scripts + "/report.sh",
            "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Nightly Report\n# @orvanta.mode fullOutput\n"
            "echo run >> '" + to + "/report'\necho 'collected 3 rows'\necho 'upload refused' >&2\nexit 3\n");
  for (const char *name : {"Deploy Site", "Deploy To", "Deploy Now"})
    writeFile(scripts + "/" + QString::fromLatin1(name).remove(' ').toLower() + ".sh",
              "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title " + QByteArray(name) +
                  "\n# @orvanta.mode silent\n" + dropdown + "\nprintf '%s' \"$1\" >> '" + to + "/" +
                  QByteArray(name).replace(' ', "").toLower() + "'\n");
  writeFile(scripts + "/greet.sh",
            "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Greet Everyone\n# @orvanta.mode silent\n"
            "printf 'hi' >> '" + to + "/greet'\n");
  writeFile(scripts + "/note.sh",
            "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Note Down\n# @orvanta.mode silent\n"
            R"(# @orvanta.argument1 {"type":"text","placeholder":"Text"})"
            "\nprintf '%s' \"$1\" >> '" + to + "/note'\n");
  // Each run adds a line: the links of the rows run it with a value each.
  writeFile(scripts + "/person.sh",
            "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Greet Person\n# @orvanta.mode silent\n"
            R"(# @orvanta.argument1 {"type":"text","placeholder":"name"})"
            "\nprintf '%s\\n' \"$1\" >> '" + to + "/person'\n");
  writeFile(scripts + "/hello.sh",
            "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Greet Someone\n# @orvanta.mode silent\n"
            R"(# @orvanta.argument1 {"type":"text","placeholder":"Name"})"
            "\nprintf '%s' \"$1\" >> '" + to + "/hello'\n");
}

// The gallery's pictures: a blue seal and a red tag in subfolders of the assets, a green one at
// their top, and a magenta one beside the assets folder, which no markdown of the extension shows.
void writeStickers(const QString &bundle) {
  const auto picture = [](const QString &path, QSize size, QColor colour) {
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path);
  };
  picture(bundle + "/assets/seals/blue.png", QSize(61, 82), QColor(0, 0, 230));
  picture(bundle + "/assets/tags/red.png", QSize(60, 40), QColor(230, 0, 0));
  picture(bundle + "/assets/green.png", QSize(40, 40), QColor(0, 200, 0));
  picture(bundle + "/secret.png", QSize(50, 50), QColor(230, 0, 230));
}

// The pixels of the screen within a few steps of a colour.
int pixelsNear(const QImage &screen, QColor colour) {
  int count = 0;
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x) {
      const QColor c = screen.pixelColor(x, y);
      count += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                   std::abs(c.blue() - colour.blue()) <
               40;
    }
  return count;
}

class KeyTable;
bool dialogSeen(KeyTable &t, const QString &dialog, std::string &why);

class KeyTable : public LauncherKeys {
public:
  // One step of a row; false, with what it found, when the row went otherwise.
  using Step = std::function<bool(KeyTable &, std::string &)>;
  struct Row {
    const char *name;
    std::vector<Step> steps;
  };

  static const std::vector<Row> &rows();

  void SetUp() override {
    LauncherKeys::SetUp();
    ASSERT_TRUE(lab.listening());
    lab.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"tiny"}]})", "application/json"});
    lab.setResponse("/v1/chat/completions",
                    {200,
                     "data: {\"choices\":[{\"delta\":{\"content\":\"Noted.\"}}]}\n\n"
                     "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n",
                     "text/event-stream"});
    writeFile(settings, R"({"encrypt_sensitive_data":false,"pop_to_root_on_close":true,"providers":{"ai":{)"
                        R"("preferences":{"defaultModel":"lab:tiny","providers":{"lab":{)"
                        R"("type":"openai-compatible","fields":{"url":")" +
                            lab.baseUrl().toString().toUtf8() + R"(/v1"}}}}}}})");
    writeKeysExtension(profile.localAppData() + "/orvanta/data/extensions/keys", heardFile);
    writeStickers(profile.localAppData() + "/orvanta/data/extensions/keys");
    writeKeysScripts(profile.localAppData() + "/orvanta/data/scripts", runs);
    for (const QString &name : {QStringLiteral("Memo Pad"), QStringLiteral("Sticky Memo")})
      apps.add(name);
    QDir().mkpath(runs);
    ASSERT_NO_FATAL_FAILURE(startShown());
    window = xdo.visibleWindows(kTitle).value(0);
    ASSERT_TRUE(server->waitForLog("Started extension manager")) << log();
    ASSERT_TRUE(server->waitForLog("Clipboard server windows started successfully.")) << log();
    // The model is known once the server has listed it.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
          return orvanta({QStringLiteral("ai"), QStringLiteral("models")}).standardOutput.contains("lab:tiny");
        },
        std::chrono::seconds(60)))
        << log();
  }

  // Every second row from `first` on, each from an empty root; with ORVANTA_KEY_ROWS set, only
  // the rows whose names hold it (a row run alone while it is being written).
  void runRows(std::size_t first) {
    const std::vector<Row> &all = rows();
    const QString only = qEnvironmentVariable("ORVANTA_KEY_ROWS");
    for (std::size_t i = first; i < all.size(); i += 2) {
      const Row &row = all[i];
      if (!only.isEmpty() && !QString::fromUtf8(row.name).contains(only))
        continue;
      SCOPED_TRACE(row.name);
      std::string why;
      if (!toTheRoot(why)) {
        ADD_FAILURE() << row.name << ": the root did not come back: " << why << "\n" << log();
        continue;
      }
      heardBefore = heardLines().size();
      QFile::remove(heardFile + ".focus");
      // A row reads only its own runs of the scripts: two rows of a shard run one script, and a
      // row that looked before its own run came read the other's as its own.
      for (const QString &file : QDir(runs).entryList(QDir::Files))
        QFile::remove(runs + "/" + file);
      const qsizetype unansweredBefore = server->log().count(kUnanswered);
      QElapsedTimer took;
      took.start();
      bool passed = true;
      for (const Step &step : row.steps) {
        if (step(*this, why))
          continue;
        ADD_FAILURE() << row.name << ": " << why << "\n" << log();
        saveScreen(QStringLiteral("keys-row-failed-%1.png").arg(i));
        passed = false;
        break;
      }
      // Every action of the test's extension is done when its handler returns: one the server
      // waited on to the limit held the keys typed after it for seconds.
      if (passed && server->log().count(kUnanswered) != unansweredBefore) {
        ADD_FAILURE() << row.name << ": the server waited for an action's answer to the limit\n" << log();
        passed = false;
      }
      std::printf("[ row      ] %s: %s in %lld ms\n", passed ? "passed" : "FAILED", row.name,
                  static_cast<long long>(took.elapsed()));
    }
  }

  static constexpr QLatin1StringView kUnanswered{"no answer to the action within"};

  QStringList heardLines() const {
    return QString::fromUtf8(readFile(heardFile)).split('\n', Qt::SkipEmptyParts);
  }
  // What the extension heard since the row began, and the last of it.
  QStringList heardInRow() const { return heardLines().mid(heardBefore); }
  QString lastHeard() const { return heardInRow().value(heardInRow().size() - 1); }
  QString received(const QString &script) const { return QString::fromUtf8(readFile(runs + "/" + script)); }
  QString snippetsFile() const { return profile.localAppData() + "/orvanta/data/snippets/snippets.json"; }
  testsupport::ProgramRun orvanta(const QStringList &arguments) const {
    return testsupport::runProgram(QStringLiteral("orvanta"), arguments, testsupport::keyringEnvironment(profile));
  }

  testsupport::LocalHttpServer lab;
  QString heardFile = profile.root() + "/heard";
  QString runs = profile.root() + "/runs";
  QString window;
  qsizetype heardBefore = 0;
  QProcess *picker = nullptr; // the row's `orvanta dmenu`, owned by `helpers`
  int page = 0;          // rows in a page of the long list
  int clipboardKept = 0; // entries of the clipboard history a row started with
  QRect header;          // a settings page's header on the screen, and how it looked
  QImage headerSeen;
  QImage screenBefore; // the screen before a row's key that opens a window over the launcher

private:
  // The window closed takes the stack to the root; opened again, the root is empty and has the
  // keyboard.
  bool toTheRoot(std::string &why) {
    // A row's last key may have hidden the window already (a launch, a script run from it), or
    // still be hiding it: the close then finds it closed, and asked again finds it hidden.
    bool closed = false;
    for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
      const auto run = orvanta({QStringLiteral("close")});
      closed = (run.exitCode == 0 || run.standardError.contains("Already closed")) && waitForHidden();
      why = "the window did not close (" + run.standardError.toStdString() + ")";
    }
    if (!closed)
      return false;
    if (orvanta({QStringLiteral("open")}).exitCode != 0) {
      why = "the window did not open";
      return false;
    }
    const bool ready = testsupport::waitUntil(
        [&] {
          const auto state = describedState();
          return state && state->open && state->searchText.value_or("?").empty() &&
                 state->searchPlaceholder.value_or("") == rootPlaceholder && xdo.focusedWindow() == window;
        },
        std::chrono::seconds(30));
    if (!ready)
      why = "the empty root with the keyboard, not " + describedState().value_or(ipc::DescribeResponse{}).entrypoint;
    return ready;
  }
};

using Step = KeyTable::Step;

// The screen shows the dialog where it stands, wholly inside the launcher as it opens: changed
// from the screen the row kept before the key that opened it.
bool dialogSeen(KeyTable &t, const QString &dialog, std::string &why) {
  const std::optional<QRect> frame = t.xdo.geometry(dialog);
  if (!frame) {
    why = "the dialog could not be read";
    return false;
  }
  if (testsupport::waitUntil([&] { return testsupport::XvfbServer::drawnOver(t.screenBefore, t.xvfb.screen(), *frame); },
                             std::chrono::seconds(30)))
    return true;
  why = "the screen does not show the dialog where it stands";
  return false;
}

// --- what a row does ---

// What xdotool did, with its complaint where it failed.
bool delivered(KeyTable &t, bool done, std::string &why) {
  if (!done)
    why = "xdotool: " + t.xdo.lastError().toStdString();
  return done;
}
Step press(QStringList chords) {
  return [chords](KeyTable &t, std::string &why) { return delivered(t, t.xdo.key(chords), why); };
}
Step typed(QString text) {
  return [text](KeyTable &t, std::string &why) { return delivered(t, t.xdo.type(text), why); };
}
// The window shown again from the command line, as after a launch that hid it.
Step reopened() {
  return [](KeyTable &t, std::string &why) {
    if (t.orvanta({QStringLiteral("open")}).exitCode == 0)
      return true;
    why = "the window did not open";
    return false;
  };
}
// Keys whose answer shows (a panel or a question opens or closes): the next step waits for it,
// however long a busy machine takes to draw it.
Step pressSeen(QStringList chords) {
  return [chords](KeyTable &t, std::string &why) {
    t.xvfb.waitUntilStill();
    const QImage before = t.xvfb.screen();
    if (!delivered(t, t.xdo.key(chords), why))
      return false;
    if (!t.xvfb.waitUntilChangedFrom(before)) {
      why = chords.join(' ').toStdString() + " changed nothing on the screen";
      return false;
    }
    t.xvfb.waitUntilStill();
    return true;
  };
}
// The screen holds still: what the keys before did (a filter applied, a list moved) is done.
Step settled() {
  return [](KeyTable &t, std::string &) {
    t.xvfb.waitUntilStill();
    return true;
  };
}
Step shot(const char *name) {
  return [name](KeyTable &t, std::string &) {
    t.xvfb.waitUntilStill();
    t.saveScreen(QString::fromLatin1(name) + ".png");
    return true;
  };
}
// A click at a point of the window, in fractions of its width and height.
Step clickAt(double x, double y) {
  return [x, y](KeyTable &t, std::string &why) {
    const std::optional<QRect> frame = t.xdo.geometry(t.window);
    if (!frame) {
      why = "no window to click";
      return false;
    }
    const QPoint at(frame->x() + int(x * frame->width()), frame->y() + int(y * frame->height()));
    return t.xdo.mouseMove(at) && t.xdo.mouseDown() && t.xdo.mouseUp();
  };
}
// Control held alone long enough for the quick-access hints, pictured, then let go.
Step hintsShot(const char *name) {
  return [name](KeyTable &t, std::string &why) {
    if (!delivered(t, t.xdo.keyDown(QStringLiteral("ctrl")), why))
      return false;
    testsupport::settle(std::chrono::milliseconds(500));
    t.xvfb.waitUntilStill();
    t.saveScreen(QString::fromLatin1(name) + ".png");
    return t.xdo.keyUp(QStringLiteral("ctrl"));
  };
}
Step until(std::string what, std::function<bool(KeyTable &)> reached, std::function<std::string(KeyTable &)> found) {
  return [what, reached, found](KeyTable &t, std::string &why) {
    if (testsupport::waitUntil([&] { return reached(t); }, std::chrono::seconds(30)))
      return true;
    why = what + ", found " + found(t);
    return false;
  };
}
// A command of the test extension, opened through its deep link; its title shows.
Step opened(const char *command, std::string title) {
  return [command, title](KeyTable &t, std::string &why) {
    const auto run = t.orvanta(
        {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/@acme/keys/") + QString::fromLatin1(command)});
    if (run.exitCode != 0) {
      why = run.standardError.toStdString();
      return false;
    }
    if (!testsupport::waitUntil([&] { return navigationTitle() == title; }, std::chrono::seconds(30))) {
      why = "the view \"" + title + "\" did not open";
      return false;
    }
    t.xvfb.waitUntilStill();
    return true;
  };
}

// Keys that move the selection of the extension's list or grid, each followed by the selection it
// heard of last.
using Moves = std::vector<std::pair<QStringList, QString>>;
Step selects(std::function<Moves(KeyTable &)> moves) {
  return [moves](KeyTable &t, std::string &why) {
    for (const auto &[chords, last] : moves(t)) {
      if (!t.xdo.key(chords) ||
          !testsupport::waitUntil([&] { return t.lastHeard() == last; }, std::chrono::seconds(30))) {
        why = chords.join(' ').toStdString() + " selected " + t.lastHeard().toStdString() + ", not " +
              last.toStdString();
        return false;
      }
    }
    return true;
  };
}

// The window closed from the command line.
Step closed() {
  return [](KeyTable &t, std::string &why) {
    const auto run = t.orvanta({QStringLiteral("close")});
    if (run.exitCode == 0 && t.waitForHidden())
      return true;
    why = "the window did not close";
    return false;
  };
}
// A key held down as a person holds it, for `ms`, so that the display repeats it.
Step held(QString key, int ms) {
  return [key, ms](KeyTable &t, std::string &why) {
    if (!delivered(t, t.xdo.keyDown(key), why))
      return false;
    testsupport::settle(std::chrono::milliseconds(ms));
    return delivered(t, t.xdo.keyUp(key), why);
  };
}
// `orvanta dmenu -p Pick:` over three lines, as a script runs it; its picker shows.
Step pickerShown() {
  return [](KeyTable &t, std::string &why) {
    auto picker = std::make_unique<QProcess>();
    picker->setProcessEnvironment(testsupport::keyringEnvironment(t.profile));
    picker->start(testsupport::programPath(QStringLiteral("orvanta")),
                  {QStringLiteral("dmenu"), QStringLiteral("-p"), QStringLiteral("Pick:")});
    if (!picker->waitForStarted(10000)) {
      why = "orvanta dmenu did not start";
      return false;
    }
    picker->write("alpha\nbeta\ngamma\n");
    picker->closeWriteChannel();
    t.picker = picker.get();
    t.helpers.push_back(std::move(picker));
    if (testsupport::waitUntil([] { return describedState() && describedState()->searchPlaceholder == "Pick:"; },
                               std::chrono::seconds(30))) {
      t.xvfb.waitUntilStill();
      return true;
    }
    why = "the picker did not show";
    return false;
  };
}
// `orvanta dmenu` over three lines, once its picker has the keyboard: nothing waits for it to draw.
Step pickerStarted() {
  return [](KeyTable &t, std::string &why) {
    auto picker = std::make_unique<QProcess>();
    picker->setProcessEnvironment(testsupport::keyringEnvironment(t.profile));
    picker->start(testsupport::programPath(QStringLiteral("orvanta")), {QStringLiteral("dmenu")});
    if (!picker->waitForStarted(10000)) {
      why = "orvanta dmenu did not start";
      return false;
    }
    picker->write("alpha\nbeta\ngamma\n");
    picker->closeWriteChannel();
    t.picker = picker.get();
    t.helpers.push_back(std::move(picker));
    if (testsupport::waitUntil([&] { return t.xdo.focusedWindow() == t.window && describedState() && describedState()->open; },
                               std::chrono::seconds(30)))
      return true;
    why = "the picker did not take the keyboard";
    return false;
  };
}
// Keys and texts pressed in one go, `delayMs` apart, as a person types on without waiting for what
// the first key opens.
Step typedAhead(QStringList chordsAndTexts, int delayMs) {
  return [chordsAndTexts, delayMs](KeyTable &t, std::string &why) {
    return delivered(t, t.xdo.typeAhead(chordsAndTexts, delayMs), why);
  };
}
Step picked(QByteArray line) {
  return [line](KeyTable &t, std::string &why) {
    QProcess *picker = t.picker;
    if (picker && testsupport::waitUntil([&] { return picker->state() == QProcess::NotRunning; }, std::chrono::seconds(30)) &&
        picker->exitCode() == 0 && picker->readAllStandardOutput() == line)
      return true;
    why = "the picker printed another answer, or none";
    return false;
  };
}

// --- what a row finds ---

// The extension heard exactly these lines since the row began.
Step heard(QStringList lines) {
  return until(
      "the extension hearing " + lines.join(", ").toStdString(),
      [lines](KeyTable &t) { return t.heardInRow().size() >= lines.size() && t.heardInRow() == lines; },
      [](KeyTable &t) { return t.heardInRow().join(", ").toStdString(); });
}
// A form's field tells the extension it has the keyboard: the form is drawn with the caret in it,
// which a person waits to see before typing (a busy machine draws a form's first frame seconds
// after its title).
Step focused(QString line) {
  return until(
      "the field \"" + line.toStdString() + "\" with the keyboard",
      [line](KeyTable &t) {
        return QString::fromUtf8(readFile(t.heardFile + ".focus")).split('\n', Qt::SkipEmptyParts).contains(line);
      },
      [](KeyTable &t) { return QString::fromUtf8(readFile(t.heardFile + ".focus")).toStdString(); });
}
Step searchIs(std::string text) {
  return until(
      "the search text \"" + text + "\"", [text](KeyTable &) { return describedSearchText() == text; },
      [](KeyTable &) { return "\"" + describedSearchText().value_or("<none>") + "\""; });
}
Step titleIs(std::string title) {
  return until(
      "the view \"" + title + "\"", [title](KeyTable &) { return navigationTitle() == title; },
      [](KeyTable &) { return navigationTitle().value_or("<none>"); });
}
Step titleStarts(std::string start) {
  return until(
      "a view titled \"" + start + "…\"",
      [start](KeyTable &) { return navigationTitle().value_or("").starts_with(start); },
      [](KeyTable &) { return navigationTitle().value_or("<none>"); });
}
Step atTheRoot() {
  return until(
      "the root", [](KeyTable &t) { return t.atRoot(); },
      [](KeyTable &) { return describedState().value_or(ipc::DescribeResponse{}).entrypoint; });
}
Step entrypointIs(std::string id) {
  return until(
      "the view " + id, [id](KeyTable &) { return describedState() && describedState()->entrypoint == id; },
      [](KeyTable &) { return describedState().value_or(ipc::DescribeResponse{}).entrypoint; });
}
Step scriptReceived(QString script, QString text) {
  return until(
      "the script " + script.toStdString() + " receiving \"" + text.toStdString() + "\"",
      [script, text](KeyTable &t) { return t.received(script) == text; },
      [script](KeyTable &t) { return "\"" + t.received(script).toStdString() + "\""; });
}
// The last line a script wrote to its file in `runs` is `line`.
Step scriptLastLine(QString script, QString line) {
  return until(
      "the script " + script.toStdString() + " receiving \"" + line.toStdString() + "\"",
      [script, line](KeyTable &t) {
        const QStringList lines = t.received(script).split('\n', Qt::SkipEmptyParts);
        return !lines.isEmpty() && lines.last() == line;
      },
      [script](KeyTable &t) { return "\"" + t.received(script).toStdString() + "\""; });
}
// The link as the shell hands it to the URL handler: the launcher asks about it first, and the
// question shows.
Step handedToTheUrlHandler(QString link) {
  return [link](KeyTable &t, std::string &why) {
    t.xvfb.waitUntilStill();
    const QImage before = t.xvfb.screen();
    const auto run = testsupport::runProgram(QStringLiteral("orvanta-url-handler"), {link},
                                             testsupport::keyringEnvironment(t.profile));
    if (run.exitCode != 0) {
      why = "orvanta-url-handler: " + run.standardError.toStdString();
      return false;
    }
    if (!t.xvfb.waitUntilChangedFrom(before)) {
      why = "no question showed";
      return false;
    }
    t.xvfb.waitUntilStill();
    return true;
  };
}
// A launch link of Greet Person with these arguments, encoded as a browser hands it on.
QString personLink(const char *arguments) {
  return QStringLiteral("orvanta://launch/scripts/person.sh?arguments=") +
         QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(arguments)));
}
// How often the extension's log (its standard error) holds `text`.
int extensionLogCount(KeyTable &t, const QString &text) {
  int count = 0;
  QDirIterator files(t.profile.localAppData() + "/orvanta/data/extension-output", {QStringLiteral("stderr.txt")},
                     QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext())
    count += int(QString::fromUtf8(readFile(files.next())).count(text));
  return count;
}
Step launched(QStringList links) {
  return until(
      "the launch of " + links.join(", ").toStdString(), [links](KeyTable &t) { return t.apps.launched() == links; },
      [](KeyTable &t) { return t.apps.launched().join(", ").toStdString(); });
}
// The newest launch is of the program of that name.
Step lastLaunched(QString name) {
  return until(
      "the launch of " + name.toStdString(),
      [name](KeyTable &t) { return !t.apps.launched().isEmpty() && t.apps.launched().last() == t.apps.link(name); },
      [](KeyTable &t) { return t.apps.launched().join(", ").toStdString(); });
}
// The model was asked a question that holds `text`.
Step asked(QByteArray text) {
  return until(
      "a question holding \"" + text.toStdString() + "\"",
      [text](KeyTable &t) {
        return std::ranges::any_of(t.lab.received(), [&](const testsupport::ReceivedRequest &request) {
          return request.target == "/v1/chat/completions" && request.body.contains(text);
        });
      },
      [](KeyTable &t) {
        // The person's last words of each question, past the instructions that open it.
        std::string bodies;
        for (const testsupport::ReceivedRequest &request : t.lab.received())
          if (request.target == "/v1/chat/completions") {
            const qsizetype user = request.body.lastIndexOf(R"("role":"user")");
            bodies += request.body.mid(user < 0 ? 0 : user, 200).toStdString() + "; ";
          }
        return bodies.empty() ? std::string("no question") : bodies;
      });
}
Step hidden() {
  return [](KeyTable &t, std::string &why) {
    if (t.waitForHidden())
      return true;
    why = "the window still shows";
    return false;
  };
}
Step settingsHold(QString text) {
  return until(
      "the settings holding " + text.toStdString(),
      [text](KeyTable &t) { return QString::fromUtf8(readFile(t.settings)).contains(text); },
      [](KeyTable &t) { return readFile(t.settings).toStdString(); });
}
// Something that must not be true, read once the keys before it have been handled.
Step never(std::string what, std::function<bool(KeyTable &)> happened) {
  return [what, happened](KeyTable &t, std::string &why) {
    t.xvfb.waitUntilStill();
    if (!happened(t))
      return true;
    why = what;
    return false;
  };
}
// Two texts copied in another program, and the clipboard history opened on them.
Step clipboardCopiedTwice(QStringList texts = {QStringLiteral("first copied"), QStringLiteral("second copied")}) {
  return [texts](KeyTable &t, std::string &why) {
    t.copyTwiceAndOpenTheHistory(texts);
    t.clipboardKept = t.clipboardEntries();
    if (!testing::Test::HasFatalFailure())
      return true;
    why = "the clipboard history did not fill";
    return false;
  };
}

// The clipboard holds `text`, as a copy in another program leaves it.
Step copied(QString text) {
  return [text](KeyTable &t, std::string &why) {
    const QString file = t.profile.root() + "/copied.txt";
    writeFile(file, text.toUtf8());
    auto helper = std::make_unique<QProcess>();
    helper->setProcessEnvironment(t.xvfb.environment(QProcessEnvironment::systemEnvironment()));
    helper->start(testsupport::programPath(QStringLiteral("orvanta-test-set-clipboard")), {"--file", file, "60"});
    const bool set = helper->waitForReadyRead(10000);
    if (!set)
      why = "the clipboard was not set: " + helper->readAllStandardError().toStdString();
    t.helpers.push_back(std::move(helper));
    return set;
  };
}
// The clipboard's text matches `pattern`, as a paste in another program would find it.
Step clipboardMatches(QString pattern) {
  const auto text = [](KeyTable &t) {
    return QString::fromUtf8(testsupport::runProgram(QStringLiteral("orvanta-test-get-clipboard"), {},
                                                     t.xvfb.environment(QProcessEnvironment::systemEnvironment()))
                                 .standardOutput);
  };
  return until(
      "the clipboard matches " + pattern.toStdString(),
      [pattern, text](KeyTable &t) { return QRegularExpression(pattern).match(text(t)).hasMatch(); },
      [text](KeyTable &t) { return text(t).left(200).toStdString(); });
}
// Create Snippet, opened through its deep link.
Step snippetFormOpened() {
  return [](KeyTable &t, std::string &why) {
    const auto run = t.orvanta({QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/snippets/create")});
    if (run.exitCode != 0 || !testsupport::waitUntil([&] { return !t.atRoot(); }, std::chrono::seconds(30))) {
      why = "Create Snippet did not open: " + run.standardError.toStdString();
      return false;
    }
    t.xvfb.waitUntilStill();
    return true;
  };
}
// The snippets file holds a snippet of that name whose content is `content`.
Step snippetSaved(QString name, QString content) {
  return until(
      "the snippet \"" + name.toStdString() + "\" saved with " + std::to_string(content.size()) + " characters",
      [=](KeyTable &t) {
        const QJsonArray saved = QJsonDocument::fromJson(readFile(t.snippetsFile())).array();
        return std::ranges::any_of(saved, [&](const QJsonValue &snippet) {
          return snippet["name"].toString() == name && snippet["data"]["text"].toString() == content;
        });
      },
      [](KeyTable &t) { return readFile(t.snippetsFile()).left(300).toStdString(); });
}

// The last line the extension heard in the row is `line`.
Step lastHeardIs(QString line) {
  return until(
      "the extension hearing " + line.toStdString() + " last", [line](KeyTable &t) { return t.lastHeard() == line; },
      [](KeyTable &t) { return t.heardInRow().join(", ").toStdString(); });
}
// The command line asks the server for something, as a script or a link would, and returns once
// the server answered: what is typed next follows at once.
Step asksTheServer(QStringList arguments) {
  return [arguments](KeyTable &t, std::string &why) {
    const auto run = t.orvanta(arguments);
    if (run.exitCode == 0)
      return true;
    why = "orvanta " + arguments.join(' ').toStdString() + ": " + run.standardError.toStdString();
    return false;
  };
}
// The chat window's titles: a new chat's, and the one the lab's model gives a conversation.
const QStringList kChatTitles = {QStringLiteral("AI Chat — Orvanta"), QStringLiteral("Noted. — Orvanta")};
const QStringList kSettingsTitle = {QStringLiteral("Orvanta Settings")};
// The one window shown of one of these titles, or none.
QString windowOf(KeyTable &t, const QStringList &titles) {
  QStringList windows;
  for (const QString &title : titles)
    windows += t.xdo.visibleWindows(title);
  return windows.size() == 1 ? windows.front() : QString();
}
// The window of one of these titles shows with the keyboard.
Step windowHasTheKeyboard(QStringList titles) {
  return until(
      "the window \"" + titles.join(" or ").toStdString() + "\" with the keyboard",
      [titles](KeyTable &t) {
        const QString window = windowOf(t, titles);
        return !window.isEmpty() && t.xdo.focusedWindow() == window;
      },
      [](KeyTable &t) { return "the keyboard with " + t.xdo.focusedWindow().toStdString(); });
}
// Escape leaves that window: it goes.
Step escapeCloses(QStringList titles) {
  return [titles](KeyTable &t, std::string &why) {
    if (!delivered(t, t.xdo.key({QStringLiteral("Escape")}), why))
      return false;
    if (testsupport::waitUntil([&] { return windowOf(t, titles).isEmpty(); }, std::chrono::seconds(30)))
      return true;
    why = "Escape left \"" + titles.join(" or ").toStdString() + "\" open";
    return false;
  };
}
// Settings' search field holds `text`: the window looks as it does with the text typed into it
// once it has the keyboard. The field takes the first Escape to clear itself and the second
// closes the window; a field that is empty closes at the first.
// The keys typed ahead reach the field as the launcher hands them over, which on a busy machine
// comes a while after the server's focus moved: the launcher goes only once it has handed them,
// so the picture is taken after it went. A row that fails closes Settings, so that the next row
// into it does not find this row's text still in the field.
Step settingsSearchHolds(QString text) {
  const Step check = [text](KeyTable &t, std::string &why) {
    if (!t.waitForHidden()) {
      why = "the launcher did not go after Settings had the keyboard";
      return false;
    }
    const auto shot = [&t] {
      t.xvfb.waitUntilStill();
      const std::optional<QRect> frame = t.xdo.geometry(windowOf(t, kSettingsTitle));
      return frame ? t.xvfb.screen().copy(*frame) : QImage();
    };
    // The search field, at the top of the sidebar. Its caret blinks: the two pictures may differ
    // in the few columns of the caret, never in a letter. The count is of the columns where they
    // differ clearly.
    const auto differing = [](const QImage &a, const QImage &b) {
      if (a.size() != b.size() || a.isNull())
        return -1;
      int columns = 0;
      for (int x = 0; x < std::min(a.width(), 240); ++x)
        for (int y = 0; y < std::min(a.height(), 45); ++y) {
          const QColor p = a.pixelColor(x, y);
          const QColor q = b.pixelColor(x, y);
          if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 60) {
            ++columns;
            break;
          }
        }
      return columns;
    };
    const QImage typedAhead = shot();
    typedAhead.save(artefactPath(QStringLiteral("keys-settings-typed-ahead.png")));
    if (!delivered(t, t.xdo.key({QStringLiteral("Escape")}), why))
      return false;
    t.xvfb.waitUntilStill();
    if (windowOf(t, kSettingsTitle).isEmpty()) {
      why = "the first Escape closed Settings: its search field was empty";
      return false;
    }
    if (!delivered(t, t.xdo.type(text), why))
      return false;
    const QImage typedAfter = shot();
    const int differ = differing(typedAhead, typedAfter);
    if (differ >= 0 && differ <= 4)
      return true;
    typedAfter.save(artefactPath(QStringLiteral("keys-settings-typed-after.png")));
    why = "Settings typed into at once looks otherwise than typed into once it had the keyboard (" +
          std::to_string(differ) + " columns differ; artefacts/e2e/keys-settings-typed-*.png)";
    return false;
  };
  return [check](KeyTable &t, std::string &why) {
    if (check(t, why))
      return true;
    if (!windowOf(t, kSettingsTitle).isEmpty() && t.xdo.key({QStringLiteral("Escape"), QStringLiteral("Escape")}))
      testsupport::waitUntil([&] { return windowOf(t, kSettingsTitle).isEmpty(); }, std::chrono::seconds(30));
    return false;
  };
}

// Keys typed while a view or a window opens: every way one arrives (a command's view pushed from
// the root, whatever kind it is and however its extension first renders; a view an action of a
// view pushes; one a link opens; the chat and Settings windows; Quick AI; a picker), typed into at
// once at 10, 30 and 60 ms a key. Every key reaches what opened, in order, whether it comes before
// the view is drawn, before its first field has the focus, before its extension's first render
// that gives the keys a home (one that comes a second late, renders nothing or a loading form
// first, or a list before a form), or before the other window has the keyboard.
std::vector<KeyTable::Row> typedWhileOpening() {
  struct Kind {
    const char *name;
    std::vector<Step> start; // at the empty root, with the keyboard
    QStringList ahead;       // pressed at once after that
    std::vector<Step> found;
  };
  // A command typed at the root, then Return.
  const auto fromTheRoot = [](const char *command) {
    return std::vector<Step>{typed(QString::fromLatin1(command)), searchIs(command), settled()};
  };
  const auto withReturn = [](QStringList ahead) { return QStringList{QStringLiteral("Return")} + ahead; };
  // What the model is asked is the row's own: the chat sends the conversation's earlier turns too.
  const auto kindsAt = [&](int delay) {
    const QByteArray d = "d" + QByteArray::number(delay);
    const QString q = QString::fromLatin1(d);
    return std::vector<Kind>{
        {"the built-in Create Snippet form", fromTheRoot("create snippet"),
         withReturn({"text:milk", "Tab", "text:two eggs", "ctrl+Return"}),
         {snippetSaved(QStringLiteral("milk"), QStringLiteral("two eggs")), atTheRoot()}},
        {"an extension's form", fromTheRoot("two fields"), withReturn({"text:milk", "Tab", "text:oslo", "ctrl+Return"}),
         {heard({R"(double {"city":"oslo","name":"milk"})"})}},
        {"an extension's form rendered a second late", fromTheRoot("late form"), withReturn({"text:milk", "Return"}),
         {heard({R"(late {"name":"milk"})"})}},
        {"an extension's form that renders nothing first", fromTheRoot("blank first form"),
         withReturn({"text:milk", "Return"}), {heard({R"(blankform {"name":"milk"})"})}},
        {"an extension's list that renders nothing first", fromTheRoot("blank first list"),
         withReturn({"text:mango", "Return"}), {searchIs("mango"), heard({"blanklist open mango"})}},
        {"an extension's form loading with no field first", fromTheRoot("loading first form"),
         withReturn({"text:milk", "Return"}), {heard({R"(loadingform {"name":"milk"})"})}},
        // Typed while it is a list, the text is its search's; the form that replaces it has its
        // field focused, which takes what is typed then.
        {"an extension's list that becomes a form", fromTheRoot("shifting view"), withReturn({"text:mango"}),
         {searchIs("mango"), lastHeardIs(QStringLiteral("shift search mango")), titleIs("Shifted Form"),
          focused(QStringLiteral("shift name")), typed(QStringLiteral("milk")), press({"Return"}),
          lastHeardIs(QStringLiteral(R"(shift {"name":"milk"})"))}},
        {"an extension's list", fromTheRoot("thirty rows"), withReturn({"text:r17", "Return"}),
         {searchIs("r17"), heard({"list open r17"})}},
        {"an extension's grid", fromTheRoot("many cells"), withReturn({"text:cell 17"}),
         {searchIs("cell 17"), titleIs("Many Cells")}},
        {"an extension's detail", fromTheRoot("quiz card"), withReturn({"F2", "Return"}),
         {heard({"detail reveal", "detail answer"})}},
        {"a form an action of a view pushes", {opened("pushes", "Pushing Rows")},
         withReturn({"text:milk", "Tab", "text:oslo", "ctrl+Return"}), {heard({R"(pushed {"city":"oslo","name":"milk"})"})}},
        {"an extension's form a link opens",
         {asksTheServer({QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/@acme/keys/double")})},
         {"text:milk", "Tab", "text:oslo", "ctrl+Return"}, {heard({R"(double {"city":"oslo","name":"milk"})"})}},
        {"Quick AI", fromTheRoot("quick ai"), withReturn({"text:milk " + q, "Return"}), {asked("milk " + d)}},
        {"the chat", fromTheRoot("open last ai chat"), withReturn({"text:oat milk " + q, "Return"}),
         {asked("oat milk " + d)}},
        {"the chat window", fromTheRoot("ai chat"), withReturn({"text:hello there " + q, "Return"}),
         {asked("hello there " + d), windowHasTheKeyboard(kChatTitles), escapeCloses(kChatTitles)}},
        {"the chat window that orvanta cmd launch opens",
         {asksTheServer({QStringLiteral("cmd"), QStringLiteral("launch"), QStringLiteral("ai:chat")})},
         {"text:good morning " + q, "Return"},
         {asked("good morning " + d), windowHasTheKeyboard(kChatTitles), escapeCloses(kChatTitles)}},
        {"Settings", {}, {"ctrl+comma", "text:abcdefgh"},
         {windowHasTheKeyboard(kSettingsTitle), settingsSearchHolds(QStringLiteral("abcdefgh")), press({"Escape"}),
          escapeCloses(kSettingsTitle)}},
    };
  };
  static std::vector<std::string> names;
  std::vector<KeyTable::Row> rows;
  for (const int delay : {10, 30, 60}) {
    for (const Kind &kind : kindsAt(delay)) {
      names.push_back(std::format("keys typed at once into {} at {} ms a key", kind.name, delay));
      std::vector<Step> steps = kind.start;
      steps.push_back(typedAhead(kind.ahead, delay));
      steps.insert(steps.end(), kind.found.begin(), kind.found.end());
      rows.push_back({nullptr, std::move(steps)});
    }
    names.push_back(std::format("keys typed at once into a dmenu picker at {} ms a key", delay));
    rows.push_back({nullptr, {closed(), pickerStarted(), typedAhead({QStringLiteral("text:gam"), QStringLiteral("Return")}, delay),
                              picked("gamma\n")}});
  }
  // The names' storage is complete only now: it moved while it grew.
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i].name = names[names.size() - rows.size() + i].c_str();
  return rows;
}

// --- pages, popups and the launcher's keys ---

// The note of the long detail under a point of the window, read as a person reads it: a click
// there, Home and Shift+End take its line, Ctrl+C copies it ("Note N."). The clipboard is another
// program's before, so an old copy is never read as this one.
Step noteAt(double y, std::shared_ptr<std::vector<int>> seen) {
  return [y, seen](KeyTable &t, std::string &why) {
    if (!copied(QStringLiteral("nothing yet"))(t, why) || !clickAt(0.5, y)(t, why))
      return false;
    t.xvfb.waitUntilStill();
    if (!delivered(t, t.xdo.key({"Home", "shift+End"}), why))
      return false;
    t.xvfb.waitUntilStill();
    if (!delivered(t, t.xdo.key({"ctrl+c"}), why))
      return false;
    const QRegularExpression note(QStringLiteral(R"(^Note (\d+)\.$)"));
    QString text;
    const bool read = testsupport::waitUntil(
        [&] {
          text = QString::fromUtf8(testsupport::runProgram(QStringLiteral("orvanta-test-get-clipboard"), {},
                                                           t.xvfb.environment(QProcessEnvironment::systemEnvironment()))
                                       .standardOutput);
          return note.match(text).hasMatch();
        },
        testsupport::kBusyMachineLimit);
    if (!read) {
      why = "no note was copied under the click, the clipboard holds " + text.left(100).toStdString();
      return false;
    }
    seen->push_back(note.match(text).captured(1).toInt());
    return true;
  };
}
// The notes read so far are `from` and `to`, `to` lying `least` to `most` notes further on.
Step movedBy(std::shared_ptr<std::vector<int>> seen, std::size_t from, std::size_t to, int least, int most) {
  return [=](KeyTable &, std::string &why) {
    if (seen->size() <= std::max(from, to)) {
      why = "too few notes read";
      return false;
    }
    const int moved = (*seen)[to] - (*seen)[from];
    if (moved >= least && moved <= most)
      return true;
    why = std::format("the page moved from note {} to note {} ({} notes), not {} to {} notes", (*seen)[from], (*seen)[to],
                      moved, least, most);
    return false;
  };
}

// `orvanta open` while the window shows, as a hot key or a script asks for it again: it stays up.
Step toggledTwice() {
  return [](KeyTable &t, std::string &why) {
    t.orvanta({QStringLiteral("toggle")});
    if (!t.waitForHidden()) {
      why = "toggle did not hide";
      return false;
    }
    t.orvanta({QStringLiteral("toggle")});
    return testsupport::waitUntil([] { return describedState() && describedState()->open; }, testsupport::kBusyMachineLimit);
  };
}
Step openAgain() {
  return [](KeyTable &t, std::string &why) {
    const auto run = t.orvanta({QStringLiteral("open")});
    if (describedState() && describedState()->open)
      return true;
    why = "the window went away on `orvanta open`: " + run.standardError.toStdString();
    return false;
  };
}

// `steps` with the window keeping its view and search over a hide, as it does unless told to go
// back to the root on close (the rows' settings tell it to): the setting is changed, and put
// back whatever the steps found, each time once a hide and a show have shown it in force.
Step keepingTheViewOverAHide(std::vector<Step> steps) {
  const auto setKept = [](KeyTable &t, bool kept, std::string &why) {
    // Rows before may have saved the settings in another layout, past comment lines.
    const QByteArray text = readFile(t.settings);
    QJsonObject settings = readSettings(t.settings);
    settings.insert(QStringLiteral("pop_to_root_on_close"), !kept);
    writeFile(t.settings, text.left(std::max<qsizetype>(0, text.indexOf('{'))) + QJsonDocument(settings).toJson());
    QElapsedTimer waited;
    waited.start();
    // The configuration reloads a moment after its file changes: a typed letter tells, after a
    // hide and a show, whether it is kept.
    while (waited.elapsed() < std::chrono::milliseconds(testsupport::kBusyMachineLimit).count()) {
      if (!delivered(t, t.xdo.key({"ctrl+a", "BackSpace"}), why) || !searchIs("")(t, why) || !typed("k")(t, why) ||
          !searchIs("k")(t, why) || !closed()(t, why) || !reopened()(t, why))
        return false;
      testsupport::waitUntil([] { return describedState() && describedState()->open; }, testsupport::kBusyMachineLimit);
      if ((describedState().value_or(ipc::DescribeResponse{}).searchText.value_or("") == "k") == kept)
        return delivered(t, t.xdo.key({"ctrl+a", "BackSpace"}), why) && searchIs("")(t, why);
    }
    why = kept ? "the view was never kept over a hide" : "the view was still kept over a hide";
    return false;
  };
  return [steps, setKept](KeyTable &t, std::string &why) {
    if (!setKept(t, true, why))
      return false;
    bool passed = true;
    for (const Step &step : steps) {
      if (!step(t, why)) {
        passed = false;
        break;
      }
    }
    std::string restoring;
    if (!closed()(t, restoring) || !reopened()(t, restoring) || !setKept(t, false, restoring)) {
      why += "; the settings were not put back: " + restoring;
      return false;
    }
    return passed;
  };
}

std::vector<KeyTable::Row> pagesPopupsAndKeptKeys() {
  // 13 notes show at once; a page is that less a line, so the note at its edge stays in sight.
  const auto notes = std::make_shared<std::vector<int>>();
  const Step forget = [notes](KeyTable &, std::string &) {
    notes->clear();
    return true;
  };
  return {
      // A long detail pages by one screen less a line: from the top as from the list's keys after
      // Home, in its clicked text as well, and Page Up comes back as far; where it once jumped
      // to note 62, and after Home to 38, 53 or 66 (artefacts/e2e/keys-detail-second-page.png).
      {"Page Down and Page Up move a long detail by one page, also after Home and in its clicked text",
       {forget, opened("notes", "Long Notes"), noteAt(0.5, notes), closed(), reopened(), atTheRoot(),
        opened("notes", "Long Notes"), pressSeen({"Next"}), pressSeen({"Home"}), pressSeen({"Next"}),
        shot("keys-detail-second-page"), noteAt(0.5, notes), movedBy(notes, 0, 1, 10, 13), pressSeen({"Next"}),
        noteAt(0.5, notes), movedBy(notes, 1, 2, 10, 13), pressSeen({"Prior"}), noteAt(0.5, notes),
        movedBy(notes, 1, 3, -1, 1)}},
      // A dropdown argument's choices, opened with Return, close as the window hides, which keeps
      // the command and its arguments: shown again with `orvanta open`, the window takes what is
      // typed into the search, once each letter, where the choices stayed open and their filter
      // got the next title doubled.
      {"a dropdown argument's open choices close with a hide, and a show types into the search",
       {keepingTheViewOverAHide({typed("deploy site"), searchIs("deploy site"), settled(), press({"Tab"}), settled(),
                                 pressSeen({"Return"}), shot("keys-dropdown-open-before-hide"), openAgain(),
                                 settled(), closed(), reopened(), typedAhead({"ctrl+a", "text:nightly"}, 30),
                                 searchIs("nightly"), shot("keys-dropdown-after-show"),
                                 shot("keys-dropdown-typed-after-show")})}},
      // A detail's context menu (the Menu key), open as the window hides over the detail, is
      // closed by the hide: after the show Escape leaves the detail, where it only closed the menu
      // that had stayed open over the view (artefacts/e2e/keys-menu-after-show.png).
      {"a detail's context menu closes with a hide, and Escape after the show leaves the detail",
       {keepingTheViewOverAHide({opened("notes", "Long Notes"), clickAt(0.5, 0.5), settled(), pressSeen({"Menu"}),
                                 shot("keys-menu-before-hide"),
                                 closed(), reopened(), settled(), shot("keys-menu-after-show"), press({"Escape"}),
                                 atTheRoot()})}},
      // A search bar's dropdown, open when another view comes over its view, is closed with it:
      // Escape then leaves the new view, and typing reaches the search.
      {"a search bar dropdown's open choices close when another view comes over its view",
       {opened("orchard", "Orchard Shelf"), heard({"orchard apple"}), press({"Tab"}), settled(), pressSeen({"space"}),
        opened("notes", "Long Notes"), press({"Escape"}), settled(), typed("plu"), searchIs("plu")}},
      // The actions on Ctrl+Z and Ctrl+A show their keys faint, as the launcher's, said once in the
      // extension's log; the keys run neither, and Right still runs its action
      // (artefacts/e2e/keys-panel-field-keys.png).
      {"actions on Ctrl+Z and Ctrl+A show their keys as the launcher's and never run",
       {opened("ledger", "Undo Ledger"), pressSeen({"ctrl+b"}), shot("keys-panel-field-keys"), pressSeen({"Escape"}),
        press({"ctrl+z", "ctrl+a"}), settled(), press({"Right"}), heard({"ledger next"}),
        until(
            "the extension's log telling of Ctrl+Z and Ctrl+A",
            [](KeyTable &t) {
              return extensionLogCount(t, QStringLiteral("the shortcut Ctrl+Z of the action \"Undo Entry\"")) >= 1 &&
                     extensionLogCount(t, QStringLiteral("the shortcut Ctrl+A of the action \"Select Entries\"")) >= 1;
            },
            [](KeyTable &t) {
              return std::to_string(extensionLogCount(t, QStringLiteral("Orvanta keeps the shortcut"))) + " lines";
            })}},
  };
}

const std::vector<KeyTable::Row> &KeyTable::rows() {
  const auto zephyrLaunched = [](KeyTable &t) { return QStringList{t.apps.zephyrLink}; };
  static const std::vector<Row> all = [&] {
    std::vector<Row> rows = {
      // A detail's actions on keys that type nothing, before and after the action panel, a Tab
      // or a click in its text: the text keeps its page keys, everything else runs its action.
      {"a detail's Return and bare-key actions",
       {opened("detail", "Quiz Card"), press({"Return", "F2", "Right", "Left", "Next"}),
        heard({"detail answer", "detail reveal", "detail next", "detail back", "detail page"})}},
      {"a detail's keys after the action panel closed with Escape, in a burst",
       {opened("detail", "Quiz Card"), pressSeen({"ctrl+b"}), pressSeen({"Escape"}),
        press({"Return", "Right", "F2", "F2", "F2", "F2", "F2", "F2", "F2", "F2", "ctrl+shift+x"}),
        heard({"detail answer", "detail next", "detail reveal", "detail reveal", "detail reveal", "detail reveal",
               "detail reveal", "detail reveal", "detail reveal", "detail reveal", "detail remove"})}},
      {"a detail's keys after an action run from the panel",
       {opened("detail", "Quiz Card"), pressSeen({"ctrl+b"}), typed("reveal"), settled(), press({"Return"}),
        settled(), press({"F2", "Return"}), heard({"detail reveal", "detail reveal", "detail answer"})}},
      {"a detail's keys after Tab",
       {opened("detail", "Quiz Card"), press({"Tab"}), settled(), press({"Return", "F2"}),
        heard({"detail answer", "detail reveal"})}},
      {"a detail's keys after a click in its text, which keeps Page Down",
       {opened("detail", "Quiz Card"), clickAt(0.3, 0.4), settled(), press({"Next", "F2", "Return", "Right"}),
        heard({"detail reveal", "detail answer", "detail next"}), shot("keys-detail-clicked")}},
      {"Escape leaves a detail after the action panel",
       {opened("detail", "Quiz Card"), pressSeen({"ctrl+b"}), pressSeen({"Escape"}),
        press({"Escape"}), atTheRoot()}},
      // An extension's sign-in overlay has the keyboard: nothing is typed under it, Escape and
      // Shift+Escape give it up and go back, also once the window was hidden and shown again
      // (artefacts/e2e/keys-sign-in-overlay.png).
      {"the sign-in overlay has the keyboard, and Escape gives it up",
       {opened("signin", "Acme Sign In"), pressSeen({"Return"}), shot("keys-sign-in-overlay"), typed("abc"),
        settled(), searchIs(""), pressSeen({"Escape"}), atTheRoot(), typed("q"), searchIs("q")}},
      {"the sign-in overlay after a hide and a show, and Shift+Escape",
       {opened("signin", "Acme Sign In"), pressSeen({"Return"}),
        closed(), reopened(), settled(), typed("x"), settled(), searchIs(""), pressSeen({"shift+Escape"}), atTheRoot(),
        typed("q"), searchIs("q")}},
      // A held Backspace deletes the text and stops: neither the list nor a view pushed on it goes
      // back, whatever the display marks of its repeats; a Backspace pressed anew still does.
      {"a held Backspace deletes the filter and stays in the view",
       {opened("list", "Thirty Rows"), typed("ab"), searchIs("ab"), held(QStringLiteral("BackSpace"), 2000),
        searchIs(""), settled(), titleIs("Thirty Rows"), press({"BackSpace"}), atTheRoot()}},
      // A picker has no way back: Backspace on its empty filter does nothing, and the pick is
      // printed (artefacts/e2e/keys-picker-no-back.png).
      {"Backspace on a picker's empty filter keeps the picker",
       {pickerShown(), shot("keys-picker-no-back"), press({"BackSpace"}), settled(),
        never("the picker ended", [](KeyTable &t) { return t.picker->state() == QProcess::NotRunning; }),
        typed("bet"), settled(), press({"Return"}), picked("beta\n")}},
      // Left in a submenu's typed filter moves its caret; Return runs what the filter shows.
      {"Left in a submenu's typed filter stays in the submenu",
       {opened("menu", "Menu Rows"), pressSeen({"ctrl+b"}), typed("pick sub"), settled(), pressSeen({"Return"}),
        typed("sub t"), settled(), press({"Left"}), settled(), press({"Return"}), heard({"menu two"})}},
      // A form's fields in order both ways, the password field too; Ctrl+Z and Ctrl+C on a checkbox
      // run no action.
      {"Shift+Tab leaves a form's password field backwards, and a checkbox runs no Ctrl+Z",
       {opened("account", "Account Form"), focused("account user"), typed("ada"), press({"Tab"}), settled(), typed("pw"), press({"shift+Tab"}),
        settled(), press({"End"}), typed("x"), press({"Tab", "Tab"}), settled(), press({"ctrl+z", "ctrl+c"}), settled(),
        press({"space"}), settled(), press({"ctrl+Return"}),
        heard({R"(account {"agree":true,"secret":"pw","user":"adax"})"})}},
      // A closed dropdown among a command's arguments keeps the selection on Down and Up.
      {"Down and Up on an argument's closed dropdown keep the command",
       {typed("deploy site"), searchIs("deploy site"), settled(), press({"Tab"}), settled(), press({"Down", "Up"}),
        settled(), press({"space"}), settled(), press({"Down", "Down", "Return"}), settled(), press({"Return"}),
        scriptReceived(QStringLiteral("deploysite"), QStringLiteral("local"))}},
      // Page Down scrolls a detail from the start, before its text is clicked.
      {"Page Down and Page Up scroll a detail from the start",
       {opened("notes", "Long Notes"), pressSeen({"Next"}), shot("keys-detail-paged"), pressSeen({"Prior"})}},
      // Once its text is clicked, Shift with the arrows selects on from the click, into the notes
      // below, and the copy takes what is selected.
      {"Shift and the arrows select a clicked detail's text",
       {opened("notes", "Long Notes"), clickAt(0.5, 0.3), settled(), press({"shift+Down", "shift+Down"}), settled(),
        press({"ctrl+c"}), clipboardMatches(QStringLiteral(R"(Note \d+\.\n\nNote \d+\.)"))}},
      // Home and End take a detail to its end and back; in its clicked text they move the caret,
      // from where Shift+End selects the line (artefacts/e2e/keys-detail-end.png).
      {"Home and End scroll a detail, and move a clicked text's caret",
       {opened("notes", "Long Notes"), pressSeen({"End"}), shot("keys-detail-end"), pressSeen({"Home"}),
        clickAt(0.5, 0.3), settled(), press({"Home", "shift+End"}), settled(), press({"ctrl+c"}),
        clipboardMatches(QStringLiteral(R"(^Note \d+\.$)"))}},
      // Ctrl+Z and Ctrl+V are no action's, on a detail's page nor in its clicked text.
      {"Ctrl+Z and Ctrl+V run no action of a detail, its text clicked or not",
       {opened("detail", "Quiz Card"), press({"ctrl+z", "ctrl+v"}), settled(), clickAt(0.3, 0.4), settled(),
        press({"ctrl+z", "ctrl+v", "ctrl+a", "ctrl+c"}), settled(), press({"F2"}), heard({"detail reveal"})}},
      // A form's file picker keeps Backspace, which never leaves the form (nor asks), and Return,
      // which opens its chooser.
      {"Backspace on a form's file picker stays in the form, and Return opens the chooser",
       {opened("attach", "Attach Note"), focused("attach name"), typed("ada"), press({"Tab"}), settled(),
        press({"BackSpace"}), settled(), titleIs("Attach Note"), press({"Return"}),
        until(
            "the file dialog",
            [](KeyTable &t) { return !t.xdo.visibleWindows(QStringLiteral("Select a file")).isEmpty(); },
            [](KeyTable &) { return std::string("none"); }),
        press({"Escape"}),
        until(
            "the dialog closed", [](KeyTable &t) { return t.xdo.visibleWindows(QStringLiteral("Select a file")).isEmpty(); },
            [](KeyTable &) { return std::string("a dialog"); }),
        titleIs("Attach Note"), settled(), press({"shift+Tab"}), settled(), press({"End"}), typed("x"),
        press({"ctrl+Return"}),
        until(
            "the form saved with the name typed",
            [](KeyTable &t) { return t.lastHeard().startsWith("attach ") && t.lastHeard().contains(R"("name":"adax")"); },
            [](KeyTable &t) { return t.heardInRow().join(", ").toStdString(); })}},
      // Tab beside the search bar's dropdown leaves the keyboard where typing and Down still work.
      {"Tab in the clipboard history keeps typing and Down working",
       {clipboardCopiedTwice({QStringLiteral("older copy"), QStringLiteral("newer copy")}), press({"Tab"}), settled(),
        typed("c"), searchIs("c"), press({"BackSpace"}), searchIs(""), settled(), press({"Tab", "Down"}), settled(),
        press({"Return"}), clipboardMatches(QStringLiteral("^older copy$"))}},
      {"Tab in an extension's list with a dropdown keeps typing and Down working",
       {opened("orchard", "Orchard Shelf"), heard({"orchard apple"}), press({"Tab"}), settled(), press({"Down"}),
        heard({"orchard apple", "orchard pear"}), press({"Tab"}), settled(), typed("plu"), searchIs("plu")}},
      // The sign-in's Continue says what it waits for: no browser here, so the address to open by
      // hand, which its button copies; Escape still gives the sign-in up
      // (artefacts/e2e/keys-sign-in-waiting.png).
      {"the sign-in overlay's Continue shows what it waits for, and Escape gives it up",
       {opened("signin", "Acme Sign In"), pressSeen({"Return"}), pressSeen({"Return"}), shot("keys-sign-in-waiting"),
        press({"Tab"}), settled(), press({"Return"}),
        clipboardMatches(QStringLiteral(R"(^https://auth\.example/authorize\?)")), pressSeen({"Escape"}),
        atTheRoot(), typed("q"), searchIs("q")}},

      // The settings from the keyboard: their search finds Script Commands by its name, Tab and
      // Space open its folder chooser, a typed path and Return choose that folder, and the page
      // that asked stays, with the keyboard on its picker (artefacts/e2e/keys-settings-folder-*.png).
      {"a folder typed into the settings' chooser is chosen with Return, and the page stays",
       {[](KeyTable &t, std::string &why) {
          QDir().mkpath(t.profile.root() + "/picked scripts");
          if (!delivered(t, t.xdo.key({QStringLiteral("ctrl+comma")}), why))
            return false;
          QString settings;
          if (testsupport::waitUntil(
                  [&] {
                    settings = t.xdo.visibleWindows(QStringLiteral("Orvanta Settings")).value(0);
                    return !settings.isEmpty() && t.xdo.focusedWindow() == settings;
                  },
                  std::chrono::seconds(60)))
            return true;
          why = "the settings did not show with the keyboard";
          return false;
        },
        settled(), typed("script"), settled(), pressSeen({"Return"}), shot("keys-settings-folder-page"),
        [](KeyTable &t, std::string &why) {
          // The header of the page, the right of the settings window's top band.
          const std::optional<QRect> frame = t.xdo.geometry(t.xdo.visibleWindows(QStringLiteral("Orvanta Settings")).value(0));
          if (!frame) {
            why = "no settings window";
            return false;
          }
          t.header = QRect(frame->x() + 260, frame->y() + 4, frame->width() - 330, 36);
          t.headerSeen = t.xvfb.screen().copy(t.header);
          return true;
        },
        press({"Tab"}), settled(), pressSeen({"space"}), shot("keys-settings-folder-chooser"),
        [](KeyTable &t, std::string &why) { return delivered(t, t.xdo.type(t.profile.root() + "/picked scripts"), why); },
        settled(), press({"Return"}),
        [](KeyTable &t, std::string &why) {
          const QString chosen = t.profile.root() + "/picked scripts";
          if (!testsupport::waitUntil([&] { return readSettings(t.settings).value("providers").toObject().value("scripts")
                                                      .toObject().value("preferences").toObject().value("customDirs")
                                                      .toArray().contains(chosen); },
                                      std::chrono::seconds(30))) {
            why = "the settings hold no folder chosen: " + readFile(t.settings).toStdString();
            return false;
          }
          return true;
        },
        shot("keys-settings-folder-chosen"),
        never("another page shows",
              [](KeyTable &t) {
                const QImage now = t.xvfb.screen().copy(t.header).convertToFormat(QImage::Format_Grayscale8);
                const QImage before = t.headerSeen.convertToFormat(QImage::Format_Grayscale8);
                int differing = 0;
                for (int y = 0; y < now.height(); ++y)
                  for (int x = 0; x < now.width(); ++x)
                    differing += std::abs(now.constScanLine(y)[x] - before.constScanLine(y)[x]) > 48;
                return differing > 40;
              }),
        // The picker has the keyboard again: Space opens the chooser once more, Escape closes it,
        // and a second Escape the settings.
        pressSeen({"space"}), pressSeen({"Escape"}), press({"Escape"}),
        until(
            "the settings closed",
            [](KeyTable &t) { return t.xdo.visibleWindows(QStringLiteral("Orvanta Settings")).isEmpty(); },
            [](KeyTable &) { return std::string("the settings window"); })}},

      // Up with any modifiers at the root's first row recalls the search history.
      {"Ctrl+Up at the root's first row recalls the last search",
       {typed("quiz card"), searchIs("quiz card"), settled(), press({"Return"}), titleIs("Quiz Card"), closed(),
        reopened(), searchIs(""), settled(), press({"ctrl+Up"}), searchIs("quiz card")}},
      {"a long list's keys after the action panel",
       {opened("list", "Thirty Rows"), pressSeen({"ctrl+b"}), pressSeen({"Escape"}),
        press({"F2", "Down", "Return"}), heard({"list reveal r1", "list open r2"})}},

      // Ctrl and a digit that an action declares runs it; the digits no action claims pick rows,
      // and the hints leave the claimed ones out (artefacts/e2e/keys-tags-hints.png).
      {"a tag picker's Ctrl+1 and Ctrl+2, and Ctrl+3 that picks a row",
       {opened("tags", "Tag Picker"), hintsShot("keys-tags-hints"), press({"ctrl+1", "ctrl+2"}),
        heard({"tags red t1", "tags green t1"}), press({"ctrl+3"}),
        heard({"tags red t1", "tags green t1", "tags continue t3"})}},
      // The hints' band shades the row ends toward the background the window draws: over a row
      // that is not selected it is not seen, where it was a pale band (artefacts/e2e/keys-hints-band.png).
      {"the quick-access band is the window's own background",
       {opened("list", "Thirty Rows"),
        [](KeyTable &t, std::string &why) {
          if (!delivered(t, t.xdo.keyDown(QStringLiteral("ctrl")), why))
            return false;
          testsupport::settle(std::chrono::milliseconds(500));
          t.xvfb.waitUntilStill();
          t.saveScreen(QStringLiteral("keys-hints-band.png"));
          const QImage screen = t.xvfb.screen();
          t.xdo.keyUp(QStringLiteral("ctrl"));
          const std::optional<QRect> frame = t.xdo.geometry(t.window);
          if (!frame) {
            why = "no window";
            return false;
          }
          // Down the band's right edge and a column left of it, in the list, where that column
          // shows the background: the band's side must show it too.
          const QRgb background = screen.pixel(frame->right() - 160, frame->top() + frame->height() / 2 + 60);
          int rows = 0;
          int pale = 0;
          for (int y = frame->top() + 120; y < frame->bottom() - 80; ++y) {
            if (screen.pixel(frame->right() - 160, y) != background)
              continue;
            ++rows;
            const QColor band = screen.pixelColor(frame->right() - 8, y);
            const QColor under = QColor(background);
            pale += std::abs(band.red() - under.red()) + std::abs(band.green() - under.green()) +
                        std::abs(band.blue() - under.blue()) >
                    3;
          }
          if (rows > 50 && pale * 20 < rows)
            return true;
          why = std::format("{} of {} lines of the band stand out from the background", pale, rows);
          return false;
        }}},

      // A quiz's actions on the plain arrows run while nothing is typed; a letter bound alone
      // types, and with text typed the arrows move its cursor.
      {"a quiz's arrows, and the typed text's cursor",
       {opened("quiz", "Question 1 of 3"), press({"Right", "Left"}), heard({"quiz next", "quiz previous"}),
        shot("extension-arrow-actions"), typed("n"), searchIs("n"), press({"Left"}), typed("o"), searchIs("on"),
        heard({"quiz next", "quiz previous"})}},

      // Forms: Return submits a form of one text field and is the field's in a longer one; leaving
      // typed, unsaved text asks first.
      {"Return submits an extension's form of one field",
       {opened("single", "One Field"), focused("single name"), typed("ada"), press({"Return"}), heard({R"(single {"name":"ada"})"})}},
      {"Return in an extension's form of two fields submits nothing, Ctrl+Return does",
       {opened("double", "Two Fields"), focused("double name"), typed("ada"), press({"Return"}), settled(), press({"ctrl+Return"}),
        heard({R"(double {"city":"","name":"ada"})"})}},
      {"Return submits the alias form",
       {typed("zephyr"), searchIs("zephyr"), settled(), pressSeen({"ctrl+b"}), typed("set alias"), settled(),
        press({"Return"}), titleIs("Set alias - Zephyr Notes"), typed("zz"), press({"Return"}),
        settingsHold(QStringLiteral("\"zz\"")), atTheRoot()}},
      {"Escape from the alias form with a typed alias asks, and keeps it on Return",
       {typed("zephyr"), searchIs("zephyr"), settled(), pressSeen({"ctrl+b"}), typed("set alias"), settled(),
        press({"Return"}), titleIs("Set alias - Zephyr Notes"), typed("qq"), settled(), pressSeen({"Escape"}),
        shot("keys-alias-asks"), pressSeen({"Return"}), titleIs("Set alias - Zephyr Notes"), typed("x"),
        press({"Return"}), settingsHold(QStringLiteral("\"qqx\"")), atTheRoot()}},

      // At the line bound a field stays editable: a key that would cross it is not typed, and
      // Backspace takes characters back (artefacts/e2e/keys-wide-fields.png).
      {"keys past the line bound in an extension's text field and text area, then Backspace",
       {opened("wide", "Wide Fields"), focused("wide line"), press({"End"}), typed("wwwwwwwwww"), press({"BackSpace", "BackSpace", "BackSpace"}),
        press({"Tab"}), settled(), press({"ctrl+End"}), typed("www"), shot("keys-wide-fields"),
        press({"BackSpace", "BackSpace"}), press({"ctrl+Return"}), heard({"wide 8189 8190"})}},
      {"keys past the line bound in the snippet form, then Backspace and Ctrl+Return",
       {copied(QString(8191, u'w')), snippetFormOpened(), typed("Wide"), press({"Tab"}), settled(), press({"ctrl+v"}),
        settled(), press({"ctrl+End"}), typed("www"), shot("keys-snippet-line-bound"), press({"BackSpace", "BackSpace"}),
        press({"ctrl+Return"}), snippetSaved(QStringLiteral("Wide"), QString(8190, u'w')), atTheRoot()}},
      {"a paste past the bound into an empty content is refused, and the field takes typing",
       {copied(QString(70'000, u'p')), snippetFormOpened(), typed("Refused"), press({"Tab"}), settled(),
        press({"ctrl+v"}), shot("keys-snippet-paste-refused"), typed("typed"), press({"ctrl+Return"}),
        snippetSaved(QStringLiteral("Refused"), QStringLiteral("typed")), atTheRoot()}},

      // The root's list and search field.
      {"Ctrl+J and Ctrl+K move in the root list, and Return launches the first match",
       {typed("zeph"), searchIs("zeph"), press({"ctrl+j", "ctrl+k", "Return"}), until(
            "the launch of Zephyr Notes", [=](KeyTable &t) { return t.apps.launched() == zephyrLaunched(t); },
            [](KeyTable &t) { return t.apps.launched().join(", ").toStdString(); }),
        hidden(), never("an item was disabled", [](KeyTable &t) { return readFile(t.settings).contains("enabled"); })}},
      {"a megabyte pasted into the root search is cut to what it holds, said, and the keys go on",
       {copied(QString(1'000'000, u'q')), press({"ctrl+v"}), searchIs(std::string(16384, 'q')),
        shot("keys-root-long-paste"), typed("z"), searchIs(std::string(16384, 'q') + "z"), press({"BackSpace"}),
        searchIs(std::string(16384, 'q'))}},
      {"the root hears typing once the panel closes with Escape",
       {typed("zeph"), searchIs("zeph"), pressSeen({"ctrl+b"}), press({"Escape"}), typed("yr"),
        searchIs("zephyr"), press({"Escape"}), searchIs("")}},
      {"the root hears typing once the panel closes with its own key",
       {typed("zeph"), searchIs("zeph"), pressSeen({"ctrl+b"}), press({"ctrl+b"}), typed("yr"),
        searchIs("zephyr")}},
      {"the root hears typing once an action in the panel keeps the window open",
       {typed("zeph"), searchIs("zeph"), pressSeen({"ctrl+b"}), typed("add to favorites"), settled(),
        press({"Return"}), settled(), typed("yr"), searchIs("zephyr"), settingsHold(QStringLiteral("zephyr"))}},
      {"Return after the panel closed runs the selected item",
       {typed("zeph"), searchIs("zeph"), pressSeen({"ctrl+b"}), press({"Escape", "Return"}), until(
            "the launch of Zephyr Notes", [=](KeyTable &t) { return t.apps.launched().contains(t.apps.zephyrLink); },
            [](KeyTable &t) { return t.apps.launched().join(", ").toStdString(); })}},
      // What an item is given (a favourite, an alias) is no use of it: never launched, the one
      // given an alias does not outrank the favourite that the name matches as well.
      {"an alias given to an item never launched leaves the favourite first",
       {typed("memo pad"), searchIs("memo pad"), settled(), press({"ctrl+b"}), settled(), typed("add to favorites"),
        settled(), press({"Return"}), settingsHold(QStringLiteral("memo")), settled(), press({"Escape"}),
        searchIs(""), typed("sticky memo"), searchIs("sticky memo"), settled(), press({"ctrl+b"}), settled(),
        typed("set alias"), settled(), press({"Return"}), titleIs("Set alias - Sticky Memo"), typed("sm"),
        press({"Return"}), settingsHold(QStringLiteral("\"sm\"")), atTheRoot(), press({"Escape"}), searchIs(""),
        typed("memo"), searchIs("memo"),
        settled(), press({"Return"}), lastLaunched(QStringLiteral("Memo Pad"))}},
      {"Ctrl+J and Ctrl+K in the clipboard history move and remove nothing",
       {clipboardCopiedTwice(), press({"ctrl+j", "ctrl+k", "ctrl+j"}), typed("c"), searchIs("c"),
        never("a move removed an entry", [](KeyTable &t) { return t.clipboardEntries() != t.clipboardKept; })}},

      // A kind chosen once is remembered: the history reopens on it, and where it hides all that is
      // kept the empty list names it and Return shows all kinds again, whose first entry the next
      // Return copies (artefacts/e2e/keys-clipboard-kind-empty.png).
      {"the clipboard history's remembered kind that hides all is named, and Return shows all",
       {clipboardCopiedTwice(), pressSeen({"ctrl+p"}), typed("Images"), settled(), press({"Return"}), settled(),
        press({"Escape"}), atTheRoot(),
        [](KeyTable &t, std::string &why) {
          const auto run = t.orvanta({QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/clipboard/history")});
          if (run.exitCode == 0 && testsupport::waitUntil([&] { return !t.atRoot(); }, std::chrono::seconds(30)))
            return true;
          why = "the history did not open again";
          return false;
        },
        shot("keys-clipboard-kind-empty"), pressSeen({"Return"}), shot("keys-clipboard-kind-all"), press({"Return"}),
        hidden()}},

      // Scripts: a full-output view's actions and Escape, dropdown and text arguments.
      {"a full-output script's view offers its actions and Escape leaves it",
       {typed("nightly"), searchIs("nightly"), press({"Return"}), titleStarts("Done in "),
        scriptReceived(QStringLiteral("report"), QStringLiteral("run\n")), pressSeen({"ctrl+b"}),
        press({"Return"}), scriptReceived(QStringLiteral("report"), QStringLiteral("run\nrun\n")), press({"Escape"}),
        atTheRoot(), typed("q"), searchIs("q")}},
      {"a script's dropdown argument is picked from the keyboard and reaches the script",
       {typed("deploy site"), searchIs("deploy site"), settled(), press({"Tab"}), settled(), press({"Return"}),
        settled(), shot("keys-script-dropdown-choices"), press({"Down", "Down", "Return"}), settled(),
        press({"Tab"}), settled(), press({"Return"}), scriptReceived(QStringLiteral("deploysite"), QStringLiteral("local"))}},
      {"Return after a dropdown pick runs the script, and Space opens the choices again",
       {typed("deploy to"), searchIs("deploy to"), settled(), press({"Tab"}), settled(), press({"Return"}),
        settled(), press({"Down", "Down", "Return"}), settled(), press({"space"}), settled(), typed("stag"), settled(),
        press({"Return"}), settled(),
        never("a pick ran the script", [](KeyTable &t) { return !t.received(QStringLiteral("deployto")).isEmpty(); }),
        press({"Return"}), scriptReceived(QStringLiteral("deployto"), QStringLiteral("stage")), hidden()}},
      {"Up in reopened dropdown choices moves to the choice above",
       {typed("deploy now"), searchIs("deploy now"), settled(), press({"Tab"}), settled(), press({"space"}),
        settled(), press({"Down", "Down", "Return"}), settled(), press({"space"}), settled(), press({"Up"}),
        settled(), press({"Return"}), settled(), press({"Return"}),
        scriptReceived(QStringLiteral("deploynow"), QStringLiteral("stage"))}},
      {"Up in an argument field keeps the search and the argument",
       {typed("greet everyone"), searchIs("greet everyone"), settled(), press({"Return"}),
        scriptReceived(QStringLiteral("greet"), QStringLiteral("hi")), hidden(),
        reopened(),
        searchIs(""), settled(), typed("note down"), searchIs("note down"), settled(), press({"Tab"}), settled(),
        typed("milk"), settled(), press({"Up"}), settled(), searchIs("note down"), press({"Return"}),
        scriptReceived(QStringLiteral("note"), QStringLiteral("milk"))}},
      {"Tab reaches a command's arguments with a default AI model, and asks it without arguments",
       {typed("greet someone"), searchIs("greet someone"), settled(), press({"Tab"}), settled(),
        shot("keys-tab-argument-with-ai"), typed("Ada"), press({"Return"}),
        scriptReceived(QStringLiteral("hello"), QStringLiteral("Ada")), hidden(),
        reopened(),
        searchIs(""), typed("what is a pangram"), searchIs("what is a pangram"), settled(), press({"Tab"}),
        entrypointIs("ai:quick")}},

      // A link's argument goes by the name its field shows ("name"), in any case, as by its own
      // ("argument1"); one that names no argument is said to be not used, and is not: the script
      // is found in the search as though typed, its field waits, red, and what is typed there
      // runs it, not the row that was selected before
      // (artefacts/e2e/keys-link-argument-question.png, keys-link-argument-missing.png).
      {"a link's argument named as its field shows it reaches the script",
       {handedToTheUrlHandler(personLink(R"({"Name":"Cy","colour":"red"})")), shot("keys-link-argument-question"),
        press({"Tab"}), settled(), press({"Return"}), scriptLastLine(QStringLiteral("person"), QStringLiteral("Cy"))}},
      {"a link's argument by its own name, then one that names none, which waits for the field",
       {handedToTheUrlHandler(personLink(R"({"argument1":"Dee"})")), press({"Tab"}), settled(), press({"Return"}),
        scriptLastLine(QStringLiteral("person"), QStringLiteral("Dee")), hidden(), reopened(), atTheRoot(),
        handedToTheUrlHandler(personLink(R"({"colour":"red"})")), press({"Tab"}), settled(), pressSeen({"Return"}),
        searchIs("Greet Person"), shot("keys-link-argument-missing"), typed("Eve"), settled(), press({"Return"}),
        scriptLastLine(QStringLiteral("person"), QStringLiteral("Eve"))}},

      // The action panel shows each action's own key: the arrows of a deck's first actions, not
      // the Return keys they are given too, and Ctrl+H, which the launcher keeps for a move, as
      // the launcher's, said once in the extension's log; Ctrl+H runs nothing
      // (artefacts/e2e/keys-panel-own-keys.png).
      {"the action panel shows each action's own key, and the launcher's own as such",
       {opened("deck", "Flash Deck"), pressSeen({"ctrl+b"}), shot("keys-panel-own-keys"), pressSeen({"Escape"}),
        press({"ctrl+h"}), settled(), press({"Right", "Left", "Return"}),
        heard({"deck next", "deck previous", "deck next"}),
        until(
            "the extension's log telling of Ctrl+H once",
            [](KeyTable &t) {
              return extensionLogCount(t, QStringLiteral("Orvanta keeps the shortcut Ctrl+H of the action \"Hide Hints\"")) == 1;
            },
            [](KeyTable &t) {
              return std::to_string(extensionLogCount(t, QStringLiteral("Orvanta keeps the shortcut"))) + " lines";
            })}},

      // An extension's long list and grid, paged through.
      {"Page Down, Page Up, Home and End move through a long list",
       {opened("rows", "Many Rows"), heard({"rows r1"}), press({"Next"}),
        until(
            "a page down", [](KeyTable &t) { return t.heardInRow().size() == 2; },
            [](KeyTable &t) { return t.heardInRow().join(", ").toStdString(); }),
        [](KeyTable &t, std::string &why) {
          const int page = t.lastHeard().mid(6).toInt() - 1;
          if (page > 1 && page < 20) {
            t.page = page;
            return true;
          }
          why = "a page of " + std::to_string(page) + " rows";
          return false;
        },
        shot("keys-extension-list-paged"), selects([](KeyTable &t) {
          return Moves{{{"Next"}, "rows r" + QString::number(1 + 2 * t.page)},
                       {{"Prior"}, "rows r" + QString::number(1 + t.page)},
                       {{"End"}, "rows r500"},
                       {{"Next", "Up"}, "rows r499"},
                       {{"Home"}, "rows r1"},
                       {{"ctrl+End"}, "rows r500"},
                       {{"ctrl+Home"}, "rows r1"},
                       {{"Prior", "Down"}, "rows r2"}};
        }),
        typed("o"), searchIs("o"), press({"Home"}), typed("R"), press({"End"}), typed("w"), searchIs("Row")}},
      {"Page Down, Page Up, Home and End move through a grid by whole rows",
       {opened("cells", "Many Cells"), heard({"cells c1"}), press({"Right", "Next"}),
        until(
            "a page down in the second column",
            [](KeyTable &t) {
              const int cell = t.lastHeard().mid(7).toInt();
              return cell > 2 && (cell - 2) % 5 == 0;
            },
            [](KeyTable &t) { return t.heardInRow().join(", ").toStdString(); }),
        shot("keys-extension-grid-paged"), selects([](KeyTable &) {
          return Moves{{{"Prior"}, "cells c2"},
                       {{"End"}, "cells c200"},
                       {{"Home"}, "cells c1"},
                       {{"ctrl+End"}, "cells c200"},
                       {{"ctrl+Home"}, "cells c1"}};
        })}},
      // An extension form's file picker opens its dialog as the launcher's own: over it, with the
      // keyboard, which Escape there shows (artefacts/e2e/keys-file-dialog.png).
      {"a form's file picker opens its dialog over the launcher, with the keyboard",
       {opened("pick", "Pick File"),
        [](KeyTable &t, std::string &) {
          t.xvfb.waitUntilStill();
          t.screenBefore = t.xvfb.screen();
          return true;
        },
        press({"space"}),
        [](KeyTable &t, std::string &why) {
          QString dialog;
          if (!testsupport::waitUntil(
                  [&] { return !(dialog = t.xdo.visibleWindows(QStringLiteral("Select a file")).value(0)).isEmpty(); },
                  std::chrono::seconds(30))) {
            why = "no file dialog showed";
            return false;
          }
          t.xvfb.waitUntilStill();
          t.saveScreen(QStringLiteral("keys-file-dialog.png"));
          const QStringList stack = t.xdo.stackFromTop();
          if (t.xdo.transientFor(dialog) != t.window)
            why = "the dialog is no transient of the launcher";
          else if (stack.indexOf(dialog) < 0 || stack.indexOf(dialog) > stack.indexOf(t.window))
            why = "the dialog stands below the launcher";
          else if (!testsupport::waitUntil([&] { return t.xdo.focusedWindow() == dialog; }, std::chrono::seconds(30)))
            why = "the dialog has no keyboard: " + t.xdo.focusedWindow().toStdString();
          else if (!dialogSeen(t, dialog, why))
            return false;
          else
            return true;
          return false;
        },
        press({"Escape"}),
        until(
            "the dialog closed", [](KeyTable &t) { return t.xdo.visibleWindows(QStringLiteral("Select a file")).isEmpty(); },
            [](KeyTable &) { return std::string("a dialog"); }),
        titleIs("Pick File")}},
      // Markdown pictures named in the assets' subfolders show as the top-level ones do, with the
      // size hint, and none from past the assets folder (artefacts/e2e/keys-gallery.png).
      {"markdown pictures in the assets' subfolders show, and none from beside the assets",
       {opened("gallery", "Sticker Book"),
        until(
            "the three pictures",
            [](KeyTable &t) {
              const QImage screen = t.xvfb.screen();
              return pixelsNear(screen, QColor(0, 0, 230)) >= 122 * 164 * 9 / 10 &&
                     pixelsNear(screen, QColor(230, 0, 0)) >= 60 * 40 * 9 / 10 &&
                     pixelsNear(screen, QColor(0, 200, 0)) >= 40 * 40 * 9 / 10;
            },
            [](KeyTable &t) {
              const QImage screen = t.xvfb.screen();
              return std::format("{} blue, {} red and {} green pixels", pixelsNear(screen, QColor(0, 0, 230)),
                                 pixelsNear(screen, QColor(230, 0, 0)), pixelsNear(screen, QColor(0, 200, 0)));
            }),
        shot("keys-gallery"),
        never("the picture from beside the assets showed",
              [](KeyTable &t) { return pixelsNear(t.xvfb.screen(), QColor(230, 0, 230)) > 0; })}},
      // A row's empty tag, or empty text, leaves its place empty: no pill
      // (artefacts/e2e/keys-empty-tags.png).
      {"an empty tag on a list row is not drawn",
       {opened("pills", "Tag Rows"),
        [](KeyTable &t, std::string &why) {
          const std::optional<QRect> frame = t.xdo.geometry(t.window);
          if (!frame || !t.xdo.mouseMove(QPoint(1, 1))) {
            why = "no window";
            return false;
          }
          t.xvfb.waitUntilStill();
          t.saveScreen(QStringLiteral("keys-empty-tags.png"));
          // The right end of the rows below the selected first one, against the empty list below.
          const QImage screen = t.xvfb.screen();
          const QRect ends(frame->right() - 160, frame->top() + 115, 148, 90);
          const QColor background = screen.pixelColor(frame->right() - 20, frame->bottom() - 80);
          int drawn = 0;
          for (int y = ends.top(); y <= ends.bottom(); ++y)
            for (int x = ends.left(); x <= ends.right(); ++x)
              drawn += std::abs(screen.pixelColor(x, y).lightness() - background.lightness()) > 6;
          if (drawn == 0)
            return true;
          why = std::to_string(drawn) + " pixels drawn where the empty accessories are";
          return false;
        }}},
      // A controlled field's first value is no edit: onChange hears what the person types, and
      // the typed value is what the form submits.
      {"a controlled form tells onChange of the person's edits, not of its first value",
       {opened("draft", "Draft Note"), never("onChange heard of the first value", [](KeyTable &t) {
          return !t.heardInRow().isEmpty();
        }),
        press({"ctrl+a"}), typed("Bo"), heard({"draft change B", "draft change Bo"}), press({"Return"}),
        heard({"draft change B", "draft change Bo", R"(draft {"name":"Bo"})"})}},
      // Values a timer sets are the extension's own: told to onChange, neither the first value nor
      // a binding loop in the log; leaving, its worker's end is logged as a normal end.
      {"a form whose value a timer sets logs no binding loop, and its worker ends without an error",
       {opened("clock", "Ticking Form"),
        until(
            "onChange of the timer's values alone",
            [](KeyTable &t) {
              const QStringList lines = t.heardInRow();
              return !lines.isEmpty() && lines.last() == QStringLiteral("clock change tick 3") &&
                     std::ranges::all_of(lines, [](const QString &line) {
                       return line.startsWith(QStringLiteral("clock change tick ")) && !line.endsWith(QStringLiteral(" 0"));
                     });
            },
            [](KeyTable &t) { return t.heardInRow().join(", ").toStdString(); }),
        never("a binding loop was logged", [](KeyTable &t) { return t.server->log().contains("Binding loop detected"); }),
        press({"Escape"}), atTheRoot(),
        until(
            "the worker's end", [](KeyTable &t) { return t.server->log().contains("Worker keys:clock ended"); },
            [](KeyTable &) { return std::string("no line of it"); }),
        never("a normal end was logged as a failure",
              [](KeyTable &t) { return t.server->log().contains("exited with code"); })}},
      // A script saved while the text matches nothing takes the selection from the fallback, as
      // typed text does: Return runs it, not Search Files (artefacts/e2e/keys-new-result.png).
      {"a new result takes the selection from the fallback",
       {typed("Fruit"), searchIs("Fruit"), settled(),
        [](KeyTable &t, std::string &why) {
          t.xvfb.waitUntilStill();
          const QImage before = t.xvfb.screen();
          writeFile(t.profile.localAppData() + "/orvanta/data/scripts/fruit.sh",
                    "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Fruit Basket\n# @orvanta.mode silent\n"
                    "printf 'ran' >> '" + t.runs.toUtf8() + "/fruit'\n");
          QFile::setPermissions(t.profile.localAppData() + "/orvanta/data/scripts/fruit.sh",
                                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
          // Its row comes in above the fallback.
          if (t.xvfb.waitUntilChangedFrom(before))
            return true;
          why = "the script's row did not show";
          return false;
        },
        shot("keys-new-result"), press({"Return"}), scriptReceived(QStringLiteral("fruit"), QStringLiteral("ran"))}},
      // Last, as it takes the model's server away: Quick AI says whom it could not reach, where,
      // and what to do (artefacts/e2e/keys-quick-ai-server-gone.png).
      {"Quick AI with the model's server gone says whom it could not reach",
       {[](KeyTable &t, std::string &) {
          t.lab.stop();
          return true;
        },
        typed("what is a pangram"), searchIs("what is a pangram"), settled(), press({"Tab"}), entrypointIs("ai:quick"),
        shot("keys-quick-ai-server-gone")}},
    };
    // The last row takes the model's server away.
    const Row last = rows.back();
    rows.pop_back();
    std::ranges::move(typedWhileOpening(), std::back_inserter(rows));
    std::ranges::move(pagesPopupsAndKeptKeys(), std::back_inserter(rows));
    rows.push_back(last);
    return rows;
  }();
  return all;
}

TEST_F(KeyTable, TheFirstOfEachPairOfRows) { runRows(0); }

TEST_F(KeyTable, TheSecondOfEachPairOfRows) { runRows(1); }

// A command's name typed whole, then Return, runs that command: not a longer one that the
// catalogue lists first, nor one used before.
TEST_F(LauncherKeys, ReturnOnACommandsWholeNameRunsThatCommand) {
  // "Open Last AI Chat" was used once, a minute ago; nothing else was.
  writeFile(profile.localAppData() + "/orvanta/data/metadata.json",
            QStringLiteral(R"({"visited":{"ai:last-chat":{"last_visited_at":%1,"visit_count":1}}})")
                .arg(QDateTime::currentSecsSinceEpoch() - 60)
                .toUtf8());
  ASSERT_NO_FATAL_FAILURE(startShown());

  // "Create Shortcut from Active Tab" is listed before "Create Shortcut" and needs a browser.
  type(QStringLiteral("Create Shortcut"));
  ASSERT_TRUE(waitForSearchText("Create Shortcut")) << log();
  settle();
  keys({QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([] { return describedState() && describedState()->entrypoint == "manage-shortcuts:create"; },
                                     std::chrono::seconds(30)))
      << "opened " << (describedState() ? describedState()->entrypoint : std::string("nothing")) << "\n" << log();
  EXPECT_FALSE(log().contains("No browser connected")) << log();
  keys({QStringLiteral("Escape")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return atRoot(); }, std::chrono::seconds(30))) << log();
  keys({QStringLiteral("Escape")});
  ASSERT_TRUE(waitForSearchText("")) << log();

  // "AI Chat" opens the chat window, not the last conversation in the launcher.
  type(QStringLiteral("ai chat"));
  ASSERT_TRUE(waitForSearchText("ai chat")) << log();
  settle();
  keys({QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return !xdo.visibleWindows(QStringLiteral("AI Chat — Orvanta")).isEmpty(); },
                                     std::chrono::seconds(30)))
      << "opened " << (describedState() ? describedState()->entrypoint : std::string("nothing")) << "\n" << log();
  EXPECT_NE(describedState() ? describedState()->entrypoint : std::string(), "ai:last-chat");
}

// A full-output script that prints one line of 1.1 MB, then floods its view with tens of megabytes
// with and without line ends: the view shows the newest output and says that earlier output was
// dropped, the server answers its endpoint all the while, and SIGTERM still ends it cleanly.
TEST_F(LauncherKeys, AFloodingFullOutputScriptLeavesTheServerAnswering) {
  // Light pixels of a page of the long line's rows, and of a page of short lines; the launcher's
  // own texts around an empty view light about 1,500.
  constexpr int kDrawnLongLine = 20000;
  constexpr int kDrawnShortLines = 3500;
  const QString scripts = profile.localAppData() + "/orvanta/data/scripts";
  const QString stage = profile.root() + "/stage";
  const QByteArray stageText = stage.toUtf8();
  writeFile(scripts + "/flood.sh",
            "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Flood Output\n# @orvanta.mode fullOutput\n"
            "head -c 1100000 /dev/zero | tr '\\0' a; echo; echo 'long line printed'\n"
            "touch '" + stageText + ".line'\n"
            "while [ ! -e '" + stageText + ".go' ]; do sleep 0.05; done\n"
            "while [ ! -e '" + stageText + ".stop' ]; do\n"
            "  head -c 10000000 /dev/zero | tr '\\0' b; yes 'a line of output' | head -c 10000000\n"
            "  touch '" + stageText + ".flooding'\n"
            "done\n"
            "echo; echo 'flood over'\n");
  ASSERT_NO_FATAL_FAILURE(startShown());
  const auto ping = [&] {
    return testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("ping")},
                                   testsupport::keyringEnvironment(profile))
               .exitCode == 0;
  };

  type(QStringLiteral("flood output"));
  ASSERT_TRUE(waitForSearchText("flood output")) << log();
  keys({QStringLiteral("Return")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(stage + ".line"); }, std::chrono::seconds(60)))
      << log();
  // The giant line is on screen, broken into lines the text area lays out piece by piece.
  EXPECT_TRUE(ping()) << "the server answers while the long line is shown\n" << log();
  // The text edit draws a large text only around where it last drew: the view once stayed
  // blank after the long line until more output came.
  EXPECT_TRUE(testsupport::waitUntil([&] { return lightPixels() > kDrawnLongLine; }, std::chrono::seconds(30)))
      << "the long line is drawn: " << lightPixels() << " light pixels";
  // Only for the picture: the progress toast's spinner never lets the screen hold still.
  testsupport::settle(std::chrono::milliseconds(1000));
  saveScreen(QStringLiteral("keys-full-output-long-line.png"));

  writeFile(stage + ".go", "");
  ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(stage + ".flooding"); }, std::chrono::seconds(120)))
      << log();
  // Still flooding: every request is answered meanwhile.
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(ping()) << "ping " << i << " during the flood\n" << log();
  EXPECT_FALSE(navigationTitle().value_or("").starts_with("Done in")) << "the flood was still running";
  saveScreen(QStringLiteral("keys-full-output-flood.png"));

  writeFile(stage + ".stop", "");
  ASSERT_TRUE(testsupport::waitUntil([&] { return navigationTitle().value_or("").starts_with("Done in"); },
                                     std::chrono::seconds(120)))
      << log();
  EXPECT_TRUE(navigationTitle().value_or("").ends_with("(exit=0)")) << navigationTitle().value_or("");
  settle();
  EXPECT_GT(lightPixels(), kDrawnShortLines) << "the end of the output is drawn";
  saveScreen(QStringLiteral("keys-full-output-flood-done.png"));
  EXPECT_TRUE(ping());
  EXPECT_EQ(server->signalAndWait(SIGTERM), 0) << log();
}

// A dictation history holding a dictation of 30 MB, searched as a person does: the typed words
// of its beginning find it and a word only its far end holds does not, each keystroke answered
// while the endpoint keeps answering (artefacts/e2e/keys-huge-dictation-*.png).
TEST_F(LauncherKeys, AHugeDictationIsFoundByItsFirstWordsWhileTheServerAnswers) {
  QByteArray huge = "Meeting notes of the quarterly review ";
  while (huge.size() < 30'000'000)
    huge += "and then we talked about it ";
  huge += "farewell";
  writeFile(profile.localAppData() + "/orvanta/data/dictation-history.json",
            R"({"entries":[{"text":"a short farewell","createdAt":1700000200,"durationMs":2000},)"
            R"({"text":")" + huge + R"(","createdAt":1700000100,"durationMs":4000}]})");
  ASSERT_NO_FATAL_FAILURE(startShown());
  const auto ping = [&] {
    return testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("ping")},
                                   testsupport::keyringEnvironment(profile))
               .exitCode == 0;
  };
  const auto run = testsupport::runProgram(QStringLiteral("orvanta"),
                                           {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/dictation/history")},
                                           testsupport::keyringEnvironment(profile));
  ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !atRoot(); }, std::chrono::seconds(30))) << log();
  settle();
  saveScreen(QStringLiteral("keys-huge-dictation-list.png"));

  for (const char *words : {"meeting notes", "farewell"}) {
    SCOPED_TRACE(words);
    const QString typed = QString::fromLatin1(words);
    for (const QChar c : typed) {
      type(QString(c));
      EXPECT_TRUE(ping()) << "the endpoint answers between keystrokes\n" << log();
    }
    EXPECT_TRUE(waitForSearchText(words)) << log();
    settle();
    saveScreen(QStringLiteral("keys-huge-dictation-%1.png").arg(QString(typed).replace(u' ', u'-')));
    keys(QStringList(typed.size(), QStringLiteral("BackSpace")));
    EXPECT_TRUE(waitForSearchText("")) << log();
  }
  EXPECT_TRUE(ping());
}

// A snippet of 30 MB in one paragraph, opened in Manage Snippets as a person opens it: its preview
// shows, and a click into it, Ctrl+A and Ctrl+C copy the preview as it reads, one paragraph with
// no line break where it is laid out in pieces; Escape leaves the view, and the view goes quietly
// (artefacts/e2e/keys-huge-snippet.png).
TEST_F(LauncherKeys, AHugeSnippetsPreviewIsCopiedAsItReadsAndEscapeLeavesIt) {
  QByteArray huge = "Dear reader, ";
  while (huge.size() < 30'000'000)
    huge += "clause ";
  writeFile(profile.localAppData() + "/orvanta/data/snippets/snippets.json",
            R"([{"id":"huge","name":"A letter","data":{"text":")" + huge + R"("},"createdAt":1700000000}])");
  ASSERT_NO_FATAL_FAILURE(startShown());
  const QString window = xdo.visibleWindows(kTitle).value(0);
  const std::optional<QRect> frame = xdo.geometry(window);
  ASSERT_TRUE(frame) << xdo.lastError().toStdString();
  const auto run = testsupport::runProgram(QStringLiteral("orvanta"),
                                           {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/snippets/manage")},
                                           testsupport::keyringEnvironment(profile));
  ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !atRoot(); }, std::chrono::seconds(30))) << log();
  // The preview fills the right of the window below the search bar: on the dark theme, light text.
  const QRect pane(frame->x() + frame->width() / 2, frame->y() + frame->height() / 5, frame->width() / 2 - 20,
                   frame->height() / 2);
  const auto previewShown = [&] {
    const QImage screen = xvfb.screen().convertToFormat(QImage::Format_Grayscale8);
    int light = 0;
    for (int y = pane.top(); y <= pane.bottom() && y < screen.height(); ++y)
      for (int x = pane.left(); x <= pane.right() && x < screen.width(); ++x)
        light += screen.constScanLine(y)[x] > 150 ? 1 : 0;
    return light > 2000;
  };
  ASSERT_TRUE(testsupport::waitUntil(previewShown, std::chrono::seconds(60))) << log();
  settle();
  saveScreen(QStringLiteral("keys-huge-snippet.png"));

  ASSERT_TRUE(xdo.mouseMove(pane.center()));
  ASSERT_TRUE(xdo.mouseDown());
  ASSERT_TRUE(xdo.mouseUp());
  settle();
  keys({QStringLiteral("ctrl+a")});
  settle();
  keys({QStringLiteral("ctrl+c")});
  const QProcessEnvironment display = xvfb.environment(QProcessEnvironment::systemEnvironment());
  QString copied;
  EXPECT_TRUE(testsupport::waitUntil([&] {
    copied = QString::fromUtf8(
        testsupport::runProgram(QStringLiteral("orvanta-test-get-clipboard"), {}, display).standardOutput);
    return copied.startsWith(u"Dear reader, clause clause");
  }, std::chrono::seconds(30))) << copied.left(200).toStdString() << "\n" << log();
  EXPECT_GE(copied.size(), 16'000);
  EXPECT_EQ(copied.left(16'000).indexOf(u'\n'), -1) << "a line break at " << copied.indexOf(u'\n');

  keys({QStringLiteral("Escape")});
  settle();
  saveScreen(QStringLiteral("keys-huge-snippet-escaped.png"));
  EXPECT_TRUE(testsupport::waitUntil([&] { return atRoot(); }, std::chrono::seconds(30))) << log();
  settle();
  EXPECT_FALSE(log().contains("TypeError")) << log();
}

// A megabyte pasted into Create Snippet's Content, as a person pastes what they copied in another
// program: the field says it was not pasted and stays editable, the endpoint answers while it
// comes in, and the snippet saved holds what was typed after, even when the server is asked to
// end right after the save.
TEST_F(LauncherKeys, AMegabytePastedIntoASnippetsContentIsRefusedWhileTheServerAnswers) {
  QByteArray pasted;
  for (int line = 0; pasted.size() < 1'000'000; ++line)
    pasted += "Line " + QByteArray::number(line) + " of the pasted text, with words to wrap\n";
  const QString source = profile.root() + "/pasted.txt";
  writeFile(source, pasted);
  ASSERT_NO_FATAL_FAILURE(startShown());
  const auto ping = [&] {
    QElapsedTimer timer;
    timer.start();
    const bool answered = testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("ping")},
                                                  testsupport::keyringEnvironment(profile))
                              .exitCode == 0;
    longestPing = std::max(longestPing, timer.elapsed());
    return answered;
  };
  const auto run = testsupport::runProgram(QStringLiteral("orvanta"),
                                           {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/snippets/create")},
                                           testsupport::keyringEnvironment(profile));
  ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !atRoot(); }, std::chrono::seconds(30))) << log();
  settle();
  // The title first, then Tab into Content.
  type(QStringLiteral("Pasted"));
  keys({QStringLiteral("Tab")});
  settle();
  const QImage before = xvfb.screen();

  auto helper = std::make_unique<QProcess>();
  helper->setProcessEnvironment(xvfb.environment(QProcessEnvironment::systemEnvironment()));
  helper->start(testsupport::programPath(QStringLiteral("orvanta-test-set-clipboard")), {"--file", source, "60"});
  ASSERT_TRUE(helper->waitForReadyRead(10000)) << helper->readAllStandardError().toStdString();
  helpers.push_back(std::move(helper));
  longestPing = 0;
  keys({QStringLiteral("ctrl+v")});
  // Until the screen has shown the paste and held still, every ping in between is answered.
  QImage shown = before;
  QElapsedTimer still;
  still.start();
  bool answered = true;
  testsupport::waitUntil([&] {
    answered = ping();
    const QImage now = xvfb.screen();
    if (now != shown) {
      shown = now;
      still.restart();
    }
    return !answered || (shown != before && still.elapsed() >= 200);
  }, std::chrono::seconds(60));
  EXPECT_TRUE(answered) << "the endpoint stopped answering\n" << log();
  RecordProperty("longest_ping_ms", int(longestPing));
  std::printf("longest ping while pasting: %lld ms\n", static_cast<long long>(longestPing));
  saveScreen(QStringLiteral("keys-snippet-pasted.png"));

  // The field takes typing as before; Ctrl+Return saves.
  type(QStringLiteral("typed after"));
  settle();
  keys({QStringLiteral("ctrl+Return")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return atRoot(); }, std::chrono::seconds(30))) << log();
  EXPECT_TRUE(ping()) << log();
  // The write runs in the background: the person quits at once, and the file holds the snippet.
  ASSERT_EQ(server->signalAndWait(SIGTERM), 0) << log();
  const QJsonArray saved =
      QJsonDocument::fromJson(readFile(profile.localAppData() + "/orvanta/data/snippets/snippets.json")).array();
  ASSERT_EQ(saved.size(), 1) << log();
  EXPECT_EQ(saved.at(0).toObject().value("name").toString(), QStringLiteral("Pasted"));
  EXPECT_EQ(saved.at(0).toObject().value("data").toObject().value("text").toString(), QStringLiteral("typed after"));
}

// Gone, or a zombie waiting for whoever inherited it: nothing runs any more.
bool processGone(qint64 pid) {
  if (::kill(pid_t(pid), 0) != 0)
    return true;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return true;
  const QByteArray text = stat.readAll();
  const qsizetype end = text.lastIndexOf(')');
  return end >= 0 && text.mid(end + 2, 1) == "Z";
}

// A full-output script opened in the launcher and still running, with a child of its own, when the
// server is asked to end: the server ended in a moment, and the script and its child ran on. Now
// its process group ends with the server.
TEST_F(LauncherKeys, AFullOutputScriptStillRunningEndsWithTheServerAndAllItStarted) {
  const QString scripts = profile.localAppData() + "/orvanta/data/scripts";
  const QString stage = profile.root() + "/stage";
  const QByteArray stageText = stage.toUtf8();
  writeFile(scripts + "/wait.sh",
            "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Long Wait\n# @orvanta.mode fullOutput\n"
            "echo waiting\nsleep 300 &\necho $! > '" + stageText + ".child'\necho $$ > '" + stageText +
                ".script'\nwait\n");
  ASSERT_NO_FATAL_FAILURE(startShown());

  type(QStringLiteral("long wait"));
  ASSERT_TRUE(waitForSearchText("long wait")) << log();
  keys({QStringLiteral("Return")});
  const auto written = [&](const char *name) { return !readFile(stage + name).isEmpty(); };
  ASSERT_TRUE(testsupport::waitUntil([&] { return written(".child") && written(".script"); }, std::chrono::seconds(60)))
      << log();
  const qint64 script = readFile(stage + ".script").trimmed().toLongLong();
  const qint64 child = readFile(stage + ".child").trimmed().toLongLong();
  ASSERT_GT(script, 0);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(testsupport::waitUntil([&] { return !atRoot(); }, std::chrono::seconds(30)))
      << "its output view\n" << log();
  EXPECT_FALSE(navigationTitle().value_or("").starts_with("Done in")) << "the script runs while the server ends";
  // Only for the picture: the progress toast's spinner never lets the screen hold still.
  testsupport::settle(std::chrono::milliseconds(1000));
  saveScreen(QStringLiteral("keys-full-output-running.png"));

  EXPECT_EQ(server->signalAndWait(SIGTERM), 0) << log();
  EXPECT_TRUE(
      testsupport::waitUntil([&] { return processGone(script) && processGone(child); }, std::chrono::seconds(30)))
      << "the script's group runs on\n"
      << log();
  EXPECT_TRUE(server->log().contains("Ended 1 script commands still running")) << log();
  // Nothing of it is left behind should the server have failed to end it.
  if (!processGone(script) || !processGone(child))
    ::kill(-pid_t(script), SIGKILL);
}

} // namespace

namespace {

// Saved links go by "quicklink" elsewhere: typed so, the root list offers the commands that create
// and manage them and the saved link itself, each run from the keyboard (Return on the first,
// second and third row), where it once offered only the file search.
TEST_F(LauncherKeys, QuicklinkFindsTheSavedLinkCommandsAndTheSavedLinks) {
  const QString zephyr = profile.root() + "/desktop/Program Files/Zephyr Notes/ZephyrNotes.exe";
  writeFile(profile.localAppData() + "/orvanta/data/shortcuts/shortcuts.json",
            QJsonDocument(QJsonArray{QJsonObject{{"id", "sct-0123456789ab"},
                                                 {"name", "Team Wiki"},
                                                 {"icon", ""},
                                                 {"url", "https://wiki.example/"},
                                                 {"app", "win32:" + zephyr.toLower()},
                                                 {"openCount", 0},
                                                 {"createdAt", 1700000000},
                                                 {"updatedAt", 1700000000}}})
                .toJson());
  ASSERT_NO_FATAL_FAILURE(startShown());

  QStringList reached;
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    // The server's own word: a window search of a busy display may come back empty.
    if (const auto state = describedState(); !state || !state->open) {
      ASSERT_EQ(testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("open")},
                                        testsupport::keyringEnvironment(profile))
                    .exitCode,
                0);
      ASSERT_TRUE(testsupport::waitUntil([] { return describedState() && describedState()->open; }, std::chrono::seconds(30)));
    }
    type(QStringLiteral("quicklink"));
    ASSERT_TRUE(waitForSearchText("quicklink")) << log();
    settle();
    if (row == 0)
      saveScreen(QStringLiteral("keys-quicklink.png"));
    const qsizetype launches = apps.launched().size();
    keys(QStringList(row, QStringLiteral("Down")) << QStringLiteral("Return"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !atRoot() || apps.launched().size() > launches; },
                                       std::chrono::seconds(30)))
        << log();
    if (apps.launched().size() > launches) {
      EXPECT_EQ(readFile(apps.desktopFile).count("https://wiki.example/"), 1) << "the link went to the program";
      reached.append(QStringLiteral("the link"));
      ASSERT_TRUE(waitForHidden()) << log();
      continue;
    }
    reached.append(QString::fromStdString(navigationTitle().value_or("")));
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return atRoot(); }, std::chrono::seconds(30))) << log();
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(waitForSearchText("")) << log();
  }
  reached.sort();
  EXPECT_EQ(reached.join(", ").toStdString(), "Create Shortcut, Manage Shortcuts, the link");

  // "link" finds them too, among what else the word matches.
  if (const auto state = describedState(); !state || !state->open) {
    const auto opened = testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("open")},
                                                testsupport::keyringEnvironment(profile));
    ASSERT_EQ(opened.exitCode, 0) << opened.standardError.toStdString();
  }
  ASSERT_TRUE(testsupport::waitUntil([] { return describedState() && describedState()->open; }, std::chrono::seconds(30)));
  type(QStringLiteral("link"));
  ASSERT_TRUE(waitForSearchText("link")) << log();
  settle();
  saveScreen(QStringLiteral("keys-link.png"));
}

} // namespace

namespace {

// The Windows Settings pages show an icon a person can read where the Windows icon fonts are
// missing, not the empty box of a character the font stood in for lacks: the first row's icon
// lights more than a box's outline would (artefacts/e2e/keys-settings-icon.png).
TEST_F(LauncherKeys, WindowsSettingsRowsShowAnIconWithoutTheWindowsIconFont) {
  ASSERT_NO_FATAL_FAILURE(startShown());
  const QRect frame = xdo.geometry(xdo.visibleWindows(kTitle).value(0)).value_or(QRect());
  ASSERT_FALSE(frame.isEmpty());
  type(QStringLiteral("bluetooth"));
  ASSERT_TRUE(waitForSearchText("bluetooth")) << log();
  settle();
  saveScreen(QStringLiteral("keys-settings-icon.png"));
  // The first row's icon, left of its title: a cog lights about 120 pixels, a box's outline 40.
  const QImage screen = xvfb.screen().convertToFormat(QImage::Format_Grayscale8);
  int lit = 0;
  for (int y = frame.y() + 100; y < frame.y() + 130; ++y)
    for (int x = frame.x() + 10; x < frame.x() + 42; ++x)
      lit += screen.constScanLine(y)[x] > 150;
  EXPECT_GT(lit, 80) << "the first row's icon lights " << lit << " pixels";
}

} // namespace

namespace {

// The root list as it opens, after a restart of a profile with a What's New item, favourites and
// suggestions, and after the person had moved far down before closing: each time it shows its
// first row at the top, just as a new query starts it (typed and erased). Only the list is
// compared, not the search field's caret nor the footer's clock (artefacts/e2e/keys-root-*.png).
TEST_F(LauncherKeys, TheRootListOpensAtItsFirstRowAfterARestartAndAfterMovingDown) {
  const QString quartz = profile.root() + "/desktop/Program Files/Quartz Paint/QuartzPaint.exe";
  writeFile(settings, QJsonDocument(QJsonObject{{"favorites", QJsonArray{"applications:win32:" + quartz.toLower(),
                                                                         "clipboard:history"}}})
                          .toJson());
  ASSERT_NO_FATAL_FAILURE(startShown());
  // A suggestion of one's own: a program run from the list.
  type(QStringLiteral("zeph"));
  ASSERT_TRUE(waitForSearchText("zeph")) << log();
  keys({QStringLiteral("Return")});
  ASSERT_TRUE(waitForHidden()) << log();
  ASSERT_EQ(server->signalAndWait(SIGTERM), 0) << log();
  server.reset();

  ASSERT_NO_FATAL_FAILURE(startShown());
  ASSERT_TRUE(xdo.mouseMove(QPoint(2, 2)));
  const QRect frame = xdo.geometry(xdo.visibleWindows(kTitle).value(0)).value_or(QRect());
  ASSERT_FALSE(frame.isEmpty());
  const QRect list(frame.x(), frame.y() + 64, frame.width(), frame.height() - 64 - 44);
  const auto listShown = [&](const QString &name) {
    settle();
    saveScreen(name);
    return xvfb.screen().copy(list);
  };
  // Rows drawn again differ from their first drawing in the odd edge pixel of a glyph; a list
  // scrolled by as little as a row differs nearly everywhere there is text.
  const auto clearlyDiffering = [](const QImage &a, const QImage &b) {
    const QImage first = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage second = b.convertToFormat(QImage::Format_Grayscale8);
    int count = 0;
    for (int y = 0; y < std::min(first.height(), second.height()); ++y)
      for (int x = 0; x < std::min(first.width(), second.width()); ++x)
        count += std::abs(first.constScanLine(y)[x] - second.constScanLine(y)[x]) > 48;
    return count;
  };
  const QImage opened = listShown(QStringLiteral("keys-root-restarted.png"));

  type(QStringLiteral("x"));
  ASSERT_TRUE(waitForSearchText("x")) << log();
  keys({QStringLiteral("BackSpace")});
  ASSERT_TRUE(waitForSearchText("")) << log();
  const QImage started = listShown(QStringLiteral("keys-root-started.png"));
  EXPECT_LT(clearlyDiffering(opened, started), 200) << "the list opened after the restart differs from its start";

  keys(QStringList(14, QStringLiteral("Down")));
  settle();
  saveScreen(QStringLiteral("keys-root-moved-down.png"));
  keys({QStringLiteral("Escape")});
  ASSERT_TRUE(waitForHidden()) << log();
  ASSERT_EQ(testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("open")},
                                    testsupport::keyringEnvironment(profile))
                .exitCode,
            0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return xdo.visibleWindows(kTitle).size() == 1 && describedState()->open; },
                                     std::chrono::seconds(30)));
  const QImage reopened = listShown(QStringLiteral("keys-root-reopened.png"));
  EXPECT_LT(clearlyDiffering(reopened, started), 200) << "the list reopened where it was left";
}

} // namespace

namespace {

// A saved link made as a newcomer makes it, "Open with" left as the form starts it on a desktop
// that names no web browser: Return after its argument opens the link, as the panel's "Open
// shortcut" does after a restart, where before nothing opened and nothing said why.
TEST_F(LauncherKeys, ALinkLeftOnTheDefaultApplicationOpensFromTheRootAndItsPanel) {
  ASSERT_NO_FATAL_FAILURE(startShown());
  type(QStringLiteral("Create Shortcut"));
  ASSERT_TRUE(waitForSearchText("Create Shortcut")) << log();
  settle();
  keys({QStringLiteral("Return")});
  ASSERT_TRUE(testsupport::waitUntil([] { return describedState() && describedState()->entrypoint == "manage-shortcuts:create"; },
                                     std::chrono::seconds(30)))
      << log();
  settle();
  type(QStringLiteral("Qt Docs"));
  keys({QStringLiteral("Tab")});
  type(QStringLiteral("https://doc.qt.io/search?q={argument}"));
  settle();
  saveScreen(QStringLiteral("keys-link-form.png"));
  keys({QStringLiteral("ctrl+Return")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return atRoot(); }, std::chrono::seconds(30))) << log();
  const QString store = profile.localAppData() + "/orvanta/data/shortcuts/shortcuts.json";
  const QJsonArray saved = QJsonDocument::fromJson(readFile(store)).array();
  ASSERT_EQ(saved.size(), 1) << readFile(store).toStdString();
  EXPECT_EQ(saved.at(0).toObject().value("app").toString(), QStringLiteral("default"));
  keys({QStringLiteral("Escape")});
  ASSERT_TRUE(waitForSearchText("")) << log();

  const auto opened = [&](const QString &link) { return apps.launched().contains(link); };
  type(QStringLiteral("Qt Docs"));
  ASSERT_TRUE(waitForSearchText("Qt Docs")) << log();
  settle();
  keys({QStringLiteral("Tab")});
  type(QStringLiteral("QAction"));
  settle();
  keys({QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return opened(QStringLiteral("https://doc.qt.io/search?q=QAction")); },
                                     std::chrono::seconds(30)))
      << "launched " << apps.launched().join(", ").toStdString() << "\n" << log();
  saveScreen(QStringLiteral("keys-link-opened.png"));
  EXPECT_TRUE(waitForHidden()) << log();
  EXPECT_TRUE(log().contains("Shell-opening https://doc.qt.io/search?q=QAction")) << log();

  // As stored, after a restart, through the panel.
  ASSERT_EQ(server->signalAndWait(SIGTERM), 0) << log();
  server.reset();
  ASSERT_NO_FATAL_FAILURE(startShown());
  type(QStringLiteral("Qt Docs"));
  ASSERT_TRUE(waitForSearchText("Qt Docs")) << log();
  settle();
  keys({QStringLiteral("Tab")});
  type(QStringLiteral("QWidget"));
  settle();
  keys({QStringLiteral("ctrl+b")});
  settle();
  saveScreen(QStringLiteral("keys-link-panel.png"));
  keys({QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return opened(QStringLiteral("https://doc.qt.io/search?q=QWidget")); },
                                     std::chrono::seconds(30)))
      << "launched " << apps.launched().join(", ").toStdString() << "\n" << log();
  EXPECT_TRUE(waitForHidden()) << log();
}

} // namespace

namespace {

// "Remove entry" (Ctrl+X) in the clipboard history asks first, where it removed at once: the
// question opens on "Cancel", so Return keeps the entry and the history stays open; Right and
// Return confirm, and only then is the entry gone.
TEST_F(LauncherKeys, RemovingAClipboardEntryAsksFirstAndRemovesOnlyOnceConfirmed) {
  writeFile(settings, R"({"encrypt_sensitive_data":false})");
  ASSERT_NO_FATAL_FAILURE(startShown());
  ASSERT_TRUE(server->waitForLog("Clipboard server windows started successfully.")) << log();
  ASSERT_NO_FATAL_FAILURE(copyTwiceAndOpenTheHistory());
  const std::string history = navigationTitle().value_or("");
  settle();

  // Each key below answers with a change on the screen (the question opens, its choice moves, it
  // closes), waited for before the next key, so a busy machine cannot take a key meant for the
  // question before it shows.
  QImage before = xvfb.screen();
  keys({QStringLiteral("ctrl+x")});
  ASSERT_TRUE(xvfb.waitUntilChangedFrom(before)) << "no question\n" << log();
  saveScreen(QStringLiteral("keys-clipboard-remove-asked.png"));
  EXPECT_EQ(clipboardEntries(), 2) << "removed without asking\n" << log();
  before = xvfb.screen();
  keys({QStringLiteral("Return")});
  ASSERT_TRUE(xvfb.waitUntilChangedFrom(before)) << "the question stayed\n" << log();
  // The question has closed: the search field takes the keyboard again.
  type(QStringLiteral("c"));
  ASSERT_TRUE(waitForSearchText("c")) << log();
  EXPECT_EQ(clipboardEntries(), 2) << "Return on the question's default removed\n" << log();
  EXPECT_EQ(navigationTitle(), history) << "Return reached the entry instead of the question";
  keys({QStringLiteral("BackSpace")});
  ASSERT_TRUE(waitForSearchText("")) << log();
  settle();

  before = xvfb.screen();
  keys({QStringLiteral("ctrl+x")});
  ASSERT_TRUE(xvfb.waitUntilChangedFrom(before)) << "no question\n" << log();
  before = xvfb.screen();
  keys({QStringLiteral("Right")});
  ASSERT_TRUE(xvfb.waitUntilChangedFrom(before)) << "Right did not reach the question\n" << log();
  saveScreen(QStringLiteral("keys-clipboard-remove-confirm.png"));
  keys({QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return clipboardEntries() == 1; }, std::chrono::seconds(30))) << log();
  EXPECT_EQ(navigationTitle(), history);
  EXPECT_TRUE(describedState() && describedState()->open) << log();
}

} // namespace
