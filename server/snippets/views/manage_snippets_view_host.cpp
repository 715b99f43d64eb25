/*
 * Lists the stored snippets as bounded rows, shows the selected one and runs its actions. reload()
 * turns each record into a row with rowOf(), and a selection goes through showSnippet() to the
 * base's showItem(), which calls back for the completer and the preview. Rows are for display and
 * search only: copying, editing and reading the arguments go back to the store by id, and use the
 * row only if the record is no longer there. A change in the store returns through snippetsChanged
 * to reload().
 */
#include "server/snippets/views/manage_snippets_view_host.h"

#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_selection.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_preview.h"
#include "server/core/text_utils.h"
#include "server/core/toast_service.h"
#include "server/core/unsaved_words.h"
#include "server/snippets/placeholder_string.h"
#include "server/snippets/snippet_expander.h"
#include "server/snippets/snippet_service.h"
#include "server/snippets/views/snippet_form_view_host.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"

#include <QDateTime>
#include <QPointer>

#include <utility>
#include <variant>

using snippet::SerializedSnippet;

namespace {

// A name weighs 1.0 and a keyword 0.3 in the fuzzy score, so a name counts for more than an
// equally good keyword.
constexpr double kNameWeight = 1.0;
constexpr double kKeywordWeight = 0.3;

QVariantMap metadataRow(const QString &label, const QString &value) {
  return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

// Takes whole seconds since the epoch and shows them in local time; passing milliseconds would
// give a date far in the future.
QString timeText(std::uint64_t seconds) {
  return QDateTime::fromSecsSinceEpoch(qint64(seconds)).toString(Qt::TextDate);
}

} // namespace

// --- ManageSnippetsSection ---

QString ManageSnippetsSection::title(const SerializedSnippet &item) const {
  return core::textPrefix(item.name, core::kRowPreviewLength);
}

ImageURL ManageSnippetsSection::icon(const SerializedSnippet &item) const {
  return ImageURL(std::holds_alternative<snippet::TextData>(item.data) ? BuiltinIcon::TextInput
                                                                      : BuiltinIcon::BlankDocument);
}

std::vector<ListItemAccessory> ManageSnippetsSection::accessories(const SerializedSnippet &item) const {
  std::vector<ListItemAccessory> shown;
  // The unsaved mark is pushed first, so it stands before the keyword when a row has both.
  if (m_view.unsaved(item.id)) {
    ListItemAccessory unsaved;
    unsaved.text = core::unsavedMark();
    unsaved.color = ThemeColorRole::AccentRed;
    unsaved.icon = ImageURL(BuiltinIcon::Warning);
    unsaved.tooltip = core::unsavedPromise();
    shown.push_back(std::move(unsaved));
  }
  if (item.expansion) {
    ListItemAccessory keyword;
    keyword.text = core::textPrefix(item.expansion->keyword, core::kRowPreviewLength);
    shown.push_back(std::move(keyword));
  }
  return shown;
}

std::unique_ptr<ActionPanelState> ManageSnippetsSection::buildActionPanel(const SerializedSnippet &item) {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ActionPanelSectionState *section = panel->addSection();
  ManageSnippetsViewHost *view = &m_view;
  // The row is a bounded copy: each action takes the whole snippet from the store when it runs.
  const std::string id = item.id;
  // Looked up when the action runs, not when the panel is built, so a change made in between is
  // included. If the id is gone from the store, the row captured here is used, with its texts cut.
  const auto whole = [view, id, item] { return view->storedSnippet(id).value_or(item); };
  section->addAction(std::make_shared<StaticAction>(tr("Copy to clipboard"), ImageURL(BuiltinIcon::CopyClipboard),
                                                    [view, whole] { view->copySnippet(whole()); }));
  // Decided when the panel is built: a snippet that is already on disk does not get the entry.
  if (view->unsaved(id))
    section->addAction(std::make_shared<StaticAction>(tr("Save again"), ImageURL(BuiltinIcon::SaveDocument),
                                                      [view] { view->saveAgain(); }));
  AbstractAction *edit = section->addAction(std::make_shared<StaticAction>(
      tr("Edit snippet"), ImageURL(BuiltinIcon::Pencil), [view, whole] { view->editSnippet(whole(), false); }));
  edit->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::EditAction)};
  AbstractAction *duplicate = section->addAction(std::make_shared<StaticAction>(
      tr("Duplicate snippet"), ImageURL(BuiltinIcon::Duplicate), [view, whole] { view->editSnippet(whole(), true); }));
  duplicate->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::DuplicateAction)};
  // Takes the row itself, since a removal needs only the id and a name to ask about.
  AbstractAction *remove = section->addAction(std::make_shared<StaticAction>(
      tr("Remove snippet"), ImageURL(BuiltinIcon::Trash), [view, item] { view->removeSnippet(item); }));
  remove->style = AbstractAction::Style::Danger;
  remove->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction)};
  return panel;
}

