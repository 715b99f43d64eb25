// The built-in "dictation" extension: "Dictate", the vocabulary with its form, the dictation
// history, and the dictation styles with their form. Its preference values ("model", "language",
// "sound", "pauseMedia") go to the dictation service whenever they are applied, from its
// registration on; "dictationAction" stays with the extension, and "Dictate" reads it each run.
//
// A command whose page is not in the QML module is left out, so that none opens a blank page.
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_command.h"
#include "server/commands/builtin_command_repository.h"
#include "server/commands/builtin_preferences.h"
#include "server/core/hook_guard.h"
#include "server/dictation/views/dictation_history_view_host.h"
#include "server/dictation/views/vocabulary_form_view_host.h"
#include "server/dictation/views/vocabulary_view_host.h"
#include "server/views/view_command.h"

#include <QCoreApplication>

class DictationService;
class RootItemManager;

class DictationExtension : public TypedCommandRepository<DictationPreferences> {
  Q_DECLARE_TR_FUNCTIONS(DictationExtension)

public:
  // `service` outlives the extension; null leaves the preferences without effect.
  explicit DictationExtension(DictationService *service);

  QString id() const override { return QStringLiteral("dictation"); }
  QString displayName() const override { return tr("Dictation"); }
  QString description() const override { return {}; }
  ImageURL iconUrl() const override;

  void preferencesInitialized(const DictationPreferences &preferences) override { apply(preferences); }
  void preferencesChanged(const DictationPreferences &preferences) override { apply(preferences); }

private:
  void apply(const DictationPreferences &preferences);

  DictationService *m_service;
};

class VocabularyCommand : public BuiltinViewCommand<VocabularyViewHost> {
  Q_DECLARE_TR_FUNCTIONS(VocabularyCommand)

public:
  QString id() const override { return QStringLiteral("vocab"); }
  QString name() const override { return tr("Vocabulary"); }
  ImageURL iconUrl() const override;
};

class AddVocabCommand : public BuiltinViewCommand<VocabularyFormViewHost> {
  Q_DECLARE_TR_FUNCTIONS(AddVocabCommand)

public:
  QString id() const override { return QStringLiteral("add-vocab"); }
  QString name() const override { return tr("Add Word to Vocabulary"); }
  ImageURL iconUrl() const override;
};

class DictationHistoryCommand : public BuiltinViewCommand<DictationHistoryViewHost> {
  Q_DECLARE_TR_FUNCTIONS(DictationHistoryCommand)

public:
  QString id() const override { return QStringLiteral("history"); }
  QString name() const override { return tr("Dictation History"); }
  ImageURL iconUrl() const override;
};

// The styles list, or the AI provider set-up while there is neither a language model nor a style.
class DictationStylesCommand : public GuardedBuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(DictationStylesCommand)

public:
  QString id() const override { return QStringLiteral("styles"); }
  QString name() const override { return tr("Manage Dictation Styles"); }
  QString description() const override {
    return tr("Have AI rewrite what you dictate, with a different style for each app.");
  }
  ImageURL iconUrl() const override;
  QStringList keywords() const override { return {"rewrite", "tone", "prompt"}; }
  void execute(const CommandController &controller) override;
};

// An empty style form, or the AI provider set-up while there is no language model.
class CreateDictationStyleCommand : public GuardedBuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(CreateDictationStyleCommand)

public:
  QString id() const override { return QStringLiteral("create-style"); }
  QString name() const override { return tr("Create Dictation Style"); }
  ImageURL iconUrl() const override;
  QStringList keywords() const override { return {"rewrite", "tone", "prompt"}; }
  void execute(const CommandController &controller) override;
};

// Dictation's built-in extension, over the dictation service (none when absent).
core::HookGuard installDictation(RootItemManager &rootItems, DictationService *dictation);
