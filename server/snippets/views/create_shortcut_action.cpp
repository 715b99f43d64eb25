/*
 * Builds a shortcut form from the values captured at construction and pushes it as a new view.
 */
#include "server/snippets/views/create_shortcut_action.h"

#include "server/core/application_context.h"
#include "server/snippets/views/shortcut_form_view_host.h"
#include "server/views/navigation_controller.h"

#include <utility>

CreateShortcutAction::CreateShortcutAction(ShortcutPrefill prefill, QString title, ImageURL icon)
    : AbstractAction(std::move(title), std::move(icon)), m_prefill(std::move(prefill)) {}

void CreateShortcutAction::execute(ApplicationContext *context) {
  NavigationController *nav = context ? context->navigation : nullptr;
  // Returns before the form is allocated, so a missing context or controller leaves no form
  // without a view stack.
  if (!nav)
    return;
  auto *form = new ShortcutFormViewHost;
  form->setInitialValues(m_prefill.link, m_prefill.name, m_prefill.application, m_prefill.icon);
  nav->pushView(form);
}
