/*
 * Shows the vocabulary store as list rows and builds the actions that change it. setupView()
 * connects the store's changed signal to reload(), which copies the entries into the list. The
 * actions never touch the rows: they call the store or push the form, and the list catches up
 * through that signal. Callbacks look up the dictation service when they run and carry copies of
 * the words they need, so they depend on neither the view nor its rows.
 */
#include "server/dictation/views/vocabulary_view_host.h"

#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_preview.h"
#include "server/core/toast_service.h"
#include "server/dictation/dictation_service.h"
#include "server/dictation/views/dictation_views_services.h"
#include "server/dictation/views/vocabulary_form_view_host.h"
#include "server/images/builtin_icons.h"
#include "server/views/actions.h"
#include "server/views/alert_widget.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include <algorithm>

using dictationviews::dictationOf;

namespace {

// The class declares no Q_OBJECT, so tr() would use a base class's context. Naming the context
// here also lets the free functions share it.
QString vocabularyText(const char *text) { return QCoreApplication::translate("VocabularyViewHost", text); }

void vocabularyToast(ApplicationContext *context, const QString &title, ToastStyle style) {
  // A missing context, service registry or toast service skips the message silently.
  if (ToastService *toasts = context && context->services ? context->services->toastService() : nullptr)
    toasts->setToast(title, style, {}, ToastService::kDefaultDurationMs);
}

// createdAt counts seconds since the Unix epoch: 0 is midnight UTC on 1 January 1970, shown in the
// user's local time.
QDateTime addedAt(const DictationVocabulary::Entry &entry) {
  return QDateTime::fromSecsSinceEpoch(qint64(entry.createdAt)).toLocalTime();
}

// Only asks; the store is cleared in the confirm callback. Without navigation no alert can be
// shown, so nothing is cleared.
void confirmClearVocabulary(ApplicationContext *context) {
  if (!context || !context->navigation)
    return;
  auto *alert = new CallbackAlertWidget;
  alert->setTitle(vocabularyText("Remove all words?"));
  alert->setMessage(vocabularyText("Your whole vocabulary will be lost forever."));
  alert->setConfirmText(vocabularyText("Remove all"), ThemeColorRole::AccentRed);
  // Runs after this function has returned, so it captures the context pointer by value and finds
  // the service anew. The context must outlive the alert.
  alert->setConfirmCallback([context] {
    DictationService *service = dictationOf(context);
    if (!service)
      return;
    // A list that could not be saved stays as it was: saying it was cleared would be a lie.
    if (service->vocabulary().clear())
      vocabularyToast(context, vocabularyText("Vocabulary cleared"), ToastStyle::success);
    else
      vocabularyToast(context, vocabularyText("Failed to clear vocabulary"), ToastStyle::danger);
  });
  context->navigation->showAlert(alert);
}

} // namespace

ImageURL vocabularyIcon() { return ImageURL(BuiltinIcon::BookAntique).setBackgroundTint(ThemeColorRole::AccentBlue); }

// Static and without a captured view, so both the empty panel and the row panels can use it. Each
// call makes a new action.
std::shared_ptr<StaticAction> VocabularyViewHost::createAddAction() {
  auto add = std::make_shared<StaticAction>(vocabularyText("Add Word"), ImageURL(BuiltinIcon::Plus),
                                            [](ApplicationContext *context) {
                                              if (context && context->navigation)
                                                context->navigation->pushView(new VocabularyFormViewHost);
                                            });
  add->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::NewAction)};
  return add;
}

// Null when there is no dictation service, which callers must check. The pointer is looked up on
// each call and not cached.
DictationVocabulary *VocabularyViewHost::vocabulary() const {
  DictationService *service = dictationOf(context());
  return service ? &service->vocabulary() : nullptr;
}

void VocabularyViewHost::setupView() {
  setSearchPlaceholderText(vocabularyText("Search vocabulary..."));
  setEmptyState(vocabularyText("No words yet"), vocabularyText("Words you add here help dictation spell them right."),
                vocabularyIcon());
  // Passing this as the receiver ends the connection with the view, so the lambda cannot run on a
  // destroyed one.
  if (DictationVocabulary *store = vocabulary())
    QObject::connect(store, &DictationVocabulary::changed, this, [this] { reload(); });
  // Also runs without a store and then sets an empty list.
  reload();
}

// Reverses its own vector, so the store's order is untouched: words added as alpha, beta, gamma
// appear as gamma, beta, alpha.
void VocabularyViewHost::reload() {
  const DictationVocabulary *store = vocabulary();
  std::vector<DictationVocabulary::Entry> items = store ? store->entries() : std::vector<DictationVocabulary::Entry>();
  // The store keeps the order words were added in.
  std::ranges::reverse(items);
  setItems(std::move(items), true, true);
}

