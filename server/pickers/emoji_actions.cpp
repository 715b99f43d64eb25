// The emoji picker's actions and the panel of one emoji; see the header.
#include "server/pickers/emoji_actions.h"

#include "server/commands/builtin_preferences.h"
#include "server/commands/command_controller.h"
#include "server/commands/preference_schema.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/pickers/glyph_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/base_view.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/edit_keywords_view_host.h"
#include "server/views/navigation_controller.h"
#include "server/views/paste_to_focused_window_action.h"

namespace {

// Gives null when the context, its registry or the service is absent. The actions below take that
// as a reason to do nothing, and look the service up at each run instead of keeping a pointer.
GlyphService *glyphs(ApplicationContext *context) {
  return context && context->services ? context->services->glyphService() : nullptr;
}

ImageURL emojiImage(const std::string &text) { return ImageURL::emoji(QString::fromStdString(text)); }

// The picker command's choice; copy when no command's view is on top.
EmojiDefaultAction defaultEmojiAction(ApplicationContext *context) {
  // Each link of the chain may be null: context, navigation, view state, view and controller.
  const NavigationController *nav = context ? context->navigation : nullptr;
  const NavigationController::ViewState *state = nav ? nav->currentViewState() : nullptr;
  if (!state || !state->view || !state->view->commandController())
    return EmojiDefaultAction::Copy;
  return readEmojiPreferences(*state->view->commandController()).defaultAction;
}

} // namespace

EmojiPreferences readEmojiPreferences(const CommandController &controller) {
  return parsePreferences<EmojiPreferences>(controller.preferenceValues());
}

std::optional<emoji::SkinTone> skinToneFromId(QStringView id) {
  // The id is compared with an explicit length because a string_view need not end in a NUL. The
  // comparison is case-sensitive.
  for (const emoji::SkinToneInfo &tone : emoji::skinTones())
    if (id == QLatin1StringView(tone.id.data(), qsizetype(tone.id.size())))
      return tone.tone;
  return std::nullopt;
}

// Only a view of the text is stored, here and in the other actions, so the caller must pass text
// that outlives the action, such as the catalogue's.
PinEmojiAction::PinEmojiAction(std::string_view emoji) : m_emoji(emoji) {
  m_title = tr("Pin emoji");
  m_icon = ImageURL::builtin(BuiltinIcon::Pin);
}

void PinEmojiAction::execute(ApplicationContext *context) {
  if (GlyphService *service = glyphs(context))
    service->pin(m_emoji);
}

UnpinEmojiAction::UnpinEmojiAction(std::string_view emoji) : m_emoji(emoji) {
  m_title = tr("Unpin emoji");
  m_icon = ImageURL::builtin(BuiltinIcon::PinDisabled);
}

void UnpinEmojiAction::execute(ApplicationContext *context) {
  if (GlyphService *service = glyphs(context))
    service->unpin(m_emoji);
}

ResetEmojiRankingAction::ResetEmojiRankingAction(std::string_view emoji) : m_emoji(emoji) {
  m_title = tr("Reset ranking");
  m_icon = ImageURL::builtin(BuiltinIcon::ArrowCounterClockwise);
}

void ResetEmojiRankingAction::execute(ApplicationContext *context) {
  if (GlyphService *service = glyphs(context))
    service->resetRanking(m_emoji);
}

// The two texts have different roles: `emoji` is the key handed to the service, while `iconText`
// is used for the picture alone and may carry a tone.
ResetEmojiSkinToneAction::ResetEmojiSkinToneAction(std::string_view emoji, const std::string &iconText)
    : m_emoji(emoji) {
  m_title = tr("Reset to preference");
  m_icon = emojiImage(iconText);
}

void ResetEmojiSkinToneAction::execute(ApplicationContext *context) {
  if (GlyphService *service = glyphs(context))
    service->resetSkinTone(m_emoji);
}

ChangeEmojiSkinToneAction::ChangeEmojiSkinToneAction(std::string_view emoji, const emoji::SkinToneInfo &tone,
                                                     const std::string &iconText)
    : m_emoji(emoji), m_tone(tone) {
  m_title = tr("%1 skin tone").arg(QString::fromUtf8(tone.displayName.data(), qsizetype(tone.displayName.size())));
  m_icon = emojiImage(iconText);
}

