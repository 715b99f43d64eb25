/*
 * Puts a headless launcher into the state a QML test asks for and sends it input. Most methods
 * turn plain QML values (strings, lists, maps) into the program's own types and pass them to the
 * navigation controller, the services or the launcher, while key and input method events go
 * through Qt's event delivery. Several methods call ensureRoot() first, which pushes a root view
 * the first time only. The list and root models created here are handed to the JavaScript engine,
 * which deletes them once no script refers to them.
 */
#include "server/qml/tests/launcher_fixture.h"

#include "server/calculator/views/calculator_answer_actions.h"
#include "server/commands/abstract_cmd.h"
#include "server/config/keybind_manager.h"
#include "server/config/keyboard_shortcut.h"
#include "server/core/application_context.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/launcher/abstract_ask_ai_availability.h"
#include "server/launcher/ask_ai_offer.h"
#include "server/launcher/footer_menu.h"
#include "server/launcher/launcher_window.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_search_model.h"
#include "server/views/action_panel_controller.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/alert_model.h"
#include "server/views/alert_widget.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/overlay_controller.h"
#include "server/views/section_list_model.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/root/test_root_items.h"

#include <QCoreApplication>
#include <QCursor>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QWindow>

#include <utility>
#include <vector>

namespace {

// One list item, read from its map once when the section is built, so later changes to the test's
// map do not reach it.
struct ItemData {
  QString title;
  QString subtitle;
  QString icon;
  std::vector<ListItemAccessory> accessories;
  QString shortcut;
  bool draggable = false;
};

// A bare string is short for a map with only a title: "Mail" gives the same item as {title:
// "Mail"}. Missing keys become empty strings, no accessories and not draggable.
ItemData itemFrom(const QVariant &value) {
  if (value.typeId() == QMetaType::QString)
    return {.title = value.toString()};
  const QVariantMap map = value.toMap();
  ItemData item{.title = map.value("title").toString(),
                .subtitle = map.value("subtitle").toString(),
                .icon = map.value("icon").toString(),
                .shortcut = map.value("shortcut").toString(),
                .draggable = map.value("draggable").toBool()};
  for (const QVariant &entry : map.value("accessories").toList()) {
    const QVariantMap a = entry.toMap();
    ListItemAccessory accessory{.text = a.value("text").toString(), .tooltip = a.value("tooltip").toString(),
                                .isTag = a.value("tag").toBool()};
    // Left unset without a name, because a QColor made from an empty string would be an invalid
    // colour rather than none.
    if (const QString color = a.value("color").toString(); !color.isEmpty())
      accessory.color = QColor(color);
    item.accessories.push_back(std::move(accessory));
  }
  return item;
}

// Serves the items in the order of the map's "items" list. The item methods index the vector
// without a check, so callers must stay within 0 to count() - 1.
class DataSection : public SectionSource {
public:
  explicit DataSection(const QVariantMap &map) : m_title(map.value("title").toString()) {
    for (const QVariant &value : map.value("items").toList())
      m_items.push_back(itemFrom(value));
  }

  QString title() const override { return m_title; }
  int count() const override { return int(m_items.size()); }
  QString itemTitle(int item) const override { return m_items[std::size_t(item)].title; }
  QString itemSubtitle(int item) const override { return m_items[std::size_t(item)].subtitle; }
  std::optional<ImageURL> itemIcon(int item) const override {
    const QString &name = m_items[std::size_t(item)].icon;
    if (name.isEmpty())
      return std::nullopt;
    return ImageURL::fromIconName(name);
  }
  std::vector<ListItemAccessory> itemAccessories(int item) const override { return m_items[std::size_t(item)].accessories; }
  // No text means an empty shortcut; the parser is only asked when there is something to parse.
  Keyboard::Shortcut itemShortcut(int item) const override {
    const QString &text = m_items[std::size_t(item)].shortcut;
    return text.isEmpty() ? Keyboard::Shortcut() : Keyboard::Shortcut::fromString(text);
  }
  bool isDraggable(int item) const override { return m_items[std::size_t(item)].draggable; }
  std::unique_ptr<ActionPanelState> actionPanel(int) override { return nullptr; }

private:
  QString m_title;
  std::vector<ItemData> m_items;
};

// The model owns its sections here; they go with it.
class DataListModel : public SectionListModel {
public:
  explicit DataListModel(ApplicationContext *context) { setContext(context, nullptr); }

