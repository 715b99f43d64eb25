#include "server/snippets/views/snippet_form_view_host.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_preview.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/snippets/placeholder_string.h"
#include "server/snippets/snippet_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace {

constexpr std::size_t kMaxKeywordBytes = 32;

} // namespace

QVariantMap placeholderCompletion(BuiltinIcon icon, const QString &title, const QString &value, const QString &templ,
                                  int cursorOffset) {
  QVariantMap item{{QStringLiteral("iconSource"), ImageURL(icon).toString()},
                   {QStringLiteral("title"), title},
                   {QStringLiteral("value"), value}};
  if (!templ.isEmpty()) {
    item.insert(QStringLiteral("template"), templ);
    item.insert(QStringLiteral("cursorOffset"), cursorOffset);
  }
  return item;
}

std::optional<QString> validateSnippetKeyword(std::string_view keyword) {
  const auto tr = [](const char *text) { return QCoreApplication::translate("Expansion", text); };
  if (keyword.empty())
    return tr("Keyword cannot be empty");
  if (keyword.size() > kMaxKeywordBytes)
    return tr("Keyword exceeds maximum length of %1").arg(kMaxKeywordBytes);
  if (!std::ranges::all_of(keyword, [](char c) { return c >= 33 && c <= 126; }))
    return tr("Keyword must only contain printable ASCII characters (no spaces)");
  return std::nullopt;
}

SnippetFormViewHost::SnippetFormViewHost() : m_mode(Create) {}

SnippetFormViewHost::SnippetFormViewHost(snippet::SerializedSnippet snippet, Mode mode)
    : m_mode(mode), m_snippet(std::move(snippet)) {}

QVariantList SnippetFormViewHost::buildContentCompletions() {
  // Each cursor offset puts the caret before the template's closing quote.
  return {
      placeholderCompletion(BuiltinIcon::TextCursor, tr("Cursor Position"), QStringLiteral("cursor")),
      placeholderCompletion(BuiltinIcon::CopyClipboard, tr("Clipboard Text"), QStringLiteral("clipboard")),
      placeholderCompletion(BuiltinIcon::Fingerprint, QStringLiteral("UUID"), QStringLiteral("uuid")),
      placeholderCompletion(BuiltinIcon::Calendar, tr("Date"), QStringLiteral("date"),
                 QStringLiteral("{date format=\"yyyy-MM-dd hh:mm\"}"), 30),
      placeholderCompletion(BuiltinIcon::TextCursor, tr("Argument"), QStringLiteral("argument"),
                 QStringLiteral("{argument name=\"\"}"), 16),
      placeholderCompletion(BuiltinIcon::Powershell, tr("PowerShell Command"), QStringLiteral("shell"),
                 QStringLiteral("{shell code=\"\"}"), 13),
  };
}

void SnippetFormViewHost::initialize() {
  const ApplicationContext *app = context();
  m_snippetService = app && app->services ? app->services->snippetService() : nullptr;
  m_contentCompletions = buildContentCompletions();
  m_appSelectorModel =
      new AppSelectorModel(this, app && app->services ? app->services->appService() : nullptr, AppSelectorModel::Options{});
  // A write that failed and landed since says nothing any more.
  if (m_snippetService)
    connect(m_snippetService, &SnippetService::snippetsChanged, this, [this] {
      const std::string *changed = changedId();
      if (m_saveError.isEmpty() || !changed || m_snippetService->database().isUnsaved(*changed))
        return;
      m_saveError.clear();
      emit errorsChanged();
    });

  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::CtrlReturnShortcutPreset);
  panel->addSection()->addAction(
      std::make_shared<StaticAction>(tr("Submit"), ImageURL(BuiltinIcon::EnterKey), [this] { submit(); }));
  setActions(std::move(panel));

  if (!m_snippet)
    return;
  const QString name = QString::fromStdString(m_snippet->name);
  m_name = m_mode == Duplicate ? tr("Copy of %1").arg(name) : name;
  // A held text is saved as stored, from its stored bytes: the field only shows its start, and a
  // text of megabytes is never decoded whole.
  fillField(m_content, snippet::contentText(m_snippet->data), QStringLiteral("content"), core::kHeldAreaLength);
  m_contentHeld = m_held.contains(QStringLiteral("content"));
  if (m_snippet->expansion) {
    m_keyword = QString::fromStdString(m_snippet->expansion->keyword);
    m_expandAsWord = m_snippet->expansion->word;
  }
  if (m_snippet->voicePhrase)
    m_voicePhrase = QString::fromStdString(*m_snippet->voicePhrase);
  m_apps.clear();
  for (const std::string &id : m_snippet->apps)
    m_apps.append(QString::fromStdString(id));
  // The other fields are saved as the form holds them, held or not.
  core::holdIfLong(m_held, QStringLiteral("name"), m_name, core::kMaxShownLineChars);
  core::holdIfLong(m_held, QStringLiteral("keyword"), m_keyword, core::kMaxShownLineChars);
  core::holdIfLong(m_held, QStringLiteral("voicePhrase"), m_voicePhrase, core::kMaxShownLineChars);
  emit formChanged();
  const QString shownName = core::shownLine(name);
  setNavigationTitle(m_mode == Duplicate ? tr("Duplicate \"%1\"").arg(shownName) : tr("Edit \"%1\"").arg(shownName));
}

