/*
 * Fills the form's fields in initialize, takes edits through the setters, and writes to the style
 * store only in submit. The chosen model is kept twice: m_model is the id that gets saved,
 * m_currentModel the picker entry that matches it, and refreshModels derives the second from the
 * first each time the AI service's models change. m_held names the fields whose setters refuse
 * writes; submit takes their text from m_edited instead.
 */
#include "server/dictation/views/dictation_style_form_view_host.h"

#include "server/ai/ai_preferences.h"
#include "server/ai/ai_service.h"
#include "server/ai/chat/model_picker.h"
#include "server/apps/app_selector_model.h"
#include "server/apps/app_service.h"
#include "server/commands/ai_tool.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_preview.h"
#include "server/core/toast_service.h"
#include "server/dictation/dictation_service.h"
#include "server/dictation/views/dictation_views_services.h"
#include "server/images/builtin_icons.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"

#include <string>
#include <utility>

using dictationviews::aiOf;
using dictationviews::dictationOf;

DictationStyleFormViewHost::DictationStyleFormViewHost(QObject *parent) : FormViewBase(parent) {}

DictationStyleFormViewHost::DictationStyleFormViewHost(DictationStyles::Style style, QObject *parent)
    : FormViewBase(parent), m_edited(std::move(style)) {}

QUrl DictationStyleFormViewHost::qmlComponentUrl() const {
  return orvantaComponentUrl(QStringLiteral("DictationStyleFormView"));
}

QVariantMap DictationStyleFormViewHost::qmlProperties() const {
  // The method is const, but the form's setters and submit change it, so the const is cast away
  // before the pointer goes out as a QObject.
  return {{QStringLiteral("host"),
           QVariant::fromValue(static_cast<QObject *>(const_cast<DictationStyleFormViewHost *>(this)))}};
}

QString DictationStyleFormViewHost::initialNavigationTitle() const {
  // Built from the stored style, not from m_name, so the title does not follow what is typed.
  return m_edited ? tr("Edit \"%1\"").arg(core::shownLine(m_edited->name)) : tr("Create Dictation Style");
}

ImageURL DictationStyleFormViewHost::initialNavigationIcon() const {
  ImageURL icon = ImageURL(BuiltinIcon::Wand).setBackgroundTint(ThemeColorRole::AccentBlue);
  if (!m_edited)
    icon.setBadge(BuiltinIcon::Plus);
  return icon;
}

void DictationStyleFormViewHost::initialize() {
  ApplicationContext *app = context();
  // appSelectorModel is a CONSTANT property: QML is not told of a later change, so the pointer has
  // to be set before QML reads it.
  m_appSelector = new AppSelectorModel(this, app && app->services ? app->services->appService() : nullptr, {});

  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::CtrlReturnShortcutPreset);
  panel->addSection()->addAction(std::make_shared<StaticAction>(m_edited ? tr("Save Style") : tr("Create Style"),
                                                                ImageURL(BuiltinIcon::EnterKey), [this] { submit(); }));
  setActions(std::move(panel));

  AI::Service *ai = aiOf(app);
  if (m_edited) {
    // The members are set directly, past the setters; the one formChanged at the end announces
    // them all.
    m_name = QString::fromStdString(m_edited->name);
    m_instructions = QString::fromStdString(m_edited->instructions);
    m_model = QString::fromStdString(m_edited->model);
    DictationService *service = dictationOf(app);
    m_useAsDefault = service && service->styles().isDefault(m_edited->id);
    m_apps.clear();
    for (const std::string &appId : m_edited->apps)
      m_apps.append(QString::fromStdString(appId));
    // The keys "name" and "instructions" are the ones the setters and submit look up in m_held.
    // Renaming one here alone would let a held field be overwritten.
    core::holdIfLong(m_held, QStringLiteral("name"), m_name, core::kMaxShownLineChars);
    core::holdIfLong(m_held, QStringLiteral("instructions"), m_instructions, core::kHeldAreaLength);
  } else if (ai && app->services->config()) {
    // A new style starts on the AI default model when that model can rewrite.
    const std::optional<AI::ModelRef> preferred = AI::defaultModel(*app->services->config());
    if (preferred && ai->isModelAvailable(*preferred, AI::kCompletion))
      m_model = QString::fromStdString(preferred->toString());
  }
  if (ai)
    connect(ai, &AI::Service::modelsChanged, this, &DictationStyleFormViewHost::refreshModels);
  // Needs m_model set: run earlier, it would find no entry for the id, and submit would ask for a
  // model although one was chosen.
  refreshModels();
  emit formChanged();
}

// Rebuilds the picker's sections and searches them for m_model. When the id is not found,
// m_currentModel stays empty but m_model is kept, so a model that goes and later comes back is
// selected again by itself.
void DictationStyleFormViewHost::refreshModels() {
  const AI::Service *ai = aiOf(context());
  m_modelItems = ai ? AI::modelPickerSections(*ai, AI::kCompletion) : QVariantList();
  m_currentModel.clear();
  for (const QVariant &section : std::as_const(m_modelItems)) {
    for (const QVariant &item : section.toMap().value(QStringLiteral("items")).toList()) {
      const QVariantMap entry = item.toMap();
      if (entry.value(QStringLiteral("id")).toString() == m_model) {
        m_currentModel = entry;
        break;
      }
    }
    // The inner break leaves only the current section; this one ends the search across sections.
    if (!m_currentModel.isEmpty())
      break;
  }
  emit modelsChanged();
}