  // Replaces the model's content. With `inPlace` the reload does not select the first item, as a
  // refresh of shown data would want; otherwise it does.
  void setSections(const QVariantList &sections, bool inPlace) {
    clearSources();
    // The old sections stay alive until this method returns, after the reload, so nothing the
    // model may still refer to while it resets is deleted too early. The move also leaves
    // m_sections empty for the new ones.
    std::vector<std::unique_ptr<DataSection>> old = std::move(m_sections);
    for (const QVariant &section : sections) {
      m_sections.push_back(std::make_unique<DataSection>(section.toMap()));
      addSource(m_sections.back().get());
    }
    // The setting is changed for this one reload and then put back, so an in-place update does not
    // affect how later resets select.
    const bool remembered = selectFirstOnReset();
    setSelectFirstOnReset(!inPlace);
    reload();
    setSelectFirstOnReset(remembered);
  }

private:
  std::vector<std::unique_ptr<DataSection>> m_sections;
};

// A view with no page of its own: what the header reads of the current view.
class FixtureView : public ViewHostBase {
public:
  FixtureView(QString placeholder, QUrl accessory, bool backButton, bool searchShown = true)
      : m_placeholder(std::move(placeholder)), m_accessory(std::move(accessory)), m_backButton(backButton),
        m_searchShown(searchShown) {}

  QUrl qmlComponentUrl() const override { return {}; }
  QVariantMap qmlProperties() const override { return {}; }
  QUrl searchAccessoryUrl() const override { return m_accessory; }
  QString initialSearchPlaceholderText() const override { return m_placeholder; }
  bool backButtonVisible() const override { return m_backButton; }
  bool searchVisible() const override { return m_searchShown; }

  // Changes the accessory while the view is shown; the signal tells listeners to read the URL
  // again, and it is emitted even if the URL is the same.
  void setAccessory(const QUrl &url) {
    m_accessory = url;
    emit searchAccessoryUrlChanged();
  }

private:
  QString m_placeholder;
  QUrl m_accessory;
  bool m_backButton;
  bool m_searchShown;
};

// A root item with an accessory text, as applications and commands show their state.
class AccessoryItem : public testsupport::TestPlainItem {
public:
  AccessoryItem(EntrypointId id, QString title, QString accessory, QString color)
      : TestPlainItem(std::move(id), std::move(title)), m_accessory(std::move(accessory)), m_color(std::move(color)) {}

  // An empty text means no accessory at all rather than an empty one, and the colour is set only
  // when it was named.
  std::vector<ListItemAccessory> accessories() const override {
    if (m_accessory.isEmpty())
      return {};
    ListItemAccessory accessory{.text = m_accessory};
    if (!m_color.isEmpty())
      accessory.color = QColor(m_color);
    return {accessory};
  }

private:
  QString m_accessory;
  QString m_color;
};

// A calculator that can answer a single sum, so a test decides by its search text whether an
// answer appears, with no real calculator engine behind it.
class OnePlusOne : public AbstractRootCalculator {
public:
  std::expected<RootCalculatorAnswer, RootCalculatorError> compute(const QString &expression) override {
    // Spaces do not matter: " 1 + 1 " is simplified to "1 + 1" and then stripped to "1+1", which
    // matches. Other text, such as "2+2" or an empty string, gives the error.
    if (expression.simplified().remove(u' ') != u"1+1")
      return std::unexpected(QStringLiteral("not an expression"));
    return RootCalculatorAnswer{.question = QStringLiteral("1+1"), .answer = QStringLiteral("2")};
  }
  // Stores nothing and returns a future that is already finished, so a caller need not wait for
  // it.
  QFuture<core::WriteResult> addRecord(const RootCalculatorAnswer &) override { return QtFuture::makeReadyValueFuture(core::WriteResult()); }
  std::unique_ptr<ActionPanelState> answerPanel(const RootCalculatorAnswer &answer,
                                                std::weak_ptr<AbstractRootCalculator> history) override {
    return calculatorAnswerPanel(answer, std::move(history));
  }
};

} // namespace

