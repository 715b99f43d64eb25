/*
 * Collects a word and a hint from the QML form, checks them and writes them to the dictation
 * vocabulary. The setters only store what is typed; submit() does the cleaning, the checks, the
 * save and the toast. Whether m_editedWord holds a value decides between adding and editing, and
 * with it the labels, the duplicate check and the store call. It is set only in the constructor,
 * so a form never changes mode.
 */
#include "server/dictation/views/vocabulary_form_view_host.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/dictation/dictation_service.h"
#include "server/images/builtin_icons.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"

#include <string>

VocabularyFormViewHost::VocabularyFormViewHost(QObject *parent) : FormViewBase(parent) {}

// The word is kept twice: m_word follows the typing, while m_editedWord keeps the original
// spelling that submit() needs to find the entry.
VocabularyFormViewHost::VocabularyFormViewHost(const QString &word, const QString &hint, QObject *parent)
    : FormViewBase(parent), m_editedWord(word), m_word(word), m_hint(hint) {}

void VocabularyFormViewHost::initialize() {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::CtrlReturnShortcutPreset);
  panel->addSection()->addAction(std::make_shared<StaticAction>(isEditing() ? tr("Save Word") : tr("Add Word"),
                                                                ImageURL(BuiltinIcon::Plus), [this] { submit(); }));
  setActions(std::move(panel));
}

QUrl VocabularyFormViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("VocabularyFormView")); }

QVariantMap VocabularyFormViewHost::qmlProperties() const {
  // QML writes word and hint and calls submit() through this pointer, hence the const_cast in a
  // const method.
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(const_cast<VocabularyFormViewHost *>(this)))}};
}

QString VocabularyFormViewHost::initialNavigationTitle() const {
  return isEditing() ? tr("Edit Word") : tr("Add Word to Vocabulary");
}

ImageURL VocabularyFormViewHost::initialNavigationIcon() const {
  return ImageURL(BuiltinIcon::BookAntique).setBackgroundTint(ThemeColorRole::AccentBlue).setBadge(BuiltinIcon::Plus);
}

void VocabularyFormViewHost::setWord(const QString &word) {
  // Setting an equal value emits nothing, which keeps a two-way QML binding from looping.
  if (word == m_word)
    return;
  m_word = word;
  emit formChanged();
}

void VocabularyFormViewHost::setHint(const QString &hint) {
  if (hint == m_hint)
    return;
  m_hint = hint;
  emit formChanged();
}

// Works on cleaned copies and leaves the fields as typed: "  Ada  " is checked and saved as "Ada",
// but the form still shows the blanks if it stays open.
void VocabularyFormViewHost::submit() {
  const QString word = m_word.trimmed();
  // One line: line breaks and runs of blanks become single blanks.
  const QString hint = m_hint.simplified();
  ApplicationContext *app = context();
  DictationService *service = app && app->services ? app->services->dictation() : nullptr;

  // Changing only the letter case of the edited word is no duplicate of itself.
  const bool checkDuplicate = !m_editedWord || word.compare(*m_editedWord, Qt::CaseInsensitive) != 0;
  // Errors outlive a submit, so both are cleared before the new checks. One errorsChanged after
  // both checks lets the form show a word error and a hint error together.
  m_wordError.clear();
  m_hintError.clear();
  // Emptiness is tested before duplication. Without a service the duplicate check is skipped, and
  // the save below then fails.
  if (word.isEmpty())
    m_wordError = tr("Enter a word");
  else if (checkDuplicate && service && service->vocabulary().contains(word.toStdString()))
    m_wordError = tr("Already in your vocabulary");
  if (hint.size() > kHintLimit)
    m_hintError = tr("Keep the hint under %n character(s)", nullptr, int(kHintLimit));
  emit errorsChanged();
  if (!m_wordError.isEmpty() || !m_hintError.isEmpty())
    return;

  // A blank hint is passed as no value, not as an empty string; emptying the field of an edited
  // word therefore hands update() a nullopt.
  std::optional<std::string> storedHint;
  if (!hint.isEmpty())
    storedHint = hint.toStdString();
  // Stays false when there is no service, so that case takes the same failure path as a store that
  // refuses the change.
  bool saved = false;
  if (service) {
    DictationVocabulary &vocabulary = service->vocabulary();
    // update() gets the original spelling to find the entry and the new spelling to store.
    saved = m_editedWord ? vocabulary.update(m_editedWord->toStdString(), word.toStdString(), std::move(storedHint))
                         : vocabulary.add(word.toStdString(), std::move(storedHint));
  }
  ToastService *toasts = app && app->services ? app->services->toastService() : nullptr;
  if (!saved) {
    if (toasts)
      toasts->setToast(m_editedWord ? tr("Failed to save word") : tr("Failed to add word"), ToastStyle::danger, {},
                       ToastService::kDefaultDurationMs);
    return;
  }
  if (toasts)
    toasts->setToast(m_editedWord ? tr("Word saved") : tr("Added to vocabulary"), ToastStyle::success, {},
                     ToastService::kDefaultDurationMs);
  // Comes last, since the toast above still reads m_editedWord.
  popSelf();
}
