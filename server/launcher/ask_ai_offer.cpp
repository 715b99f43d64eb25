// Whether the launcher offers "Ask AI"; see the header.
#include "server/launcher/ask_ai_offer.h"

#include "server/config/keyboard_shortcut.h"
#include "server/launcher/abstract_ask_ai_availability.h"
#include "server/launcher/argument_fields.h"
#include "server/views/navigation_controller.h"

#include <utility>

AskAIOffer::AskAIOffer(NavigationController &navigation, const ArgumentFields &fields, QObject *parent)
    : QObject(parent), m_navigation(navigation), m_fields(fields) {}

void AskAIOffer::follow() {
  // Runs before the search bar's handler, which announces the text.
  connect(&m_navigation, &NavigationController::searchTextTampered, this,
          [this](const QString &text) { setOffered(offeredFor(text)); });
  updateAvailability();
}

void AskAIOffer::setAvailability(std::shared_ptr<const AbstractAskAIAvailability> availability) {
  m_availability = std::move(availability);
  updateAvailability();
}

void AskAIOffer::updateAvailability() {
  m_available = m_availability && m_availability->available();
  update();
}

QVariantList AskAIOffer::tokens() const { return Keyboard::Shortcut(Qt::Key_Tab, {}).tokens(); }

// A selection with arguments keeps Tab for its fields: Ask AI then is neither offered nor run.
bool AskAIOffer::offeredFor(const QString &text) const {
  return m_available && m_navigation.isAtRoot() && !m_fields.active() && !text.isEmpty();
}

void AskAIOffer::update() { setOffered(offeredFor(m_navigation.searchText())); }

void AskAIOffer::setOffered(bool value) {
  if (m_offered == value)
    return;
  m_offered = value;
  emit offeredChanged();
}

void AskAIOffer::run() {
  // Tab at the root opens Quick AI with the query while it is offered.
  if (!m_offered || !m_navigation.isAtRoot())
    return;
  ActivationOptions options;
  options.props.fallbackText = m_navigation.searchText();
  options.toggle = true;
  m_navigation.activateEntrypoint(EntrypointId{"ai", "quick"}, options);
}
