/*
 * Shows the stored dictation styles as a list with a detail pane and actions for each row, and
 * provides the functions that open this list or the create form. Those openers look for a
 * completion model first and may lead to the provider setup instead. The list works on copies of
 * the styles: its actions write to the store, not to the rows, and reload takes new copies when
 * the store or the AI service signals a change. The actions receive the application context when
 * they run and look up the dictation service from it.
 */
#include "server/dictation/views/dictation_styles_view_host.h"

#include "server/ai/ai_service.h"
#include "server/apps/app_service.h"
#include "server/commands/ai_tool.h"
#include "server/commands/markdown_escape.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/settings_page_keys.h"
#include "server/core/text_preview.h"
#include "server/core/toast_service.h"
#include "server/dictation/dictation_service.h"
#include "server/dictation/views/dictation_style_form_view_host.h"
#include "server/dictation/views/dictation_views_services.h"
#include "server/images/builtin_icons.h"
#include "server/markdown/intro_view_host.h"
#include "server/views/actions.h"
#include "server/views/alert_widget.h"
#include "server/views/navigation_controller.h"
#include "server/views/settings_controller.h"

#include <QCoreApplication>
#include <QStringList>

#include <string>

using dictationviews::aiOf;
using dictationviews::dictationOf;

namespace {

// The free functions here have no tr() of their own, so they share the view's translation context.
// The context name is part of the lookup: a changed name would no longer find the existing
// translations.
QString stylesText(const char *text) { return QCoreApplication::translate("DictationStylesViewHost", text); }

ListItemAccessory textAccessory(const QString &text, std::optional<ColorLike> color = std::nullopt) {
  ListItemAccessory accessory;
  accessory.text = text;
  accessory.color = std::move(color);
  return accessory;
}

// The store also clears the default when it named the style.
void confirmStyleDeletion(ApplicationContext *app, const DictationStyles::Style &style);

} // namespace

ImageURL dictationStylesIcon() { return ImageURL(BuiltinIcon::Wand).setBackgroundTint(ThemeColorRole::AccentBlue); }

// A missing AI service counts as having no model.
bool hasDictationLanguageModel(const ApplicationContext *context) {
  const AI::Service *ai = aiOf(context);
  return ai && !ai->listModels(AI::kCompletion).empty();
}

void pushProviderSetup(ApplicationContext *context) {
  if (!context || !context->navigation)
    return;
  // The button's callback keeps the context pointer, so the context has to outlive the setup view.
  // Settings and navigation are checked again when the button is pressed, and the window closes
  // even when there are no settings to open.
  context->navigation->pushView(new IntroViewHost(
      stylesText("Set up an AI provider"),
      stylesText("Dictation styles need a language model to rewrite your text. Add an AI provider in the settings."),
      dictationStylesIcon(), stylesText("Open AI Settings"), [context] {
        if (context->settings)
          context->settings->openSubpage(SettingsPageKey::kAi, SettingsPageKey::kAiProviders);
        if (context->navigation)
          context->navigation->closeWindow();
      }));
}

// Stored styles open the list even without a model, so they can still be viewed, edited or
// deleted. With no model and no styles the setup appears; with no model and two styles the list
// opens and marks both "Model unavailable".
void openDictationStyles(ApplicationContext *context) {
  if (!context || !context->navigation)
    return;
  DictationService *service = dictationOf(context);
  const bool hasStyles = service && !service->styles().styles().empty();
  if (!hasDictationLanguageModel(context) && !hasStyles) {
    pushProviderSetup(context);
    return;
  }
  context->navigation->pushView(new DictationStylesViewHost);
}

void openCreateDictationStyle(ApplicationContext *context) {
  if (!context || !context->navigation)
    return;
  // Existing styles make no difference here, unlike in openDictationStyles: the form cannot be
  // submitted without a model from the picker.
  if (!hasDictationLanguageModel(context)) {
    pushProviderSetup(context);
    return;
  }
  context->navigation->pushView(new DictationStyleFormViewHost);
}

// Makes a new action on each call, so a caller can give its own one shortcuts, as buildActionPanel
// does. It opens the form with no check for a model; without one the picker is empty and submit
// asks for a choice.
std::shared_ptr<StaticAction> createStyleAction(const QString &title) {
  return std::make_shared<StaticAction>(title, ImageURL(BuiltinIcon::Plus), [](ApplicationContext *context) {
    if (context && context->navigation)
      context->navigation->pushView(new DictationStyleFormViewHost);
  });
}

// --- DictationStylesViewHost ---

DictationStyles *DictationStylesViewHost::styles() const {
  DictationService *service = dictationOf(context());
  return service ? &service->styles() : nullptr;
}

