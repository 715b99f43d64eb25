// The dictation styles as a launcher list: each style with its accessories (its model gone, the
// applications that choose it, whether it is the default or never chosen), a detail pane with the
// instructions shown literally and the model's name, and edit, create, default and delete on each
// row. The list follows the styles store and the AI models while it is open; searching matches
// the style names only.
//
// Also the ways in: the manage and create commands open the list or the form, or a set-up view
// when no language model exists to rewrite with (the list still opens while styles exist, so they
// can be edited or deleted).
//
// GUI thread only.
#pragma once

#include "server/dictation/dictation_styles.h"
#include "server/views/mono_list_view_host.h"

#include <QString>

#include <memory>
#include <optional>

class ApplicationContext;
class StaticAction;

// Pushes the styles view, or the set-up view when there is neither a language model nor a style.
void openDictationStyles(ApplicationContext *context);
// Pushes an empty style form, or the set-up view when there is no language model.
void openCreateDictationStyle(ApplicationContext *context);
// Whether the AI service offers at least one model that completes text.
bool hasDictationLanguageModel(const ApplicationContext *context);
// "Set up an AI provider", whose action opens the AI providers' settings.
void pushProviderSetup(ApplicationContext *context);
// An action with this title that pushes an empty style form.
std::shared_ptr<StaticAction> createStyleAction(const QString &title);
// The styles' icon: the wand on a blue tint.
ImageURL dictationStylesIcon();

class DictationStylesViewHost : public MonoListViewHost<DictationStyles::Style> {
public:
  void setupView() override;
  bool showsDetail() const override { return true; }
  std::optional<Detail> detailFor(const DictationStyles::Style &style) const override;
  // Return on an empty list creates the first style.
  std::unique_ptr<ActionPanelState> emptyActionPanel() override;

  // "Styles ({count})".
  QString title() const override;
  QString title(const DictationStyles::Style &style) const override;
  QString id(const DictationStyles::Style &style) const override;
  ImageURL icon(const DictationStyles::Style &style) const override;
  std::vector<ListItemAccessory> accessories(const DictationStyles::Style &style) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const DictationStyles::Style &style) override;
  fuzzy::Match match(const DictationStyles::Style &style, const fzf::Query &query,
                     fzf::Matcher &matcher) const override;

  // The display name of the style's rewriting model; none when it is not offered (or the text
  // names no model), which is when the style's model is unavailable.
  std::optional<QString> modelName(const DictationStyles::Style &style) const;

private:
  DictationStyles *styles() const;
  void reload();
  // An application's display name; its id when it is not installed.
  QString appName(const QString &appId) const;
};
