// What the user can do with one emoji of the picker: the panel of the selected cell, the actions
// that pin, rank, tone and re-keyword it through GlyphService (whose signals refresh the grid),
// and the wrapper that counts a use after the primary copy. Until a paste service exists the
// panel takes its no-paste form: "Copy" first.
//
// GUI thread only.
#pragma once

#include "server/emoji/emoji.h"
#include "server/views/actions.h"

#include <QCoreApplication>

#include <memory>
#include <optional>
#include <string_view>

class ActionPanelState;
class ApplicationContext;
class CommandController;
struct EmojiPreferences;

// The command's values over the defaults (paste, "default").
EmojiPreferences readEmojiPreferences(const CommandController &controller);
// The tone whose id is `id` exactly; none otherwise.
std::optional<emoji::SkinTone> skinToneFromId(QStringView id);

class PinEmojiAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(PinEmojiAction)
public:
  explicit PinEmojiAction(std::string_view emoji);
  void execute(ApplicationContext *context) override;

private:
  std::string_view m_emoji;
};

class UnpinEmojiAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(UnpinEmojiAction)
public:
  explicit UnpinEmojiAction(std::string_view emoji);
  void execute(ApplicationContext *context) override;

private:
  std::string_view m_emoji;
};

class ResetEmojiRankingAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(ResetEmojiRankingAction)
public:
  explicit ResetEmojiRankingAction(std::string_view emoji);
  void execute(ApplicationContext *context) override;

private:
  std::string_view m_emoji;
};

class ResetEmojiSkinToneAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(ResetEmojiSkinToneAction)
public:
  // `iconText`: the emoji with the preference tone on it.
  ResetEmojiSkinToneAction(std::string_view emoji, const std::string &iconText);
  void execute(ApplicationContext *context) override;

private:
  std::string_view m_emoji;
};

class ChangeEmojiSkinToneAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(ChangeEmojiSkinToneAction)
public:
  ChangeEmojiSkinToneAction(std::string_view emoji, const emoji::SkinToneInfo &tone, const std::string &iconText);
  void execute(ApplicationContext *context) override;
  emoji::SkinTone tone() const { return m_tone.tone; }

private:
  std::string_view m_emoji;
  emoji::SkinToneInfo m_tone;
};

class EditEmojiKeywordsAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(EditEmojiKeywordsAction)
public:
  explicit EditEmojiKeywordsAction(std::string_view emoji);
  // Pushes the keywords form over the emoji's stored keywords.
  void execute(ApplicationContext *context) override;

private:
  std::string_view m_emoji;
};

// Runs the wrapped action, then records a use of the emoji.
class VisitEmojiActionWrapper : public ProxyAction {
public:
  VisitEmojiActionWrapper(std::unique_ptr<AbstractAction> wrapped, std::string_view emoji);

protected:
  void afterExecute(ApplicationContext *context) override;

private:
  std::string_view m_emoji;
};

// "U+" and the first code point of `text` in upper-case hexadecimal, at least four digits.
QString emojiCodepointText(std::string_view text);

// The panel of one catalogue item, or null without one. `preferenceTone` is the picker's tone.
std::unique_ptr<ActionPanelState> buildEmojiActionPanel(const emoji::EmojiInfo *item,
                                                        std::optional<emoji::SkinTone> preferenceTone,
                                                        ApplicationContext *context);
