// Shared by the view model tests: parsing a payload and picking the model of one of its views.
#pragma once

#include "server/extensions/render/parse_render_payload.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

namespace rendertest {

inline render::ParsedRenderData parse(std::string_view text) {
  return render::parseRenderPayload(QByteArrayView(text.data(), qsizetype(text.size())));
}

// One view, dirty, whose root is `root`.
inline std::string oneView(std::string_view root) {
  return std::string(R"({"views":[{"dirty":true,"root":)") + std::string(root) + "}]}";
}

// The model of view `index`; fails the test when it is not of that kind.
template <class Model>
Model modelOf(const render::ParsedRenderData &data, std::size_t index = 0) {
  if (index >= data.views.size() || !std::holds_alternative<Model>(data.views[index].model)) {
    ADD_FAILURE() << "view " << index << " is missing or of another kind";
    return Model{};
  }
  return std::get<Model>(data.views[index].model);
}

// The root of a one-view payload.
template <class Model>
Model rootOf(std::string_view root) {
  return modelOf<Model>(parse(oneView(root)));
}

// An action panel holding `children`.
inline std::string panel(std::string_view children) {
  return std::string(R"({"$t":"action-panel","children":[)") + std::string(children) + "]}";
}

// A list whose one item has an action panel with one action carrying `actionProps`.
inline std::string listWithAction(std::string_view actionProps) {
  return std::string(R"({"$t":"list","children":[{"$t":"list-item","children":[)") +
         panel(std::string(R"({"$t":"action","title":"A")") + (actionProps.empty() ? "" : ",") +
               std::string(actionProps) + "}") +
         "]}]}";
}

// The first action of the first item of a list made by listWithAction.
inline render::ActionModel firstAction(const render::ListModel &list) {
  if (list.items.empty() || !std::holds_alternative<render::ListItemViewModel>(list.items[0])) {
    ADD_FAILURE() << "no item";
    return {};
  }
  const auto &item = std::get<render::ListItemViewModel>(list.items[0]);
  if (!item.actions || item.actions->children.empty() ||
      !std::holds_alternative<render::ActionModel>(item.actions->children[0])) {
    ADD_FAILURE() << "no action";
    return {};
  }
  return std::get<render::ActionModel>(item.actions->children[0]);
}

} // namespace rendertest