LauncherFixture::LauncherFixture(QObject *parent)
    : QObject(parent), m_launcher(std::make_unique<testsupport::HeadlessLauncher>()) {}

LauncherFixture::~LauncherFixture() = default;

config::Manager &LauncherFixture::config() const { return m_launcher->config(); }

// The engine is given a plain pointer; the launcher stays owned by this fixture.
void LauncherFixture::enter(QQmlEngine *engine) { qmlSingletonInstances().insert(engine, &m_launcher->launcher()); }

// The modifiers are those that hold after the event: Control is set on its own press and gone on
// its release. sendEvent delivers at once, so the event can live on the stack.
void LauncherFixture::pressControl() {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  QCoreApplication::sendEvent(m_launcher->window(), &press);
}

void LauncherFixture::releaseControl() {
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
  QCoreApplication::sendEvent(m_launcher->window(), &release);
}

void LauncherFixture::showAlert() {
  auto *alert = new CallbackAlertWidget();
  m_launcher->launcher().alertModel()->show(alert);
}

// Hiding passes a null host, and `url` is then ignored.
void LauncherFixture::setOverlayShown(bool shown, const QString &url) {
  m_launcher->overlay().setHost(shown ? new OverlayHost(QUrl(url)) : nullptr);
}

// The map handed over has this keybind alone, or nothing when `id` is empty, so keybinds from
// earlier calls are not carried along.
void LauncherFixture::setKeybind(const QString &id, const QString &shortcut) {
  std::map<std::string, std::string> keybinds;
  if (!id.isEmpty())
    keybinds.emplace(id.toStdString(), shortcut.toStdString());
  KeybindManager::instance()->loadFromConfig(keybinds);
}

// With `build` false the model gets no sections and is not reloaded, which leaves it in its state
// before any data until setSections() is called.
QObject *LauncherFixture::createListModel(const QVariantList &sections, bool build) {
  auto *model = new DataListModel(&m_launcher->context());
  if (build)
    model->setSections(sections, false);
  // The model has no parent, so without this a model returned to QML would depend on the engine's
  // default rule for who deletes it.
  QJSEngine::setObjectOwnership(model, QJSEngine::JavaScriptOwnership);
  return model;
}

void LauncherFixture::setSections(QObject *model, const QVariantList &sections, bool inPlace) {
  // DataListModel has no Q_OBJECT macro, so qobject_cast cannot name it and dynamic_cast is
  // needed. Objects of another type, and null, are ignored.
  if (auto *list = dynamic_cast<DataListModel *>(model))
    list->setSections(sections, inPlace);
}

void LauncherFixture::ensureRoot() {
  // The exchange sets the flag and returns its old value in one step, so the root view is pushed
  // on the first call and later calls return here.
  if (std::exchange(m_rooted, true))
    return;
  m_launcher->nav().pushView(new FixtureView(QStringLiteral("Search for apps and commands..."), {}, false));
}

// m_rooted stays set, so a later ensureRoot() does not push a second root view.
void LauncherFixture::leaveToRoot() { m_launcher->nav().popToRoot(true); }