// A stored text within the bounds is decoded into its field; one past them is held, its start
// decoded alone.
void SnippetFormViewHost::fillField(QString &member, const std::string &stored, const QString &key,
                                    qsizetype shownLength) {
  if (const std::optional<core::HeldText> held = core::heldText(std::string_view(stored), shownLength)) {
    m_held.insert(key, QVariantMap{{QStringLiteral("shown"), held->shown}, {QStringLiteral("note"), held->note}});
    return;
  }
  member = QString::fromStdString(stored);
}

QUrl SnippetFormViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("SnippetFormView")); }

QVariantMap SnippetFormViewHost::qmlProperties() const {
  auto *host = const_cast<SnippetFormViewHost *>(this);
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(host))}};
}

bool SnippetFormViewHost::serverRunning() const {
  return m_snippetService && m_snippetService->server() && m_snippetService->server()->isRunning();
}

// A held field shows only the start of its text: what it writes back is not the text. A field
// being edited is never held: its editor keeps it within the bound.
void SnippetFormViewHost::setText(QString &member, const QString &value, const QString &key) {
  if (value == member || m_held.contains(key))
    return;
  member = value;
  emit formChanged();
}

void SnippetFormViewHost::setName(const QString &value) {
  setText(m_name, value, QStringLiteral("name"));
}

void SnippetFormViewHost::setContent(const QString &value) {
  setText(m_content, value, QStringLiteral("content"));
}

void SnippetFormViewHost::setKeyword(const QString &value) {
  setText(m_keyword, value, QStringLiteral("keyword"));
}

void SnippetFormViewHost::setVoicePhrase(const QString &value) {
  setText(m_voicePhrase, value, QStringLiteral("voicePhrase"));
}

void SnippetFormViewHost::setApps(const QStringList &value) {
  if (value == m_apps)
    return;
  m_apps = value;
  emit formChanged();
}

void SnippetFormViewHost::setExpandAsWord(bool value) {
  if (value == m_expandAsWord)
    return;
  m_expandAsWord = value;
  emit formChanged();
}

bool SnippetFormViewHost::validate() {
  m_nameError.clear();
  m_contentError.clear();
  m_keywordError.clear();
  m_voicePhraseError.clear();

  if (m_name.size() < 2)
    m_nameError = tr("2 chars min.");
  // A held text is saved as it was stored, placeholders and all: nothing here to check. A pasted
  // one of megabytes is parsed only when it may hold two cursors.
  if (!m_contentHeld && m_content.isEmpty()) {
    m_contentError = tr("Content should not be empty");
  } else if (!m_contentHeld && m_content.count(QStringLiteral("cursor")) > 1) {
    const PlaceholderString parsed = PlaceholderString::forSnippet(m_content);
    if (std::ranges::count(parsed.placeholders(), QStringLiteral("cursor"), &Placeholder::name) > 1)
      m_contentError = tr("Only one {cursor} placeholder is allowed");
  }
  if (!m_keyword.isEmpty())
    if (const auto error = validateSnippetKeyword(m_keyword.toStdString()))
      m_keywordError = *error;
  if (const QString phrase = m_voicePhrase.trimmed(); !phrase.isEmpty()) {
    const std::string utf8 = phrase.toStdString();
    if (normalizeVoicePhrase(utf8).empty()) {
      m_voicePhraseError = tr("Must contain a letter or a number");
    } else if (m_snippetService) {
      const snippet::SerializedSnippet *holder = m_snippetService->database().findByVoicePhrase(utf8);
      const std::string *changed = changedId();
      const bool itself = holder && changed && holder->id == *changed;
      if (holder && !itself)
        m_voicePhraseError = tr("Already used by \"%1\"").arg(QString::fromStdString(holder->name));
    }
  }
  emit errorsChanged();
  return m_nameError.isEmpty() && m_contentError.isEmpty() && m_keywordError.isEmpty() &&
         m_voicePhraseError.isEmpty();
}