fuzzy::Match ManageSnippetsSection::match(const SerializedSnippet &item, const fzf::Query &query,
                                          fzf::Matcher &matcher) const {
  // A snippet without an expansion is matched with an empty keyword, so only its name can find it.
  const std::string_view keyword = item.expansion ? std::string_view(item.expansion->keyword) : std::string_view();
  return matcher.matchWeighted(
      {{core::searchedText(item.name), kNameWeight}, {core::searchedText(keyword), kKeywordWeight}}, query);
}

// --- ManageSnippetsViewHost ---

ManageSnippetsViewHost::ManageSnippetsViewHost(QObject *parent) : ManageItemsViewHost(parent) {
  // Set in the constructor, so the text is in place before the first reload() can leave the list
  // empty.
  setEmptyState(tr("No snippets"), tr("Create a snippet to get started"), ImageURL(BuiltinIcon::Snippets));
}

void ManageSnippetsViewHost::initialize() {
  ManageItemsViewHost::initialize();
  const ApplicationContext *app = context();
  // The service may be missing; each use below checks for it, and the view then shows an empty
  // list.
  m_snippetService = app && app->services ? app->services->snippetService() : nullptr;
  m_section.setSelectionCallback([this](const SerializedSnippet *snippet) {
    if (snippet)
      showSnippet(*snippet);
  });
  attachItems(m_section, tr("Search for snippets..."));
  if (m_snippetService)
    connect(m_snippetService, &SnippetService::snippetsChanged, this, &ManageSnippetsViewHost::reload);
}

// A row holds what the list and the detail show of a snippet: the start of each text, never the
// whole of a text of megabytes.
SerializedSnippet ManageSnippetsViewHost::rowOf(const SerializedSnippet &stored) {
  const auto cut = [](const std::string &text, std::size_t bytes) { return std::string(core::utf8Prefix(text, bytes)); };
  // The limit counts UTF-16 units while the cut counts bytes. One unit takes at most three bytes
  // of UTF-8, since a four-byte character is two units. For a limit of 1000, 3000 bytes hold 1000
  // units of three-byte characters or 1500 units of four-byte ones, so the row has enough text for
  // a full preview.
  constexpr std::size_t kShownBytes = std::size_t(core::kDetailPreviewLength) * 3;
  SerializedSnippet row;
  row.id = stored.id;
  row.name = cut(stored.name, core::kSearchedLength);
  // The data is either text or a file, and the kind must survive the cut: the icon, the Type row
  // and the completer are all chosen by it.
  if (const auto *text = std::get_if<snippet::TextData>(&stored.data))
    row.data = snippet::TextData{cut(text->text, kShownBytes)};
  else
    row.data = snippet::FileData{cut(std::get<snippet::FileData>(stored.data).file, kShownBytes)};
  row.createdAt = stored.createdAt;
  row.updatedAt = stored.updatedAt;
  // The second field of the expansion is left empty in a row, so code that needs it must take the
  // stored snippet.
  if (stored.expansion)
    row.expansion = snippet::Expansion{cut(stored.expansion->keyword, core::kSearchedLength), std::nullopt,
                                       stored.expansion->word};
  row.apps = stored.apps;
  if (stored.voicePhrase)
    row.voicePhrase = cut(*stored.voicePhrase, core::kSearchedLength);
  row.shellNeedsApproval = stored.shellNeedsApproval;
  return row;
}

// Asks the store each time instead of keeping a flag in the row, so the answer is current when a
// row or a panel is built.
bool ManageSnippetsViewHost::unsaved(const std::string &id) const {
  return m_snippetService && m_snippetService->database().isUnsaved(id);
}

// How it went is told as every write's is: a toast, and the marks go once it lands.
void ManageSnippetsViewHost::saveAgain() {
  if (m_snippetService)
    m_snippetService->database().retrySave();
}

// Returns a copy, so the caller can keep and change it whatever happens to the record in the store
// afterwards.
std::optional<SerializedSnippet> ManageSnippetsViewHost::storedSnippet(const std::string &id) const {
  const SerializedSnippet *stored = m_snippetService ? m_snippetService->database().findById(id) : nullptr;
  if (!stored)
    return std::nullopt;
  return *stored;
}

void ManageSnippetsViewHost::reload() {
  std::vector<SerializedSnippet> rows;
  if (m_snippetService) {
    // Room for all rows is made once, as there is exactly one row per record.
    rows.reserve(m_snippetService->database().records().size());
    for (const SerializedSnippet &stored : m_snippetService->database().records())
      rows.push_back(rowOf(stored));
  }
  m_section.setItems(std::move(rows));
}