// Pushes a view above the root, with a back button. The search field is shown unless the map sets
// "searchVisible" to false.
void LauncherFixture::pushView(const QVariantMap &options) {
  ensureRoot();
  m_launcher->nav().pushView(new FixtureView(options.value("placeholder").toString(),
                                             QUrl(options.value("accessory").toString()), true,
                                             options.value("searchVisible", true).toBool()));
}

void LauncherFixture::setAccessoryUrl(const QString &url) {
  // Does nothing when the current view is not one that this fixture pushed.
  if (auto *view = dynamic_cast<FixtureView *>(m_launcher->nav().currentView()))
    view->setAccessory(QUrl(url));
}

// Gives the current view one section of actions that do nothing when run, since only their titles,
// their shortcuts and the primary mark matter here. The shortcuts come from the Return preset, not
// from the caller.
void LauncherFixture::setActions(const QStringList &titles, bool primary) {
  ensureRoot();
  auto state = std::make_unique<ActionPanelState>();
  state->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  state->firstActionIsPrimary = primary;
  ActionPanelSectionState *section = state->addSection();
  for (const QString &title : titles)
    section->addAction(std::make_shared<StaticAction>(title, std::nullopt, std::function<void()>([] {})));
  m_launcher->nav().setActions(std::move(state));
}

// Each action uses its shortcut's text as its title, so a test can tell from the title which
// shortcut it belongs to. No preset is set here, unlike in setActions().
void LauncherFixture::setShortcutActions(const QStringList &shortcuts) {
  ensureRoot();
  auto state = std::make_unique<ActionPanelState>();
  ActionPanelSectionState *section = state->addSection();
  for (const QString &text : shortcuts) {
    auto action = std::make_shared<StaticAction>(text, std::nullopt, std::function<void()>([] {}));
    action->shortcuts = {Keyboard::Shortcut::fromString(text)};
    section->addAction(action);
  }
  m_launcher->nav().setActions(std::move(state));
}

void LauncherFixture::setFooterActions(const QStringList &titles) {
  auto state = std::make_unique<ActionPanelState>();
  ActionPanelSectionState *section = state->addSection();
  for (const QString &title : titles)
    section->addAction(std::make_shared<StaticAction>(title, std::nullopt, std::function<void()>([] {})));
  // This goes to the footer menu's own panel and not through the navigation controller, so no root
  // view is needed first.
  m_launcher->launcher().footerMenu()->panel()->setActionState(std::move(state));
}

void LauncherFixture::setNavigation(const QString &title, const QString &icon) {
  ensureRoot();
  m_launcher->nav().setNavigationTitle(title);
  // An empty name passes an empty image, which replaces an icon set earlier.
  m_launcher->nav().setNavigationIcon(icon.isEmpty() ? ImageURL() : ImageURL::fromIconName(icon));
}

void LauncherFixture::requestWindowSize(int width, int height) {
  m_launcher->nav().requestWindowSize(QSize(width, height));
}

void LauncherFixture::requestWindowRows(int rows, int headers) { m_launcher->nav().requestWindowRows(rows, headers); }

void LauncherFixture::setStatusBarVisible(bool visible) {
  ensureRoot();
  m_launcher->nav().setStatusBarVisible(visible);
}