void DictationStylesViewHost::setupView() {
  setSearchPlaceholderText(stylesText("Search styles..."));
  setEmptyState(stylesText("No styles yet"), stylesText("Create a style to have AI rewrite what you dictate."),
                dictationStylesIcon());
  // With this view as the context object, Qt drops the connection when the view is destroyed, so
  // reload is not called on a dead view.
  if (DictationStyles *store = styles())
    QObject::connect(store, &DictationStyles::changed, this, [this] { reload(); });
  // Models appearing or going change the "Model unavailable" marks and the detail.
  if (AI::Service *ai = aiOf(context()))
    QObject::connect(ai, &AI::Service::modelsChanged, this, [this] { reload(); });
  reload();
}

// Replaces all rows with the store's current styles; a missing store gives an empty list. An empty
// list has no style to pass to buildActionPanel, so its panel is set here.
void DictationStylesViewHost::reload() {
  const DictationStyles *store = styles();
  std::vector<DictationStyles::Style> items = store ? store->styles() : std::vector<DictationStyles::Style>();
  // Read before the move below, after which the vector's contents can no longer be relied on.
  const bool empty = items.empty();
  setItems(std::move(items), true, true);
  updateDetail();
  if (empty)
    setActions(emptyActionPanel());
}

// "{count}" is handed on as it stands, and a translation has to keep it unchanged.
QString DictationStylesViewHost::title() const { return stylesText("Styles ({count})"); }

QString DictationStylesViewHost::title(const DictationStyles::Style &style) const {
  return QString::fromStdString(style.name);
}

QString DictationStylesViewHost::id(const DictationStyles::Style &style) const { return QString::fromStdString(style.id); }

ImageURL DictationStylesViewHost::icon(const DictationStyles::Style &style) const {
  static_cast<void>(style);
  return dictationStylesIcon();
}

// Also serves as the test for whether a style's model can be used: nullopt means that the stored
// id cannot be read, that there is no AI service, or that the model is not listed for completion.
// Provider and model both have to match, since two providers can offer a model under the same id.
std::optional<QString> DictationStylesViewHost::modelName(const DictationStyles::Style &style) const {
  const std::optional<AI::ModelRef> ref = AI::ModelRef::fromString(style.model);
  const AI::Service *ai = aiOf(context());
  if (!ref || !ai)
    return std::nullopt;
  for (const AI::ProviderModel &listed : ai->listModels(AI::kCompletion))
    if (listed.ref.provider == ref->provider && listed.ref.model == ref->model)
      return QString::fromStdString(listed.model.name);
  return std::nullopt;
}

// Falls back to the id, so an application that is no longer known still appears in the detail.
QString DictationStylesViewHost::appName(const QString &appId) const {
  const ApplicationContext *app = context();
  const AppService *apps = app && app->services ? app->services->appService() : nullptr;
  const ApplicationPtr known = apps ? apps->findById(appId) : ApplicationPtr();
  return known ? known->name() : appId;
}

// Puts the model warning first, then one entry for each application, then the state of use. A
// style with no applications that is not the default and whose model is gone shows "Model
// unavailable" and "Not in use"; one with a listed model and a single application shows just that
// application.
std::vector<ListItemAccessory> DictationStylesViewHost::accessories(const DictationStyles::Style &style) const {
  std::vector<ListItemAccessory> result;
  if (!modelName(style))
    result.push_back(textAccessory(stylesText("Model unavailable"), ThemeColorRole::AccentRed));
  const ApplicationContext *app = context();
  const AppService *apps = app && app->services ? app->services->appService() : nullptr;
  for (const std::string &appId : style.apps) {
    const QString id = QString::fromStdString(appId);
    ListItemAccessory accessory;
    if (const ApplicationPtr known = apps ? apps->findById(id) : ApplicationPtr()) {
      // An application without a valid icon still gets its entry, with the name as tooltip only.
      if (const ImageURL icon = known->icon(); icon.isValid())
        accessory.icon = icon;
      accessory.tooltip = known->name();
    } else {
      accessory.tooltip = id;
    }
    result.push_back(std::move(accessory));
  }
  const DictationStyles *store = styles();
  // The default is tested first, so a default style without applications reads "Default", not "Not
  // in use". A style that has applications but is not the default gets neither text.
  if (store && store->isDefault(style.id))
    result.push_back(textAccessory(stylesText("Default"), ThemeColorRole::CoreAccent));
  else if (style.apps.empty())
    result.push_back(textAccessory(stylesText("Not in use"))); // such a style is never chosen
  return result;
}

