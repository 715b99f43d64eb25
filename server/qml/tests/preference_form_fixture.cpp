/*
 * Builds real preference forms from fields a test describes in maps. make() declares the fields on
 * one command of the fixture's own provider, stores the given values for it and only then loads a
 * form. Later calls reuse that command and replace its declarations, while earlier forms stay
 * alive in the fixture. Results are read back in two ways: from the form's rows as they stand, or
 * from the configuration after the waiting save has been made.
 */
#include "server/qml/tests/preference_form_fixture.h"

#include "server/commands/preference.h"
#include "server/config/config_manager.h"
#include "server/core/service_registry.h"
#include "server/qml/tests/settings_fixture.h"
#include "server/root/root_item_manager.h"
#include "server/settings/preference_form_model.h"
#include "tests/support/root/test_root_items.h"

#include <QQmlEngine>
#include <QVariantMap>

#include <glaze/glaze.hpp>

namespace {

// The key under which values are stored and looked up again. Its first part must match the
// provider id that make() registers.
const EntrypointId kCommand{"form-bench", "fields"};

// The one command of the fixture's provider, which declares what the current test describes.
class FieldsItem : public testsupport::TestPlainItem {
public:
  FieldsItem() : TestPlainItem(kCommand, QStringLiteral("Fields")) {}
  std::vector<Preference> preferences() const override { return declarations; }

  // Replaced by each make(); preferences() hands out a copy, so a list fetched earlier does not
  // change with it.
  std::vector<Preference> declarations;
};

// The text must be JSON, so a string needs its own quotes: true gives a boolean, "a" in quotes a
// string, and a bare a nothing. read_json returns an error that tests true on failure, so a
// malformed text counts as no value.
std::optional<glz::generic> jsonValue(const QVariant &text) {
  if (!text.isValid())
    return std::nullopt;
  glz::generic value;
  if (glz::read_json(value, text.toString().toStdString()))
    return std::nullopt;
  return value;
}

Preference declaration(const QVariantMap &field) {
  Preference made;
  made.name = field.value(QStringLiteral("name")).toString();
  // The name stands in only when the key is missing; a title given as empty stays empty.
  made.title = field.value(QStringLiteral("title"), made.name).toString();
  made.description = field.value(QStringLiteral("description")).toString();
  made.placeholder = field.value(QStringLiteral("placeholder")).toString();
  made.readOnly = field.value(QStringLiteral("readOnly")).toBool();
  made.required = false;
  made.defaultValue = jsonValue(field.value(QStringLiteral("default")));
  const bool multiple = field.value(QStringLiteral("multiple")).toBool();
  const QStringList locked = field.value(QStringLiteral("locked")).toStringList();
  const QString type = field.value(QStringLiteral("type"), QStringLiteral("text")).toString();
  if (type == u"longtext") {
    made.data = Preference::TextData{.multiline = true};
  } else if (type == u"password") {
    made.data = Preference::PasswordData{};
  } else if (type == u"checkbox") {
    Preference::CheckboxData data;
    // Set only when the test gives one, so that otherwise the label CheckboxData starts with
    // remains.
    if (field.contains(QStringLiteral("label")))
      data.label = field.value(QStringLiteral("label")).toString();
    made.data = data;
  } else if (type == u"dropdown") {
    Preference::DropdownData data;
    for (const QString &option : field.value(QStringLiteral("options")).toStringList())
      data.options.push_back({option, option, std::nullopt});
    made.data = data;
  } else if (type == u"filepicker") {
    made.data = Preference::FilePickerData{.multiple = multiple, .lockedPaths = locked};
  } else if (type == u"directorypicker") {
    made.data = Preference::DirectoryPickerData{.multiple = multiple, .lockedPaths = locked};
  } else if (type == u"apppicker") {
    made.data = Preference::AppPickerData{.multiple = multiple};
  } else if (type == u"shortcut") {
    made.data = Preference::ShortcutData{};
  } else if (type == u"custom") {
    made.data = Preference::CustomData{QStringLiteral("AISettingsPage")};
  } else {
    // Unknown type words end up here too, as plain text fields.
    made.data = Preference::TextData{};
  }
  return made;
}

} // namespace