// Adds the given items to root search through a new provider and returns a search model over the
// root items. Providers from earlier calls are not removed here, so their items stay registered
// beside the new ones.
QObject *LauncherFixture::createRootModel(const QVariantList &items) {
  ensureRoot();
  ServiceRegistry &services = m_launcher->services();
  // The manager is created on the first call and kept by the service registry; later calls add
  // their provider to the same one.
  if (!services.rootItemManager())
    services.setRootItemManager(std::make_unique<RootItemManager>(*services.config(), nullptr));
  // The running number gives each call its own provider id, "qml-test-1", then "qml-test-2", so
  // the same item id used in two calls still makes two different entrypoints.
  auto provider = std::make_unique<testsupport::TestRootProvider>(
      QStringLiteral("qml-test-%1").arg(++m_rootProviders));
  // Favorites and fallbacks are noted here and applied after the provider has been added and
  // reloaded, since the manager is asked about items by id and has to know them first.
  std::vector<std::pair<EntrypointId, QVariantMap>> marked;
  for (const QVariant &value : items) {
    const QVariantMap map = value.toMap();
    EntrypointId id{provider->uniqueId().toStdString(), map.value("id").toString().toStdString()};
    provider->items.push_back(std::make_shared<AccessoryItem>(
        id, map.value("title").toString(), map.value("accessory").toString(), map.value("accessoryColor").toString()));
    // The item above took a copy of the id, so it can be moved from here.
    if (map.value("favorite").toBool() || map.value("fallback").toBool())
      marked.emplace_back(std::move(id), map);
  }
  RootItemManager *manager = services.rootItemManager();
  manager->addProvider(std::move(provider));
  manager->reloadProviders();
  for (const auto &[id, map] : marked) {
    if (map.value("favorite").toBool())
      manager->setFavorite(id, true);
    if (map.value("fallback").toBool())
      manager->enableFallback(id);
    // Remembered for clearRootMarks(). An item that is both favorite and fallback is noted once,
    // as both marks are taken off together.
    m_rootMarks.push_back(id);
  }
  // The model is given the current view, which is why ensureRoot() runs at the top.
  auto *model = new RootSearchModel(&m_launcher->context(), m_launcher->nav().currentView());
  model->setCalculator(std::make_shared<OnePlusOne>());
  QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
  return model;
}

// Takes both marks off each noted item, whichever it had, so they do not carry over into the next
// test. The list is emptied by the exchange, so a second call does nothing. If createRootModel()
// was never called the list is empty and the manager is not used.
void LauncherFixture::clearRootMarks() {
  RootItemManager *manager = m_launcher->services().rootItemManager();
  for (const EntrypointId &id : std::exchange(m_rootMarks, {})) {
    manager->setFavorite(id, false);
    manager->disableFallback(id);
  }
}

void LauncherFixture::setLoading(bool loading) { m_launcher->nav().setLoading(loading); }

void LauncherFixture::setSearchRedacted(bool redacted) { m_launcher->nav().setSearchRedacted(redacted); }

void LauncherFixture::setSearchInteractive(bool interactive) { m_launcher->nav().setSearchInteractive(interactive); }

void LauncherFixture::setSearchText(const QString &text) { m_launcher->nav().setSearchText(text); }

namespace {

// An answer chosen by the test in place of a real check for AI; it never changes, so
// setAskAIAvailable() installs a new object for each call.
class FixedAskAIAvailability : public AbstractAskAIAvailability {
public:
  explicit FixedAskAIAvailability(bool available) : m_available(available) {}
  bool available() const override { return m_available; }

private:
  bool m_available;
};

} // namespace

void LauncherFixture::setAskAIAvailable(bool available) {
  m_launcher->launcher().askAI()->setAvailability(std::make_shared<FixedAskAIAvailability>(available));
}

QString LauncherFixture::searchText() const { return m_launcher->nav().searchText(); }

// Opens argument completion for arguments described as maps with name, type, placeholder, required
// and, for a choice, data.
void LauncherFixture::createCompleter(const QVariantList &args, const QString &icon) {
  std::vector<CommandArgument> arguments;
  for (const QVariant &value : args) {
    const QVariantMap map = value.toMap();
    CommandArgument arg{.name = map.value("name").toString(),
                        .type = CommandArgument::typeFromText(map.value("type").toString()),
                        .placeholder = map.value("placeholder").toString(),
                        .required = map.value("required").toBool()};
    // Choices are set only when the map has "data", so an argument without the key differs from
    // one with an empty list. Each entry is a map with a title and a value.
    if (map.contains("data")) {
      std::vector<CommandArgument::Choice> choices;
      for (const QVariant &choice : map.value("data").toList())
        choices.push_back({choice.toMap().value("title").toString(), choice.toMap().value("value").toString()});
      arg.data = std::move(choices);
    }
    arguments.push_back(std::move(arg));
  }
  const ImageURL url = icon.isEmpty() ? ImageURL(BuiltinIcon::Hammer) : ImageURL::fromIconName(icon);
  m_launcher->nav().createCompletion(arguments, url);
}

