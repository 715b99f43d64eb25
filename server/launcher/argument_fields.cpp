// The argument fields of the root's selection; see the header.
#include "server/launcher/argument_fields.h"

#include "server/views/navigation_controller.h"

namespace {

QString argumentType(CommandArgument::Type type) {
  switch (type) {
  case CommandArgument::Type::Password:
    return QStringLiteral("password");
  case CommandArgument::Type::Dropdown:
    return QStringLiteral("dropdown");
  case CommandArgument::Type::Text:
    break;
  }
  return QStringLiteral("text");
}

QVariantList valueMaps(const ArgumentValues &values) {
  QVariantList list;
  list.reserve(qsizetype(values.size()));
  for (const auto &[name, value] : values)
    list.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
  return list;
}

} // namespace

ArgumentFields::ArgumentFields(NavigationController &navigation, QObject *parent)
    : QObject(parent), m_navigation(navigation) {}

void ArgumentFields::follow() {
  using Nav = NavigationController;
  Nav *navigation = &m_navigation;
  connect(navigation, &Nav::completerFocusedRequested, this, &ArgumentFields::focusRequested);
  connect(navigation, &Nav::completionCreated, this, &ArgumentFields::onCreated);
  connect(navigation, &Nav::completionDestroyed, this, &ArgumentFields::onDestroyed);
  connect(navigation, &Nav::completionValuesChanged, this, [this](const ArgumentValues &values) {
    m_values = valueMaps(values);
    emit valuesChanged();
  });
  connect(navigation, &Nav::invalidCompletionFired, this, &ArgumentFields::validationFailed);
}

void ArgumentFields::onCreated(const CompleterState &state) {
  m_active = true;
  m_fields.clear();
  for (const CommandArgument &arg : state.args) {
    QVariantMap map{{QStringLiteral("name"), arg.name},
                    {QStringLiteral("placeholder"), arg.placeholder},
                    {QStringLiteral("required"), arg.required},
                    {QStringLiteral("type"), argumentType(arg.type)}};
    if (arg.data) {
      QVariantList choices;
      for (const CommandArgument::Choice &choice : *arg.data)
        choices.append(QVariantMap{{QStringLiteral("title"), choice.title}, {QStringLiteral("value"), choice.value}});
      map.insert(QStringLiteral("data"), choices);
    }
    m_fields.append(map);
  }
  m_icon = state.icon.toUrl().toString();
  ArgumentValues empty;
  for (const CommandArgument &arg : state.args)
    empty.emplace_back(arg.name, QString());
  m_values = valueMaps(empty);
  emit activeChanging();
  // The argument fields exist before their values arrive.
  emit fieldsChanged();
  emit valuesChanged();
}

void ArgumentFields::onDestroyed() {
  m_active = false;
  m_fields.clear();
  m_icon.clear();
  m_values.clear();
  emit activeChanging();
  emit fieldsChanged();
  emit valuesChanged();
}

void ArgumentFields::setValue(int index, const QString &value) {
  ArgumentValues values = m_navigation.completionValues();
  if (index < 0 || std::size_t(index) >= values.size())
    return;
  values[std::size_t(index)].second = value;
  m_navigation.setCompletionValues(values);
}
