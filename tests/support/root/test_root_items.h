// Root items and a provider for tests that open items by id: a command item, which activation
// launches, and a plain item, which runs the primary action of its panel. They register with a
// real RootItemManager like the program's own providers do.
//
// GUI thread only.
#pragma once

#include "server/images/builtin_icons.h"
#include "server/root/root_item.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The row of a command. Its panel's primary action launches the command as the root search does.
class TestCommandItem : public RootItem {
public:
  // Registered under the command's own id, as the command items of an extension are.
  explicit TestCommandItem(std::shared_ptr<AbstractCmd> command);

  EntrypointId uniqueId() const override { return m_id; }
  bool opensView() const override { return m_command->mode() == CommandMode::View; }
  QString displayName() const override { return m_command->name(); }
  ImageURL iconUrl() const override { return m_command->iconUrl(); }
  QString typeDisplayName() const override { return QStringLiteral("Command"); }
  std::vector<CommandArgument> arguments() const override { return m_command->arguments(); }
  std::vector<Preference> preferences() const override { return m_command->preferences(); }
  std::vector<ListItemAccessory> accessories() const override { return {}; }
  std::unique_ptr<ActionPanelState> actionPanel(ApplicationContext *context) const override;
  void setPreferenceValues(const PreferenceValues &values) override { m_command->preferenceValuesChanged(values); }
  std::shared_ptr<AbstractCmd> command() const override { return m_command; }

private:
  EntrypointId m_id;
  std::shared_ptr<AbstractCmd> m_command;
};

// Any other item: an application, a link. `primary`, when set, is its panel's only action.
class TestPlainItem : public RootItem {
public:
  using Run = std::function<void(ApplicationContext *)>;

  TestPlainItem(EntrypointId id, QString title, Run primary = {}, std::vector<CommandArgument> arguments = {});

  EntrypointId uniqueId() const override { return m_id; }
  QString displayName() const override { return m_title; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Hammer); }
  QString typeDisplayName() const override { return QStringLiteral("Test"); }
  std::vector<CommandArgument> arguments() const override { return m_arguments; }
  std::vector<ListItemAccessory> accessories() const override { return {}; }
  std::unique_ptr<ActionPanelState> actionPanel(ApplicationContext *context) const override;

  // Panels asked for so far.
  int panelsMade() const { return m_panels; }

private:
  EntrypointId m_id;
  QString m_title;
  Run m_primary;
  std::vector<CommandArgument> m_arguments;
  mutable int m_panels = 0;
};

// A provider whose items are the ones the test gives it, the same objects at every reload.
class TestRootProvider : public RootProvider {
public:
  explicit TestRootProvider(QString id, QString name = QStringLiteral("Test"))
      : m_id(std::move(id)), m_name(std::move(name)) {}

  QString uniqueId() const override { return m_id; }
  QString displayName() const override { return m_name; }
  ImageURL icon() const override { return ImageURL(BuiltinIcon::Hammer); }
  std::vector<std::shared_ptr<RootItem>> loadItems() override { return items; }

  // Commands become command items of this provider; their extension id should be its id.
  std::shared_ptr<TestCommandItem> addCommand(std::shared_ptr<AbstractCmd> command);
  std::shared_ptr<TestPlainItem> addItem(const std::string &id, const QString &title, TestPlainItem::Run primary = {},
                                         std::vector<CommandArgument> arguments = {});

  std::vector<std::shared_ptr<RootItem>> items;

private:
  QString m_id;
  QString m_name;
};

} // namespace testsupport
