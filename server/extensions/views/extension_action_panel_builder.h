// Turns the action panel models of an extension's render into the ActionPanelState that the
// launcher's action panel shows: sections in the model's order, loose entries gathered into
// untitled sections, each entry an action of extension_actions.h, the model's shortcuts appended.
// The panel of a view or an item marks its first entry primary; a submenu's panel leaves that to
// the state's own rule.
//
// GUI thread only: icons are resolved under the current theme.
#pragma once

#include "server/extensions/render/render_models.h"
#include "server/extensions/views/extension_actions.h"
#include "server/views/action_panel_state.h"

#include <memory>

namespace ExtensionActionPanelBuilder {

// `shortcutPreset` is one of ActionPanelState::ShortcutPreset: forms use the Ctrl+Return one,
// items the Return one.
std::unique_ptr<ActionPanelState> build(const render::ActionPannelModel &panel, const HandlerSender &send,
                                        int shortcutPreset, const FormValuesProvider &formValues);
// Null for a null submenu.
std::unique_ptr<ActionPanelState> buildSubmenu(const render::ActionPannelSubmenuPtr &submenu,
                                               const HandlerSender &send, const FormValuesProvider &formValues);
// Never null. A "create-quicklink" entry gives a CreateShortcutAction, anything else a
// StaticAction that sends "onAction" and, with a form, "onSubmit" with the form's values.
std::unique_ptr<AbstractAction> createActionFromModel(const render::ActionModel &model, const HandlerSender &send,
                                                      const FormValuesProvider &formValues);
// Null for a null submenu.
std::unique_ptr<ExtensionSubmenuAction> createSubmenuAction(const render::ActionPannelSubmenuPtr &submenu,
                                                            const HandlerSender &send,
                                                            const FormValuesProvider &formValues);

} // namespace ExtensionActionPanelBuilder