PreferenceFormFixture::PreferenceFormFixture(SettingsFixture &settings, QObject *parent)
    : QObject(parent), m_settings(settings) {}

// The forms save what waits before they go, while the registry still holds the root items.
PreferenceFormFixture::~PreferenceFormFixture() = default;

QObject *PreferenceFormFixture::make(const QVariantList &fields, const QString &stored) {
  m_settings.prepare();
  RootItemManager *root = ServiceRegistry::instance() ? ServiceRegistry::instance()->rootItemManager() : nullptr;
  if (!root)
    return nullptr;
  // The provider is added on the first call only. The item is shared between it and the fixture,
  // so later calls can change the declarations in place.
  if (!m_item) {
    auto provider = std::make_unique<testsupport::TestRootProvider>(QStringLiteral("form-bench"), QStringLiteral("Form Bench"));
    auto item = std::make_shared<FieldsItem>();
    m_item = item;
    provider->items.push_back(std::move(item));
    root->addProvider(std::move(provider));
    root->reloadProviders();
  }
  std::vector<Preference> declarations;
  for (const QVariant &field : fields)
    declarations.push_back(declaration(field.toMap()));
  // The cast holds because m_item is only ever set to a FieldsItem, just above.
  static_cast<FieldsItem &>(*m_item).declarations = declarations;
  glz::generic values;
  // Valid JSON that is not an object, such as [], is refused as well. The command already has its
  // new declarations by then.
  if (glz::read_json(values, stored.toStdString()) || !values.is_object())
    return nullptr;
  // Stored before the form is loaded below, so that the form can start from these values.
  if (!root->setPreferenceValues(kCommand, values.get_object()))
    return nullptr;
  auto form = std::make_unique<PreferenceFormModel>(settings::servicesOf(ServiceRegistry::instance()));
  form->loadCommand(kCommand, declarations);
  // QML would otherwise take over an object without a parent returned from an invokable method,
  // and its collector could delete what m_forms also owns.
  QQmlEngine::setObjectOwnership(form.get(), QQmlEngine::CppOwnership);
  m_forms.push_back(std::move(form));
  return m_forms.back().get();
}

// The first row with that field id decides. An object that is no preference form, or a name
// without a row, gives an invalid value.
QVariant PreferenceFormFixture::valueOf(QObject *form, const QString &name) const {
  auto *model = qobject_cast<PreferenceFormModel *>(form);
  if (!model)
    return {};
  for (int row = 0; row < model->rowCount(); ++row)
    if (model->index(row).data(PreferenceFormModel::FieldIdRole).toString() == name)
      return model->index(row).data(PreferenceFormModel::ValueRole);
  return {};
}

bool PreferenceFormFixture::pending(QObject *form) const {
  auto *model = qobject_cast<PreferenceFormModel *>(form);
  return model && model->saveTimer().isActive();
}

QString PreferenceFormFixture::stored(QObject *form, const QString &name) {
  auto *model = qobject_cast<PreferenceFormModel *>(form);
  ServiceRegistry *registry = ServiceRegistry::instance();
  if (!model || !registry || !registry->config())
    return {};
  // Without this an edit still waiting on the save timer would be missing from the configuration
  // read below.
  model->savePending();
  // What the user's file holds, without the declared defaults.
  const config::ConfigValue &config = registry->config()->value();
  // A miss at any level, from provider to entry point to preference, gives an empty text. A stored
  // empty string differs from that: it comes back as two quote characters.
  const auto provider = config.providers.find(kCommand.provider);
  if (provider == config.providers.end())
    return {};
  const auto entry = provider->second.entrypoints.find(kCommand.entrypoint);
  if (entry == provider->second.entrypoints.end() || !entry->second.preferences)
    return {};
  const auto found = entry->second.preferences->find(name.toStdString());
  if (found == entry->second.preferences->end())
    return {};
  return QString::fromStdString(glz::write_json(found->second).value_or(""));
}