std::unique_ptr<ActionPanelState> ManageSnippetsViewHost::emptyActionPanel() {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  AbstractAction *create = panel->addSection()->addAction(
      std::make_shared<StaticAction>(tr("Create snippet"), ImageURL(BuiltinIcon::Plus), [this] { createSnippet(); }));
  // Marks the one action of the empty list as its primary action.
  create->primary = true;
  return panel;
}

void ManageSnippetsViewHost::createSnippet() {
  if (NavigationController *nav = navigation())
    nav->pushView(new SnippetFormViewHost);
}

// The snippet is taken by value and moved into the form, so the form works on its own copy. The
// same record serves both modes; only the mode passed on differs.
void ManageSnippetsViewHost::editSnippet(SerializedSnippet snippet, bool duplicate) {
  if (NavigationController *nav = navigation())
    nav->pushView(new SnippetFormViewHost(std::move(snippet), duplicate ? SnippetFormViewHost::Duplicate
                                                                        : SnippetFormViewHost::Edit));
}

// A file is copied at once as a path. A text goes through the service, which settles whether its
// shell parts may run before anything is expanded, so without a service only files can be copied.
void ManageSnippetsViewHost::copySnippet(const SerializedSnippet &record) {
  ApplicationContext *app = context();
  NavigationController *nav = navigation();
  if (!app || !nav)
    return;
  // Kept out of clipboard histories.
  ClipboardCopyOptions concealed;
  concealed.concealed = true;
  if (const auto *file = std::get_if<snippet::FileData>(&record.data)) {
    // The notice is shown only if the copy succeeded.
    if (copyToClipboard(app, ClipboardFilePath{QString::fromStdString(file->file)}, concealed))
      nav->showHud(tr("Copied to clipboard"));
    return;
  }
  if (!m_snippetService)
    return;
  // The answer may come after this view is gone; the controller outlives it.
  QPointer<NavigationController> guard(nav);
  AppService *apps = m_snippetService->appService();
  // The text comes from the record the service hands to the callback, not from the one passed in.
  // The callback captures no view, only the context, the guarded controller and what the expansion
  // needs.
  m_snippetService->requestShellApproval(record.id, [app, guard, apps, concealed](const SerializedSnippet &current,
                                                                                   bool runShell) {
    if (!guard)
      return;
    // The completer's values are read when the answer arrives, and the decision about the shell
    // goes straight to the expander. The expanded parts are then joined into one string, as the
    // clipboard takes plain text.
    const QString text = joinExpansionParts(SnippetExpander(apps).expand(
        QString::fromStdString(snippet::contentText(current.data)), guard->completionValues(), runShell));
    // The translation names its context by hand because the callback has no view to call tr() on.
    if (copyToClipboard(app, ClipboardText{text}, concealed))
      guard->showHud(QCoreApplication::translate("ManageSnippetsViewHost", "Copied to clipboard"));
  });
}

void ManageSnippetsViewHost::removeSnippet(const SerializedSnippet &snippet) {
  const ApplicationContext *app = context();
  if (!app || !app->navigation)
    return;
  // The name is made fit for a one-line question; if nothing is left of it, the question leaves
  // the name out instead of showing empty quotes.
  const QString name = core::shownLine(snippet.name);
  // The view may be gone by the answer.
  app->navigation->confirmAlert(
      tr("Are you sure?"),
      name.isEmpty() ? tr("The snippet will be removed.") : tr("The snippet \"%1\" will be removed.").arg(name),
      tr("Remove"), [view = QPointer(this), id = snippet.id] {
        if (!view)
          return;
        // A missing service and a refused removal are told with the same toast. The id was
        // captured by value, so the answer applies to the snippet that was asked about even if the
        // selection has moved since.
        if (!view->m_snippetService || !view->m_snippetService->removeSnippet(id)) {
          const ApplicationContext *app = view->context();
          if (ToastService *toasts = app && app->services ? app->services->toastService() : nullptr)
            toasts->failure(tr("Failed to remove snippet"));
        }
      });
}