std::unique_ptr<ActionPanelState> VocabularyViewHost::emptyActionPanel() {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  panel->addSection()->addAction(createAddAction());
  return panel;
}

// {count} is returned as literal text, so a translation has to keep that token.
QString VocabularyViewHost::title() const { return vocabularyText("Words ({count})"); }

QString VocabularyViewHost::title(const DictationVocabulary::Entry &entry) const {
  return QString::fromStdString(entry.word);
}

QString VocabularyViewHost::subtitle(const DictationVocabulary::Entry &entry) const {
  return entry.hint ? QString::fromStdString(*entry.hint) : QString();
}

// The word can serve as the row's id because the vocabulary holds no word twice. Changing its
// spelling gives the row a new id.
QString VocabularyViewHost::id(const DictationVocabulary::Entry &entry) const { return QString::fromStdString(entry.word); }

ImageURL VocabularyViewHost::icon(const DictationVocabulary::Entry &entry) const {
  static_cast<void>(entry);
  return vocabularyIcon();
}

// The row shows a short date and time in the system locale's format; the tooltip spells out the
// same moment in Qt's text format.
std::vector<ListItemAccessory> VocabularyViewHost::accessories(const DictationVocabulary::Entry &entry) const {
  const QDateTime added = addedAt(entry);
  ListItemAccessory accessory;
  accessory.text = QLocale::system().toString(added, QLocale::ShortFormat);
  accessory.tooltip = vocabularyText("Added %1").arg(added.toString(Qt::TextDate));
  return {std::move(accessory)};
}

// The callbacks copy the strings they use: entry is a reference, and a reload() while the panel is
// open may replace the row behind it.
std::unique_ptr<ActionPanelState> VocabularyViewHost::buildActionPanel(const DictationVocabulary::Entry &entry) {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ActionPanelSectionState *section = panel->addSection();
  const QString word = QString::fromStdString(entry.word);

  section->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{word}, vocabularyText("Copy")));
  // The form takes a plain string, so a missing hint becomes an empty one; on saving, the form
  // turns an empty hint back into no value.
  const QString hint = entry.hint ? QString::fromStdString(*entry.hint) : QString();
  AbstractAction *edit = section->addAction(std::make_shared<StaticAction>(
      vocabularyText("Edit Word"), ImageURL(BuiltinIcon::Pencil), [word, hint](ApplicationContext *context) {
        if (context && context->navigation)
          context->navigation->pushView(new VocabularyFormViewHost(word, hint));
      }));
  // addAction() returns a pointer to the action just added, used here to set its shortcut.
  edit->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::EditAction)};
  section->addAction(createAddAction());

  // Captures the stored std::string, so remove() receives exactly the store's spelling;
  // shownLine() shapes only the text in the question.
  AbstractAction *remove = section->addAction(std::make_shared<StaticAction>(
      vocabularyText("Remove Word"), ImageURL(BuiltinIcon::Trash), [word = entry.word](ApplicationContext *context) {
        if (!context || !context->navigation)
          return;
        // The inner callback runs once the user confirms, after this action has returned, so it
        // takes its own copies of context and word.
        context->navigation->confirmAlert(
            vocabularyText("Are you sure?"),
            vocabularyText("\"%1\" will be removed from your vocabulary.").arg(core::shownLine(word)),
            vocabularyText("Remove"), [context, word] {
              DictationService *service = dictationOf(context);
              // Only failure gives a toast, and a missing service counts as one. On success the
              // disappearing row is the feedback.
              if (!service || !service->vocabulary().remove(word))
                vocabularyToast(context, vocabularyText("Failed to remove word"), ToastStyle::danger);
            });
      }));
  remove->style = AbstractAction::Style::Danger;
  remove->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction)};

  // Ignores the selected entry and asks through confirmClearVocabulary(). Its keybind differs from
  // the one for Remove Word, so the two cannot be mixed up by one key press.
  AbstractAction *clear = section->addAction(std::make_shared<StaticAction>(
      vocabularyText("Remove All Words"), ImageURL(BuiltinIcon::Trash),
      [](ApplicationContext *context) { confirmClearVocabulary(context); }));
  clear->style = AbstractAction::Style::Danger;
  clear->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::DangerousRemoveAction)};
  return panel;
}

fuzzy::Match VocabularyViewHost::match(const DictationVocabulary::Entry &entry, const fzf::Query &query,
                                       fzf::Matcher &matcher) const {
  // Each searchable field is a pair of text and weight. A hint would need its own pair here to be
  // found; with a single pair, 1.0 has nothing to be weighed against.
  return matcher.matchWeighted({{entry.word, 1.0}}, query);
}
