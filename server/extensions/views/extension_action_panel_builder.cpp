#include "server/extensions/views/extension_action_panel_builder.h"

#include "server/config/keyboard_shortcut.h"
#include "server/core/text_preview.h"
#include "server/snippets/views/shortcut_actions.h"

#include <QLoggingCategory>

#include <string_view>
#include <utility>
#include <variant>

Q_LOGGING_CATEGORY(lcExtensionActions, "orvanta.extensions.actions")

namespace {

using render::ActionModel;
using render::ActionPannelSectionPtr;
using render::ActionPannelSubmenuPtr;

constexpr std::string_view kCreateQuicklink = "create-quicklink";

QString text(const std::string &utf8) { return QString::fromStdString(utf8); }

// A member that is not a JSON string reads as empty.
ShortcutPrefill prefillOf(const QJsonObject &quicklink) {
  return {quicklink.value(QLatin1StringView("link")).toString(), quicklink.value(QLatin1StringView("name")).toString(),
          quicklink.value(QLatin1StringView("application")).toString(),
          quicklink.value(QLatin1StringView("icon")).toString()};
}

// Places the entries of one panel model into a state, keeping the running count of the entries
// placed so far over the whole panel and the untitled section that loose entries go into.
class PanelWalk {
public:
  PanelWalk(ActionPanelState &state, const HandlerSender &send, const FormValuesProvider &formValues,
            bool markFirstPrimary)
      : m_state(state), m_send(send), m_formValues(formValues), m_markFirstPrimary(markFirstPrimary) {}

  template <class Entry> void walk(const std::vector<Entry> &entries) {
    for (const Entry &entry : entries)
      std::visit([this](const auto &value) { take(value); }, entry);
  }

private:
  void take(const ActionModel &model) { place(looseSection(), create(model)); }
  void take(const ActionPannelSubmenuPtr &submenu) { place(looseSection(), create(submenu)); }
  void take(const ActionPannelSectionPtr &section) {
    if (!section)
      return;
    ActionPanelSectionState *placed = m_state.addSection(core::shownLine(section->title));
    for (const auto &entry : section->children)
      std::visit([this, placed](const auto &value) { place(*placed, create(value)); }, entry);
    m_loose = nullptr; // loose entries after a section open a new untitled one
  }

  ActionPanelSectionState &looseSection() {
    if (!m_loose)
      m_loose = m_state.addSection();
    return *m_loose;
  }

  std::shared_ptr<AbstractAction> create(const ActionModel &model) {
    std::shared_ptr<AbstractAction> action =
        ExtensionActionPanelBuilder::createActionFromModel(model, m_send, m_formValues);
    // Shown as the extension declared it; bound only where the launcher lets an action take it (a
    // key that types is the search field's, a move the list's), else shown as the launcher's.
    action->declaredShortcut = model.shortcut;
    if (model.shortcut && Keyboard::isActionShortcut(*model.shortcut))
      action->shortcuts.append(*model.shortcut);
    return action;
  }
  // The submenu action appends its own shortcut.
  std::shared_ptr<AbstractAction> create(const ActionPannelSubmenuPtr &submenu) {
    return ExtensionActionPanelBuilder::createSubmenuAction(submenu, m_send, m_formValues);
  }

  void place(ActionPanelSectionState &section, std::shared_ptr<AbstractAction> action) {
    if (!action)
      return;
    if (m_markFirstPrimary && m_placed == 0)
      action->primary = true;
    section.addAction(std::move(action));
    ++m_placed;
  }

  ActionPanelState &m_state;
  const HandlerSender &m_send;
  const FormValuesProvider &m_formValues;
  bool m_markFirstPrimary;
  int m_placed = 0;
  ActionPanelSectionState *m_loose = nullptr;
};

} // namespace

namespace ExtensionActionPanelBuilder {

std::unique_ptr<ActionPanelState> build(const render::ActionPannelModel &panel, const HandlerSender &send,
                                        int shortcutPreset, const FormValuesProvider &formValues) {
  // The panel model carries no flag of its own: the state keeps the extension flag it starts with.
  auto state = std::make_unique<ActionPanelState>();
  state->title = core::shownLine(panel.title);
  state->setShortcutPreset(shortcutPreset);
  if (panel.stableId)
    state->id = text(*panel.stableId);
  PanelWalk(*state, send, formValues, true).walk(panel.children);
  return state;
}

std::unique_ptr<ActionPanelState> buildSubmenu(const ActionPannelSubmenuPtr &submenu, const HandlerSender &send,
                                               const FormValuesProvider &formValues) {
  if (!submenu)
    return nullptr;
  auto state = std::make_unique<ActionPanelState>();
  state->title = core::shownLine(submenu->title);
  state->setShortcutPreset(ActionPanelState::NoShortcutPreset);
  if (submenu->stableId)
    state->id = text(*submenu->stableId);
  // No mark: the state's own rule makes the first entry primary.
  PanelWalk(*state, send, formValues, false).walk(submenu->children);
  return state;
}

std::unique_ptr<AbstractAction> createActionFromModel(const ActionModel &model, const HandlerSender &send,
                                                      const FormValuesProvider &formValues) {
  std::unique_ptr<AbstractAction> action;
  if (model.type == kCreateQuicklink) {
    const ImageURL icon = model.icon ? ImageURL::fromImageLike(*model.icon) : ImageURL(BuiltinIcon::Link);
    action = std::make_unique<CreateShortcutAction>(prefillOf(model.quicklink), core::shownLine(model.title), icon);
  } else {
    std::optional<ImageURL> icon;
    if (model.icon)
      icon = ImageURL::fromImageLike(*model.icon);
    const QString onAction = text(model.onAction);
    const std::optional<QString> onSubmit =
        model.onSubmit ? std::optional<QString>(text(*model.onSubmit)) : std::nullopt;
    action = std::make_unique<StaticAction>(core::shownLine(model.title), std::move(icon), [send, formValues, onAction, onSubmit] {
      // "onAction" goes first and always, an empty id too: the extension resolves it.
      if (send)
        send(onAction, QJsonArray());
      if (!onSubmit || !formValues)
        return;
      const std::expected<QJsonObject, QString> values = formValues();
      if (!values) {
        qCCritical(lcExtensionActions).noquote() << "ExtensionAction: Failed to submit action:" << values.error();
        return;
      }
      if (send)
        send(*onSubmit, QJsonArray{*values});
    });
    // The handler runs in the extension: a view it pushes comes after this returned.
    action->answeredElsewhere = true;
  }
  if (model.style == "destructive")
    action->style = AbstractAction::Style::Danger;
  if (model.stableId)
    action->setId(text(*model.stableId));
  return action;
}

std::unique_ptr<ExtensionSubmenuAction> createSubmenuAction(const ActionPannelSubmenuPtr &submenu,
                                                            const HandlerSender &send,
                                                            const FormValuesProvider &formValues) {
  if (!submenu)
    return nullptr;
  return std::make_unique<ExtensionSubmenuAction>(submenu, send, formValues);
}

} // namespace ExtensionActionPanelBuilder
