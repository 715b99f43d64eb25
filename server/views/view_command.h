// Built-in commands whose launch pushes a view. They sit beside the views rather than with the
// other command bases because their launch context needs the navigation controller.
//
//   SingleViewCommand<VH>       the context of one launch: load pushes a new VH
//   BuiltinViewCommand<VH>      a view command: each launch gets a SingleViewCommand<VH>
//   TypedViewCommand<VH, P, E>  the same, with command-level preferences P
//
// VH is a view with a default constructor. GUI thread only.
#pragma once

#include "server/commands/builtin_command.h"
#include "server/commands/command_context.h"
#include "server/core/application_context.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"

#include <concepts>
#include <memory>

template <class VH>
concept DefaultConstructibleView = std::derived_from<VH, BaseView> && std::default_initializable<VH>;

template <DefaultConstructibleView VH> class SingleViewCommand : public CommandContext {
public:
  using CommandContext::CommandContext;

  // Exactly one new view per launch; the launch properties do not reach it.
  void load(const LaunchProps &props) override {
    static_cast<void>(props);
    if (ApplicationContext *application = context(); application && application->navigation)
      application->navigation->pushView(new VH);
  }
};

template <DefaultConstructibleView VH> class BuiltinViewCommand : public BuiltinCommand {
public:
  CommandMode mode() const override { return CommandMode::View; }

  std::unique_ptr<CommandContext> createContext(const std::shared_ptr<AbstractCmd> &self) const override {
    return std::make_unique<SingleViewCommand<VH>>(self);
  }
};

template <DefaultConstructibleView VH, PreferenceRecord P, PreferenceRecord E>
class TypedViewCommand : public BuiltinViewCommand<VH> {
public:
  std::vector<Preference> preferences() const override { return declaredPreferences<P>(); }
  void preferenceValuesChanged(const PreferenceValues &values) override { preferencesChanged(parsePreferences<P>(values)); }

  // The command's values, read over a default P, whenever they change.
  virtual void preferencesChanged(const P &preferences) { static_cast<void>(preferences); }
};
