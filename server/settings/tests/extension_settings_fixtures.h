// What the tests of the extension pages share: a service registry with the real configuration
// manager, root item manager and tool registry over a private profile, and root providers the
// test fills (item groups, extensions, a transient one) with items that declare preferences.
#pragma once

#include "server/ai/tools/tool_registry.h"
#include "server/settings/settings_services.h"
#include "server/core/directories.h"
#include "server/images/builtin_icons.h"
#include "server/root/root_item_manager.h"
#include "server/settings/tests/settings_fixtures.h"
#include "tests/support/ai/fake_ai.h"

#include <QModelIndex>
#include <QVariant>

#include <glaze/glaze.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace exttest {

inline Preference declaration(const QString &name, Preference::Data data,
                              std::optional<glz::generic> defaultValue = std::nullopt) {
  Preference made;
  made.name = name;
  made.title = name;
  made.data = std::move(data);
  made.defaultValue = std::move(defaultValue);
  made.required = false;
  return made;
}

class FormItem : public RootItem {
public:
  FormItem(EntrypointId id, QString title, std::vector<Preference> declarations)
      : m_id(std::move(id)), m_title(std::move(title)), m_declarations(std::move(declarations)) {}

  EntrypointId uniqueId() const override { return m_id; }
  QString displayName() const override { return m_title; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Hammer); }
  QString typeDisplayName() const override { return QStringLiteral("Command"); }
  std::vector<Preference> preferences() const override { return m_declarations; }
  std::vector<ListItemAccessory> accessories() const override { return {}; }
  std::unique_ptr<ActionPanelState> actionPanel(ApplicationContext *) const override { return nullptr; }
  QString description() const override { return m_title + QStringLiteral(" described"); }

private:
  EntrypointId m_id;
  QString m_title;
  std::vector<Preference> m_declarations;
};

class FormProvider : public RootProvider {
public:
  enum class Kind { Group, Extension, Transient };

  FormProvider(QString id, QString name, Kind kind) : m_id(std::move(id)), m_name(std::move(name)), m_kind(kind) {}

  bool isTransient() const override { return m_kind == Kind::Transient; }
  bool isGroup() const override { return m_kind == Kind::Group; }
  QString uniqueId() const override { return m_id; }
  QString displayName() const override { return m_name; }
  ImageURL icon() const override { return ImageURL(BuiltinIcon::Hammer); }
  std::vector<std::shared_ptr<RootItem>> loadItems() override { return items; }
  std::vector<Preference> preferences() const override { return declarations; }
  std::vector<AI::ToolContribution> tools() const override { return contributions; }

  void add(const std::string &id, const QString &title, std::vector<Preference> itemDeclarations = {}) {
    items.push_back(std::make_shared<FormItem>(EntrypointId{m_id.toStdString(), id}, title, std::move(itemDeclarations)));
  }
  void addTool(const std::string &id, const QString &title, const QString &description = {},
               std::vector<Preference> toolDeclarations = {}) {
    AI::ToolContribution tool;
    tool.id = id;
    tool.title = title;
    tool.description = description;
    tool.preferences = std::move(toolDeclarations);
    tool.factory = [id] { return std::make_unique<testsupport::FakeTool>(id); };
    contributions.push_back(std::move(tool));
  }

  std::vector<std::shared_ptr<RootItem>> items;
  std::vector<Preference> declarations;
  std::vector<AI::ToolContribution> contributions;

private:
  QString m_id;
  QString m_name;
  Kind m_kind;
};

// The services of a server with its root items and AI tools. Providers are added first, then
// load() indexes them and makes the tool registry.
class World {
public:
  explicit World(const std::string &userJson = "{}") : m_bench(userJson) {
    std::filesystem::create_directories(core::dataDir());
    m_bench.registry().setRootItemManager(std::make_unique<RootItemManager>(m_bench.config(), nullptr));
  }

  FormProvider &addProvider(const QString &id, const QString &name, FormProvider::Kind kind) {
    auto provider = std::make_unique<FormProvider>(id, name, kind);
    FormProvider &raw = *provider;
    root().addProvider(std::move(provider));
    return raw;
  }

  void load() {
    root().reloadProviders();
    if (!m_bench.registry().toolRegistry())
      m_bench.registry().setToolRegistry(std::make_unique<AI::ToolRegistry>(m_bench.config(), root()));
  }

  RootItemManager &root() { return *m_bench.registry().rootItemManager(); }
  AI::ToolRegistry *tools() { return m_bench.registry().toolRegistry(); }
  // What the settings window hands its models.
  settings::Services services() { return settings::servicesOf(&m_bench.registry()); }
  config::Manager &config() { return m_bench.config(); }
  std::string userKeys() const { return m_bench.userKeys(); }

private:
  settingstest::ConfigBench m_bench;
};

// A stored value as its JSON text; "<none>" when it is not there.
inline std::string storedJson(const std::optional<PreferenceValues> &values, const std::string &name) {
  if (!values)
    return "<none>";
  const auto found = values->find(name);
  if (found == values->end())
    return "<none>";
  return glz::write_json(found->second).value_or("<unwritable>");
}

// The names of the stored values, in order.
inline std::vector<std::string> storedNames(const std::optional<PreferenceValues> &values) {
  std::vector<std::string> names;
  if (values)
    for (const auto &[name, value] : *values)
      names.push_back(name);
  return names;
}

// One role of every row of a list model, as text.
inline std::vector<std::string> column(const QAbstractItemModel &model, int role) {
  std::vector<std::string> values;
  for (int row = 0; row < model.rowCount(); ++row)
    values.push_back(model.data(model.index(row, 0), role).toString().toStdString());
  return values;
}

} // namespace exttest
