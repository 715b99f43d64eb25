// Shared by the extension view tests: a handler sender that records what would go to the
// extension, small builders of action panel models, and a parse of a render payload whose one view
// is a detail with the given action panel.
#pragma once

#include "server/extensions/render/parse_render_payload.h"
#include "server/extensions/views/extension_actions.h"
#include "server/views/action_panel_state.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace viewstest {

// Every send as "handler [arguments as compact JSON]".
struct SentHandlers {
  HandlerSender sender() {
    return [this](const QString &id, const QJsonArray &arguments) {
      sent.push_back(id.toStdString() + " " + QJsonDocument(arguments).toJson(QJsonDocument::Compact).toStdString());
    };
  }
  std::vector<std::string> sent;
};

inline render::ActionModel act(std::string title, std::string onAction = {}) {
  render::ActionModel model;
  model.title = std::move(title);
  model.onAction = std::move(onAction);
  return model;
}

inline render::ActionPannelSectionPtr section(std::string title,
                                             std::vector<render::ActionPannelSectionEntry> children) {
  return std::make_shared<render::ActionPannelSectionModel>(
      render::ActionPannelSectionModel{std::move(title), std::move(children)});
}

inline std::shared_ptr<render::ActionPannelSubmenuModel> submenu(std::string title,
                                                                 std::vector<render::ActionPannelSubmenuEntry> children,
                                                                 std::optional<std::string> stableId = std::nullopt) {
  auto model = std::make_shared<render::ActionPannelSubmenuModel>();
  model->title = std::move(title);
  model->children = std::move(children);
  model->stableId = std::move(stableId);
  return model;
}

// "title: a b c" per section ("" for an untitled one); a "*" follows an action marked primary.
inline std::vector<std::string> describe(const ActionPanelState &state) {
  std::vector<std::string> lines;
  for (const auto &placed : state.sections()) {
    std::string line = placed->title().toStdString() + ":";
    for (const auto &action : placed->actions())
      line += " " + action->title().toStdString() + (action->primary ? "*" : "");
    lines.push_back(line);
  }
  return lines;
}

// The action panel of a one-view payload whose root is a detail holding `panel`.
inline render::ActionPannelModel parsePanel(std::string_view panel) {
  const std::string payload =
      std::string(R"({"views":[{"dirty":true,"root":{"$t":"detail","children":[)") + std::string(panel) + "]}}]}";
  const render::ParsedRenderData data =
      render::parseRenderPayload(QByteArrayView(payload.data(), qsizetype(payload.size())));
  if (data.views.size() != 1 || !std::holds_alternative<render::RootDetailModel>(data.views[0].model) ||
      !std::get<render::RootDetailModel>(data.views[0].model).actions) {
    ADD_FAILURE() << "no action panel in " << payload;
    return {};
  }
  return *std::get<render::RootDetailModel>(data.views[0].model).actions;
}

} // namespace viewstest
