/*
 * Builds the panels of the test items and fills the provider's list. Each add method stores the
 * new item and returns the same shared object, so a test can watch the very item that a reload
 * hands out. Panels are made afresh on each request, and their actions use the context passed at
 * activation, not the one passed when the panel was built.
 */
#include "tests/support/root/test_root_items.h"

#include "server/core/application_context.h"
#include "server/views/navigation_controller.h"

namespace testsupport {

// The id is read before the pointer is moved away, which holds because m_id is declared before
// m_command.
TestCommandItem::TestCommandItem(std::shared_ptr<AbstractCmd> command)
    : m_id(command->uniqueId()), m_command(std::move(command)) {}

std::unique_ptr<ActionPanelState> TestCommandItem::actionPanel(ApplicationContext *context) const {
  static_cast<void>(context);
  auto panel = std::make_unique<ActionPanelState>();
  // The action captures its own share of the command rather than `this`, so it stays valid if it
  // outlives the item.
  std::shared_ptr<AbstractCmd> command = m_command;
  panel->addSection()->addAction(std::make_shared<StaticAction>(
      QStringLiteral("Open command"), std::nullopt, [command](ApplicationContext *ctx) {
        ctx->navigation->launchCommandWithCurrentArguments(command);
      }));
  return panel;
}

TestPlainItem::TestPlainItem(EntrypointId id, QString title, Run primary, std::vector<CommandArgument> arguments)
    : m_id(std::move(id)), m_title(std::move(title)), m_primary(std::move(primary)), m_arguments(std::move(arguments)) {}

std::unique_ptr<ActionPanelState> TestPlainItem::actionPanel(ApplicationContext *context) const {
  static_cast<void>(context);
  // Counted before the check below, so a panel without actions counts too.
  ++m_panels;
  auto panel = std::make_unique<ActionPanelState>();
  if (m_primary)
    panel->addSection()->addAction(std::make_shared<StaticAction>(QStringLiteral("Open"), std::nullopt, m_primary));
  return panel;
}

std::shared_ptr<TestCommandItem> TestRootProvider::addCommand(std::shared_ptr<AbstractCmd> command) {
  auto item = std::make_shared<TestCommandItem>(std::move(command));
  items.push_back(item);
  return item;
}

std::shared_ptr<TestPlainItem> TestRootProvider::addItem(const std::string &id, const QString &title,
                                                         TestPlainItem::Run primary,
                                                         std::vector<CommandArgument> arguments) {
  auto item = std::make_shared<TestPlainItem>(EntrypointId{m_id.toStdString(), id}, title, std::move(primary),
                                              std::move(arguments));
  items.push_back(item);
  return item;
}

} // namespace testsupport
