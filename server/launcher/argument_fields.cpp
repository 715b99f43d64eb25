// The argument fields of the root's selection, as the launcher window hands them to QML: each
// argument's name, placeholder, type and choices, and the values typed so far.
#include "server/launcher/launcher_window.h"

#include "server/core/application_context.h"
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

void LauncherWindow::connectArgumentFields() {
  using Nav = NavigationController;
  Nav *navigation = m_context.navigation;
  connect(navigation, &Nav::completerFocusedRequested, this, &LauncherWindow::completerFocusRequested);
  connect(navigation, &Nav::completionCreated, this, &LauncherWindow::onCompletionCreated);
  connect(navigation, &Nav::completionDestroyed, this, [this] {
    m_hasCompleter = false;
    m_completerArgs.clear();
    m_completerIcon.clear();
    m_completerValues.clear();
    updateCanAskAI();
    emit completerChanged();
    emit completerValuesChanged();
  });
  connect(navigation, &Nav::completionValuesChanged, this, [this](const ArgumentValues &values) {
    m_completerValues = valueMaps(values);
    emit completerValuesChanged();
  });
  connect(navigation, &Nav::invalidCompletionFired, this, &LauncherWindow::completerValidationFailed);
}

void LauncherWindow::onCompletionCreated(const CompleterState &state) {
  m_hasCompleter = true;
  m_completerArgs.clear();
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
    m_completerArgs.append(map);
  }
  m_completerIcon = state.icon.toUrl().toString();
  ArgumentValues empty;
  for (const CommandArgument &arg : state.args)
    empty.emplace_back(arg.name, QString());
  m_completerValues = valueMaps(empty);
  updateCanAskAI();
  // The argument fields exist before their values arrive.
  emit completerChanged();
  emit completerValuesChanged();
}

void LauncherWindow::setCompleterValue(int index, const QString &value) {
  ArgumentValues values = m_context.navigation->completionValues();
  if (index < 0 || std::size_t(index) >= values.size())
    return;
  values[std::size_t(index)].second = value;
  m_context.navigation->setCompletionValues(values);
}