// The tone is passed separately, next to the emoji as it was given to the constructor, so the
// stored choice is not mixed into the key.
void ChangeEmojiSkinToneAction::execute(ApplicationContext *context) {
  if (GlyphService *service = glyphs(context))
    service->setSkinTone(m_emoji, m_tone.tone);
}

EditEmojiKeywordsAction::EditEmojiKeywordsAction(std::string_view emoji) : m_emoji(emoji) {
  m_title = tr("Edit keyword");
  m_icon = ImageURL::builtin(BuiltinIcon::Text);
}

void EditEmojiKeywordsAction::execute(ApplicationContext *context) {
  GlyphService *service = glyphs(context);
  if (!service || !context->navigation)
    return;
  // The catalogue text lives for the process; the service may not, so each call looks it up.
  const std::string_view emoji = m_emoji;
  // The lambdas hold the raw registry pointer and run after this method has returned, so the
  // registry must outlive the form.
  ServiceRegistry *registry = context->services;
  auto getter = [registry, emoji] {
    GlyphService *glyphs = registry->glyphService();
    return glyphs ? QString::fromStdString(glyphs->findMetadata(emoji).customKeywords) : QString();
  };
  // Kept while the file cannot be written, which the form tells in the stores' words.
  auto writer = [registry, emoji](const QString &keywords) {
    GlyphService *glyphs = registry->glyphService();
    // A default-constructed result means success. It is returned only if the service exists, took
    // the keywords and reports no unsaved failure.
    core::WriteResult result;
    if (!glyphs || !glyphs->setKeywords(emoji, keywords.toStdString()))
      result = std::unexpected(core::madeNoText(std::string()));
    else if (std::optional<core::WriteFailure> kept = glyphs->unsavedFailure())
      result = std::unexpected(std::move(*kept));
    // The work is already done at this point; the future only fits the result to the form's
    // asynchronous interface.
    return QtFuture::makeReadyValueFuture(std::move(result));
  };
  auto *view = new EditKeywordsViewHost(getter, writer, tr("Additional keywords that will be used to index this glyph"),
                                        nullptr);
  context->navigation->pushView(view);
  context->navigation->setNavigationTitle(title());
}

VisitEmojiActionWrapper::VisitEmojiActionWrapper(std::unique_ptr<AbstractAction> wrapped, std::string_view emoji)
    : ProxyAction(std::move(wrapped)), m_emoji(emoji) {}

// The visit is recorded under the emoji given to the constructor, so copies in different skin
// tones count towards the same entry.
void VisitEmojiActionWrapper::afterExecute(ApplicationContext *context) {
  if (GlyphService *service = glyphs(context))
    service->registerVisit(m_emoji);
}

QString emojiCodepointText(std::string_view text) {
  // Only the first code point is shown: the sequence U+1F44D U+1F3FD gives "U+1F44D". Short values
  // are padded, so U+00A9 gives "U+00A9", and empty text gives "U+0000".
  const QString decoded = QString::fromUtf8(text.data(), qsizetype(text.size()));
  // Goes through UCS-4 because a character above U+FFFF takes two QChars, and the first of them
  // alone would be a surrogate.
  const char32_t codepoint = decoded.isEmpty() ? 0 : decoded.toUcs4().front();
  return QStringLiteral("U+%1").arg(uint(codepoint), 4, 16, QLatin1Char('0')).toUpper();
}

