/*
 * Registers the two snippet commands and carries the extension's preferences to the snippet
 * service. The first delivery and later changes both go through apply(), so they have the same
 * effect.
 */
#include "server/snippets/views/snippet_extension.h"

#include "server/images/builtin_icons.h"
#include "server/snippets/snippet_service.h"

namespace {

ImageURL snippetIcon() { return ImageURL(BuiltinIcon::Snippets).setBackgroundTint(ThemeColorRole::AccentOrange); }

} // namespace

SnippetExtension::SnippetExtension(SnippetService *service) : m_service(service) {
  addCommand(std::make_shared<CreateSnippetCommand>());
  addCommand(std::make_shared<ManageSnippetsCommand>());
}

ImageURL SnippetExtension::iconUrl() const { return snippetIcon(); }

void SnippetExtension::preferencesInitialized(const SnippetPreferences &preferences) { apply(preferences); }

void SnippetExtension::preferencesChanged(const SnippetPreferences &preferences) { apply(preferences); }

// Writes both switches on each delivery without comparing them to earlier values, so the service
// ends up matching the latest preferences whichever of the two changed.
void SnippetExtension::apply(const SnippetPreferences &preferences) {
  if (!m_service)
    return;
  m_service->setExpansionEnabled(preferences.enabled);
  m_service->setUndoEnabled(preferences.undo);
}

ImageURL CreateSnippetCommand::iconUrl() const { return snippetIcon().setBadge(BuiltinIcon::Plus); }

ImageURL ManageSnippetsCommand::iconUrl() const { return snippetIcon(); }