void ManageSnippetsViewHost::showSnippet(const SerializedSnippet &record) {
  m_currentSnippet = record;
  // The cached completer belongs to the previous selection. It must go before showItem() runs, or
  // the new snippet would get the old one's arguments.
  m_currentCompleter.reset();
  const SerializedSnippet *stored = m_snippetService ? m_snippetService->database().findById(record.id) : nullptr;
  const auto *storedText = stored ? std::get_if<snippet::TextData>(&stored->data) : nullptr;
  const auto *rowText = std::get_if<snippet::TextData>(&record.data);
  // The length of the whole stored text is kept because the row may be cut; without it the preview
  // could not tell that text is missing. It is counted in UTF-16 units, as QString sizes are, so
  // an emoji outside the basic plane counts as two. A file has no text and counts as 0 unless the
  // store holds text under its id.
  m_currentLength = storedText ? core::utf16Length(storedText->text)
                               : (rowText ? core::utf16Length(rowText->text) : 0);
  const bool text = std::holds_alternative<snippet::TextData>(record.data);

  QVariantList metadata;
  metadata.append(metadataRow(tr("Type"), text ? tr("Text") : tr("File")));
  metadata.append(metadataRow(tr("Created at"), timeText(record.createdAt)));
  // The optional rows appear only when the snippet has the value, so a snippet that was never
  // updated shows just its type and creation time.
  if (record.updatedAt)
    metadata.append(metadataRow(tr("Updated at"), timeText(*record.updatedAt)));
  if (record.expansion)
    metadata.append(metadataRow(tr("Keyword"), core::textPrefix(record.expansion->keyword, core::kRowPreviewLength)));
  if (record.voicePhrase)
    metadata.append(metadataRow(tr("Voice phrase"), core::textPrefix(*record.voicePhrase, core::kRowPreviewLength)));
  if (!record.apps.empty()) {
    const AppService *apps = m_snippetService ? m_snippetService->appService() : nullptr;
    QVariantList icons;
    for (const std::string &id : record.apps) {
      const QString appId = QString::fromStdString(id);
      // An application that no longer resolves is still listed, by its id.
      const ApplicationPtr application = apps ? apps->findById(appId) : nullptr;
      const ImageURL icon = application ? application->icon() : ImageURL();
      // An icon that is not valid becomes an empty string, so each application keeps its entry and
      // its tooltip.
      icons.append(QVariantMap{{QStringLiteral("icon"), icon.isValid() ? icon.toString() : QString()},
                               {QStringLiteral("tooltip"), application ? application->name() : appId}});
    }
    metadata.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("icons")},
                                {QStringLiteral("label"), tr("Apps")},
                                {QStringLiteral("icons"), icons}});
  }
  // Comes last: the base asks for the completer and the preview from here, and both need the
  // snippet and the length set above.
  showItem(std::move(metadata));
}

ManageItemsViewHost::Completer ManageSnippetsViewHost::currentCompleter() const {
  // The base can ask again for the same selection, as when the view is shown after being covered;
  // the text is not searched a second time.
  if (m_currentCompleter)
    return *m_currentCompleter;
  const auto *text = std::get_if<snippet::TextData>(&m_currentSnippet->data);
  if (!text)
    return {};
  // The arguments of the whole text, which the copy fills: read once per selection.
  const SerializedSnippet *stored =
      m_snippetService ? m_snippetService->database().findById(m_currentSnippet->id) : nullptr;
  const auto *storedText = stored ? std::get_if<snippet::TextData>(&stored->data) : nullptr;
  // A placeholder past the cut of the row still gets its field, because the stored text is
  // searched. With the record gone, the row's text is the best there is.
  const std::string &whole = storedText ? storedText->text : text->text;
  // Read from its bytes: a text of megabytes is never decoded for the few placeholders it holds.
  m_currentCompleter =
      Completer{completerArguments(PlaceholderString::snippetArguments(whole)), ImageURL(BuiltinIcon::TextInput)};
  return *m_currentCompleter;
}

// Runs again after each change of a completer value, so its work is bounded by the preview limit
// and not by the size of the snippet.
ManageItemsViewHost::Preview ManageSnippetsViewHost::currentPreview(const ArgumentValues &values) const {
  const auto *text = std::get_if<snippet::TextData>(&m_currentSnippet->data);
  if (!text)
    return {};
  AppService *apps = m_snippetService ? m_snippetService->appService() : nullptr;
  // Only the start of a huge text is expanded and shown (the row holds no more); a placeholder
  // cut there is left out.
  const qsizetype length = m_currentLength;
  // Compares the length of the stored text, not of the row, which can be longer than the limit and
  // still be only a part. A text of exactly the limit is shown whole.
  const bool cut = length > core::kDetailPreviewLength;
  const QString source =
      cut ? core::textPrefix(text->text, core::kDetailPreviewLength) : QString::fromStdString(text->text);
  // The last argument is false, so a preview never runs shell parts, whatever was approved for the
  // copy.
  const QString preview = joinExpansionParts(SnippetExpander(apps).expand(source, values, false));
  if (!cut)
    return {preview, {}};
  // Expansion can make the text longer, so the result is cut once more. Both numbers in the note
  // count the source: with a limit of 1000 and a text of 5000, it says 1000 of 5000 even if the
  // values typed in made the expanded start 1200 long.
  return boundedPreview(core::textPrefix(preview, core::kDetailPreviewLength), source.size(), length);
}