void LauncherFixture::destroyCompleter() { m_launcher->nav().destroyCompletion(); }

// Fills in values by position and keeps each argument's name. Surplus values are dropped and
// arguments without a value keep theirs: with three arguments and ["a"], only the first changes.
void LauncherFixture::setCompleterValues(const QStringList &values) {
  ArgumentValues next = m_launcher->nav().completionValues();
  for (std::size_t i = 0; i < next.size() && i < std::size_t(values.size()); ++i)
    next[i].second = values[qsizetype(i)];
  m_launcher->nav().setCompletionValues(next);
}

QStringList LauncherFixture::completerValues() const { return m_launcher->nav().argumentValues(); }

void LauncherFixture::showToast(const QString &title, const QString &message, int style) {
  // `style` is cast without a check, so it must be the number of an existing ToastStyle.
  m_launcher->services().toastService()->setToast(title, ToastStyle(style), message);
}

void LauncherFixture::clearToast() { m_launcher->services().toastService()->clear(); }

bool LauncherFixture::offersMove(QObject *view, KeyTarget::Move move) const {
  return KeyTarget::moverOf(view, move) != nullptr;
}

bool LauncherFixture::runMove(QObject *view, KeyTarget::Move move) { return KeyTarget::makeMove(view, move); }

// Sends a press and a release straight to the window, stamped from a clock that only moves
// forward. Separate presses are 400 ms apart and repeats 40 ms. Starting at 1000, a plain key is
// pressed at 1400 and released at 1480, and the next plain press comes at 1800.
void LauncherFixture::sendKey(QObject *window, int key, int modifiers, const QString &text, bool autoRepeat) {
  auto *target = qobject_cast<QWindow *>(window);
  if (!target)
    return;
  const auto mods = Qt::KeyboardModifiers::fromInt(modifiers);
  // A repeat comes as the display sends it: a release and a press of the same moment.
  const quint64 at = m_keyClock += autoRepeat ? 40 : 400;
  QKeyEvent press(QEvent::KeyPress, key, mods, text, autoRepeat);
  press.setTimestamp(at);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text, autoRepeat);
  // A repeat's release falls on the time of the next repeat's press: after a clock of 1000 the
  // first repeat is pressed at 1040 and released at 1080, and the second is pressed at 1080.
  release.setTimestamp(autoRepeat ? at + 40 : at + 80);
  QCoreApplication::sendEvent(target, &release);
}

// Sends a release without a press and without the repeat mark, which ends a key that a test held
// down through repeats.
void LauncherFixture::releaseKey(QObject *window, int key, int modifiers) {
  auto *target = qobject_cast<QWindow *>(window);
  if (!target)
    return;
  QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers::fromInt(modifiers));
  release.setTimestamp(m_keyClock += 40);
  QCoreApplication::sendEvent(target, &release);
}

// Acts as an input method: `preedit` is the text still being composed and `commit` the text to
// insert. An empty `preedit` ends the composition.
void LauncherFixture::compose(QObject *window, const QString &preedit, const QString &commit) {
  auto *target = qobject_cast<QWindow *>(window);
  // Input method events belong to the object with the focus, not to the window; without a window
  // or a focused object nothing is sent.
  QObject *focus = target ? target->focusObject() : nullptr;
  if (!focus)
    return;
  QInputMethodEvent event(preedit, {});
  event.setCommitString(commit);
  QCoreApplication::sendEvent(focus, &event);
}

// The position is in screen coordinates, not relative to the launcher window.
void LauncherFixture::setCursorPos(int x, int y) { QCursor::setPos(x, y); }