std::unique_ptr<ActionPanelState> buildEmojiActionPanel(const emoji::EmojiInfo *item,
                                                        std::optional<emoji::SkinTone> preferenceTone,
                                                        ApplicationContext *context) {
  if (!item)
    return nullptr;
  GlyphService *service = glyphs(context);
  // Without a service the empty metadata has neither tone nor pin, so the panel can still be
  // built.
  const EmojiWithMetadata metadata = service ? service->findMetadata(item->emoji) : EmojiWithMetadata{};
  const emoji::SkinTone defaultTone = preferenceTone.value_or(emoji::SkinTone::Default);
  // The emoji's own stored tone wins over the picker's preference, which wins over Default.
  const emoji::SkinTone effectiveTone = metadata.skinTone.value_or(defaultTone);

  std::string copyText(item->emoji);
  std::string resetIconText(item->emoji);
  // An emoji that takes no tones keeps its plain text in both strings. For the others, the copied
  // text has the tone in effect and the reset icon shows what a reset would lead to.
  if (item->skinTones) {
    copyText = emoji::applySkinTone(item->emoji, effectiveTone);
    resetIconText = emoji::applySkinTone(item->emoji, defaultTone);
  }

  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  // A free function has no tr of its own. The context string is part of the translation lookup, so
  // changing it would lose the existing translations of these titles.
  const auto tr = [](const char *text) { return QCoreApplication::translate("emoji-grid-model", text); };
  const auto copy = [](const QString &text, const QString &title) {
    return std::make_unique<CopyToClipboardAction>(ClipboardText{text}, title);
  };

  auto copyEmoji = copy(QString::fromStdString(copyText), tr("Copy"));
  auto copyName = copy(QString::fromUtf8(item->name.data(), qsizetype(item->name.size())), tr("Copy name"));
  // Uses the catalogue text and not the toned one, so the code point does not depend on the tone
  // in effect.
  auto copyCodepoint = copy(emojiCodepointText(item->emoji), tr("Copy unicode codepoint"));
  const std::string_view group = emoji::emojiGroupName(item->group);
  auto copyCategory = copy(QString::fromUtf8(group.data(), qsizetype(group.size())), tr("Copy category"));
  auto editKeywords = std::make_shared<EditEmojiKeywordsAction>(item->emoji);
  editKeywords->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::EditAction)};

  ActionPanelSectionState *main = panel->addSection();
  // Only copying or pasting the emoji itself is wrapped and counts as a use; copying its name,
  // code point or category does not.
  auto visitCopy = std::make_shared<VisitEmojiActionWrapper>(std::move(copyEmoji), item->emoji);
  // Where nothing can be pasted "Copy" leads, whatever the command's default says.
  if (canPasteToFocusedWindow(context ? context->services : nullptr)) {
    // The registry is dereferenced here, so this branch relies on the check above turning down a
    // null one.
    auto visitPaste = std::make_shared<VisitEmojiActionWrapper>(
        std::make_unique<PasteToFocusedWindowAction>(ClipboardText{QString::fromStdString(copyText)},
                                                     context->services->appRuntime()),
        item->emoji);
    // The preference only swaps the first two entries; both actions are present either way.
    const bool pasteFirst = defaultEmojiAction(context) == EmojiDefaultAction::Paste;
    main->addAction(pasteFirst ? visitPaste : visitCopy);
    main->addAction(pasteFirst ? visitCopy : visitPaste);
  } else {
    main->addAction(std::move(visitCopy));
  }
  main->addAction(std::move(copyName));
  main->addAction(std::move(copyCodepoint));
  main->addAction(std::move(copyCategory));
  main->addAction(editKeywords);
  main->addAction(std::make_shared<ResetEmojiRankingAction>(item->emoji));
  if (metadata.pinnedAt)
    main->addAction(std::make_shared<UnpinEmojiAction>(item->emoji));
  else
    main->addAction(std::make_shared<PinEmojiAction>(item->emoji));

  if (item->skinTones) {
    ActionPanelSectionState *tones = panel->addSection(tr("Skin tones"));
    // A reset is offered only when it would change something, that is when the stored tone differs
    // from the preference.
    if (effectiveTone != defaultTone)
      tones->addAction(std::make_shared<ResetEmojiSkinToneAction>(item->emoji, resetIconText));
    for (const emoji::SkinToneInfo &tone : emoji::skinTones()) {
      // The tone in effect would change nothing, and the default one is reached by the reset
      // above. With Default as the preference and another tone stored, both are left out; with
      // nothing stored the two are equal and one is left out.
      if (tone.tone == effectiveTone || tone.tone == defaultTone)
        continue;
      tones->addAction(std::make_shared<ChangeEmojiSkinToneAction>(item->emoji, tone,
                                                                   emoji::applySkinTone(item->emoji, tone.tone)));
    }
  }
  return panel;
}