std::optional<DictationStylesViewHost::Detail> DictationStylesViewHost::detailFor(const DictationStyles::Style &style) const {
  Detail detail;
  // The instructions are plain text, not markdown: "*" or "#" in them show as typed.
  detail.content = escapeMarkdown(QString::fromStdString(style.instructions));
  // The model row is there even when the model is gone, while the applications row is left out for
  // a style that has none.
  detail.metadata.append(QVariantMap{{QStringLiteral("label"), stylesText("Model")},
                                     {QStringLiteral("value"), modelName(style).value_or(stylesText("Unavailable"))}});
  if (!style.apps.empty()) {
    QStringList names;
    for (const std::string &appId : style.apps)
      names.append(appName(QString::fromStdString(appId)));
    detail.metadata.append(QVariantMap{{QStringLiteral("label"), stylesText("Applications")},
                                       {QStringLiteral("value"), names.join(QStringLiteral(", "))}});
  }
  return detail;
}

std::unique_ptr<ActionPanelState> DictationStylesViewHost::buildActionPanel(const DictationStyles::Style &style) {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ActionPanelSectionState *section = panel->addSection();

  // The action holds its own copy of the style, so the form opens with the values from when the
  // panel was built and does not depend on the row still being there.
  AbstractAction *edit = section->addAction(std::make_shared<StaticAction>(
      stylesText("Edit Style"), ImageURL(BuiltinIcon::Pencil), [style](ApplicationContext *context) {
        if (context && context->navigation)
          context->navigation->pushView(new DictationStyleFormViewHost(style));
      }));
  // addAction returns a plain pointer to the action it has just added; shortcuts and style are set
  // through it while the panel is being built.
  edit->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::EditAction)};

  AbstractAction *create = section->addAction(createStyleAction(stylesText("Create Style")));
  create->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::NewAction)};

  const DictationStyles *store = styles();
  // Read once and used for both the title and the callback, so the action does what its title says
  // even if the default changes while the panel is shown.
  const bool isDefault = store && store->isDefault(style.id);
  section->addAction(std::make_shared<StaticAction>(
      isDefault ? stylesText("Stop Using as Default") : stylesText("Use as Default"), ImageURL(BuiltinIcon::Star),
      [id = style.id, isDefault](ApplicationContext *context) {
        if (DictationService *service = dictationOf(context)) {
          if (isDefault)
            service->styles().setDefaultStyle(std::nullopt);
          else
            service->styles().setDefaultStyle(id);
        }
      }));

  // Captures the whole style because the confirmation needs both its name and its id.
  AbstractAction *remove = section->addAction(std::make_shared<StaticAction>(
      stylesText("Delete Style"), ImageURL(BuiltinIcon::Trash),
      [style](ApplicationContext *context) { confirmStyleDeletion(context, style); }));
  remove->style = AbstractAction::Style::Danger;
  remove->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction)};
  return panel;
}

namespace {

// Only asks; the style is removed in the confirm callback, so dismissing the question leaves the
// store as it was.
void confirmStyleDeletion(ApplicationContext *app, const DictationStyles::Style &style) {
  if (!app || !app->navigation)
    return;
  auto *alert = new CallbackAlertWidget;
  alert->setTitle(stylesText("Delete \"%1\"?").arg(core::shownLine(style.name)));
  alert->setMessage(stylesText("Dictation will no longer use this style."));
  alert->setConfirmText(stylesText("Delete"), ThemeColorRole::AccentRed);
  // Copies the id because the style is only a reference here and may be gone by the time the user
  // answers. The context is kept as a pointer and has to outlive the alert.
  alert->setConfirmCallback([app, id = style.id] {
    DictationService *service = dictationOf(app);
    // Success returns without a message. A missing service and a refused removal both go on to the
    // failure toast.
    if (service && service->styles().remove(id))
      return;
    if (ToastService *toasts = app->services ? app->services->toastService() : nullptr)
      toasts->setToast(stylesText("Failed to delete style"), ToastStyle::danger, {}, ToastService::kDefaultDurationMs);
  });
  app->navigation->showAlert(alert);
}

} // namespace

// Only the name is searched, not the instructions, model or applications. As the single field, its
// weight does not favour one style over another.
fuzzy::Match DictationStylesViewHost::match(const DictationStyles::Style &style, const fzf::Query &query,
                                            fzf::Matcher &matcher) const {
  return matcher.matchWeighted({{style.name, 1.0}}, query);
}

// Offers creation alone, since editing, deleting and setting the default all need a style.
std::unique_ptr<ActionPanelState> DictationStylesViewHost::emptyActionPanel() {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  panel->addSection()->addAction(createStyleAction(stylesText("Create Style")));
  return panel;
}
