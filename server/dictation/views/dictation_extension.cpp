/*
 * Puts dictation's commands into the root list and passes the user's preferences to the dictation
 * service. Installing builds the extension, whose constructor adds the commands; from then on each
 * set of preference values goes through apply(), which converts it and sets it on the service. The
 * two style commands open their pages through helper functions, not as fixed views, because what
 * they show depends on the AI set-up.
 */
#include "server/dictation/views/dictation_extension.h"

#include "server/commands/command_controller.h"
#include "server/dictation/dictation_service.h"
#include "server/dictation/views/dictation_styles_view_host.h"
#include "server/dictation/views/transcribe_command.h"
#include "server/images/builtin_icons.h"
#include "server/root/root_item_manager.h"

DictationExtension::DictationExtension(DictationService *service) : m_service(service) {
  // "Dictate" shows its progress in the HUD, which is always there.
  addCommand(std::make_shared<TranscribeCommand>());
  addCommand(std::make_shared<VocabularyCommand>());
  addCommand(std::make_shared<AddVocabCommand>());
  addCommand(std::make_shared<DictationHistoryCommand>());
  addCommand(std::make_shared<DictationStylesCommand>());
  addCommand(std::make_shared<CreateDictationStyleCommand>());
}

ImageURL DictationExtension::iconUrl() const { return dictationIcon(); }

// Reached both for the first values and for later changes, so the service is given the complete
// settings each time.
void DictationExtension::apply(const DictationPreferences &preferences) {
  if (m_service)
    m_service->setPreferences(dictationSettingsFrom(preferences));
}

ImageURL VocabularyCommand::iconUrl() const { return vocabularyIcon(); }

ImageURL AddVocabCommand::iconUrl() const { return vocabularyIcon().setBadge(BuiltinIcon::Plus); }

ImageURL DictationHistoryCommand::iconUrl() const { return dictationIcon().setBadge(BuiltinIcon::MagnifyingGlass); }

ImageURL DictationStylesCommand::iconUrl() const { return dictationStylesIcon(); }

void DictationStylesCommand::execute(const CommandController &controller) { openDictationStyles(controller.context()); }

ImageURL CreateDictationStyleCommand::iconUrl() const { return dictationStylesIcon().setBadge(BuiltinIcon::Plus); }

void CreateDictationStyleCommand::execute(const CommandController &controller) {
  openCreateDictationStyle(controller.context());
}

core::HookGuard installDictation(RootItemManager &rootItems, DictationService *dictation) {
  // The manager shares ownership of the extension; the guard returned is a default one.
  rootItems.addBuiltinExtension(std::make_shared<DictationExtension>(dictation));
  return {};
}