snippet::SnippetPayload SnippetFormViewHost::takePayload() {
  snippet::SnippetPayload payload;
  payload.name = m_name.toStdString();
  // A file snippet saved here becomes a text snippet holding its former path. A held text of
  // megabytes goes to the store as the form got it, not copied, while the store still holds it to
  // give back should it refuse.
  if (m_contentHeld && m_snippet) {
    std::string &held = std::holds_alternative<snippet::TextData>(m_snippet->data)
                            ? std::get<snippet::TextData>(m_snippet->data).text
                            : std::get<snippet::FileData>(m_snippet->data).file;
    const bool restorable = m_snippetService && m_snippetService->database().findById(m_snippet->id);
    payload.data = snippet::TextData{restorable ? std::move(held) : held};
  } else {
    payload.data = snippet::TextData{m_content.toStdString()};
  }
  if (!m_keyword.isEmpty())
    payload.expansion = snippet::Expansion{m_keyword.toStdString(), std::nullopt, m_expandAsWord};
  if (const QString phrase = m_voicePhrase.trimmed(); !phrase.isEmpty())
    payload.voicePhrase = phrase.toStdString();
  // The applications limit the keyword and the phrase; without either they mean nothing.
  if (payload.expansion || payload.voicePhrase)
    for (const QString &id : m_apps)
      payload.apps.push_back(id.toStdString());
  return payload;
}

void SnippetFormViewHost::restoreHeldText() {
  if (!m_contentHeld || !m_snippet || !m_snippetService)
    return;
  // Still stored as it was: the edited snippet, or the one a duplicate is made of.
  if (const snippet::SerializedSnippet *stored = m_snippetService->database().findById(m_snippet->id))
    m_snippet->data = stored->data;
}

const std::string *SnippetFormViewHost::changedId() const {
  if (m_madeId)
    return &*m_madeId;
  if (m_mode == Edit && m_snippet)
    return &m_snippet->id;
  return nullptr;
}

void SnippetFormViewHost::submit() {
  // The write of the last one decides.
  if (m_saving)
    return;
  const ApplicationContext *app = context();
  ToastService *toasts = app && app->services ? app->services->toastService() : nullptr;
  const auto fail = [toasts](const QString &title) {
    if (toasts)
      toasts->failure(title);
  };
  m_saveError.clear();
  if (!validate()) {
    fail(tr("Validation failed"));
    return;
  }
  if (!m_snippetService) {
    fail(tr("Failed to save snippet"));
    return;
  }

  if (const std::string *changed = changedId()) {
    // A copy: the update replaces the record the id may belong to.
    const std::string id = *changed;
    if (auto updated = m_snippetService->updateSnippet(id, takePayload()); !updated) {
      restoreHeldText();
      fail(updated.error());
      return;
    }
    awaitSave(m_madeId ? tr("Snippet successfully created") : tr("Snippet updated"));
    return;
  }
  // Shell code that waits for the user's yes keeps waiting in a duplicate.
  const snippet::Origin origin = m_mode == Duplicate && m_snippet && m_snippet->shellNeedsApproval
                                     ? snippet::Origin::Outside
                                     : snippet::Origin::User;
  auto added = m_snippetService->addSnippet(takePayload(), origin);
  if (!added) {
    restoreHeldText();
    fail(added.error());
    return;
  }
  m_madeId = added->id;
  awaitSave(tr("Snippet successfully created"));
}

void SnippetFormViewHost::awaitSave(const QString &success) {
  m_saving = true;
  // While the form is open it says how the write went, above its fields, and the store does not
  // say it again; once it is gone the store keeps the change and tells its write itself.
  m_snippetService->database().claimFailureNotice(this);
  m_snippetService->database().lastSave().then(this, [this, success](const SnippetDatabase::SaveResult &saved) {
    m_saving = false;
    if (!saved) {
      restoreHeldText();
      m_saveError = saved.error();
      // The store keeps the snippet and writes it once it can: leaving loses nothing typed so far.
      noteFieldsHandedOn();
      emit errorsChanged();
      return;
    }
    const ApplicationContext *app = context();
    if (ToastService *toasts = app && app->services ? app->services->toastService() : nullptr)
      toasts->success(success);
    popSelf();
  });
}