// Takes the item as given, with no lookup in m_modelItems. An empty map clears the choice, and
// submit then reports the missing model.
void DictationStyleFormViewHost::selectModel(const QVariantMap &item) {
  m_model = item.value(QStringLiteral("id")).toString();
  m_currentModel = item;
  emit modelsChanged();
}

// A held field shows only the start of its text: what it writes back is not the text.
void DictationStyleFormViewHost::setName(const QString &name) {
  // The equality test also ends the loop in which formChanged makes a bound field write the same
  // text back.
  if (name == m_name || m_held.contains(QStringLiteral("name")))
    return;
  m_name = name;
  emit formChanged();
}

void DictationStyleFormViewHost::setInstructions(const QString &instructions) {
  if (instructions == m_instructions || m_held.contains(QStringLiteral("instructions")))
    return;
  m_instructions = instructions;
  emit formChanged();
}

void DictationStyleFormViewHost::setApps(const QStringList &apps) {
  // Order counts in this comparison: the same applications in another order are a change.
  if (apps == m_apps)
    return;
  m_apps = apps;
  emit formChanged();
}

void DictationStyleFormViewHost::setUseAsDefault(bool useAsDefault) {
  if (useAsDefault == m_useAsDefault)
    return;
  m_useAsDefault = useAsDefault;
  emit formChanged();
}

// Goes through m_apps in order and skips applications the edited style itself holds. With A held
// by the edited style and B by "Formal", A is passed over and the result is "B already uses
// Formal". An application the app service does not know is shown by its id.
QString DictationStyleFormViewHost::appConflict() const {
  const ApplicationContext *app = context();
  DictationService *service = dictationOf(app);
  if (!service)
    return {};
  const DictationStyles &styles = service->styles();
  for (const QString &appId : m_apps) {
    const DictationStyles::Style *owner = styles.findByApp(appId.toStdString());
    if (!owner || (m_edited && owner->id == m_edited->id))
      continue;
    const AppService *apps = app->services->appService();
    const ApplicationPtr known = apps ? apps->findById(appId) : ApplicationPtr();
    return tr("%1 already uses %2").arg(known ? known->name() : appId, QString::fromStdString(owner->name));
  }
  return {};
}

void DictationStyleFormViewHost::submit() {
  // A held text is saved as it was stored, not trimmed.
  const std::string name = m_held.contains(QStringLiteral("name")) ? m_edited->name : m_name.trimmed().toStdString();
  const std::string instructions = m_held.contains(QStringLiteral("instructions"))
                                       ? m_edited->instructions
                                       : m_instructions.trimmed().toStdString();
  ApplicationContext *app = context();
  DictationService *service = dictationOf(app);

  // Errors of the last submit go first, so a corrected field loses its message. m_appsError is not
  // cleared here because it is assigned anew on each submit.
  m_nameError.clear();
  m_instructionsError.clear();
  m_modelError.clear();
  if (name.empty()) {
    m_nameError = tr("Enter a name");
  } else if (service) {
    // The name is compared after trimming, so " Formal " collides with a stored "Formal". A style
    // found under its own id is the one being edited, not a duplicate.
    const DictationStyles::Style *same = service->styles().findByName(name);
    if (same && (!m_edited || same->id != m_edited->id))
      m_nameError = tr("Another style has this name");
  }
  if (instructions.empty())
    m_instructionsError = tr("Describe how to rewrite the text");
  // Tests the picker entry, not m_model, which still holds the id of a model that is no longer
  // offered.
  if (m_currentModel.isEmpty())
    m_modelError = tr("Choose a model");
  m_appsError = appConflict();
  // Emitted before the return below, so both new and cleared messages reach the view whether or
  // not the submit passes.
  emit errorsChanged();
  if (!m_nameError.isEmpty() || !m_instructionsError.isEmpty() || !m_modelError.isEmpty() || !m_appsError.isEmpty())
    return;

  ToastService *toasts = app && app->services ? app->services->toastService() : nullptr;
  const auto toast = [toasts](const QString &title, ToastStyle style) {
    if (toasts)
      toasts->setToast(title, style, {}, ToastService::kDefaultDurationMs);
  };
  if (!service) {
    toast(tr("Failed to save style"), ToastStyle::danger);
    return;
  }
  DictationStyles &styles = service->styles();
  DictationStyles::Style style;
  // A new style goes in with an empty id; the id used after that is the one add returns.
  style.id = m_edited ? m_edited->id : std::string();
  style.name = name;
  style.instructions = instructions;
  style.model = m_model.toStdString();
  for (const QString &appId : std::as_const(m_apps))
    style.apps.push_back(appId.toStdString());

  std::string id;
  if (m_edited) {
    // A failed update leaves id empty, the same sign of failure add gives, so one check below
    // serves both. The style is not moved here because its id is read afterwards.
    if (styles.update(style))
      id = style.id;
  } else {
    id = styles.add(std::move(style));
  }
  // The store undid a change it could not save; the form keeps what was entered.
  if (id.empty()) {
    toast(tr("Failed to save style"), ToastStyle::danger);
    return;
  }

  // Comes after the save because a new style has no id before it. With the option off, the default
  // is cleared only if it is this style; another style's default stays.
  if (m_useAsDefault)
    styles.setDefaultStyle(id);
  else if (styles.isDefault(id))
    styles.setDefaultStyle(std::nullopt);

  toast(m_edited ? tr("Style saved") : tr("Style created"), ToastStyle::success);
  popSelf();
}
