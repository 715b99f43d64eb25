/*
 * Fills the list through refresh(), which runs when the view is pushed, when the search text
 * changes and when the service signals a change, the last repeating the latest text. A refresh
 * takes the sections out of the model, builds new history sections from the service's records,
 * puts them behind the live section and then asks the current backend for an answer. The host owns
 * the sections while the model works on plain pointers to them, so a section must leave the model
 * before it is destroyed.
 */
#include "server/calculator/views/calc_history_view_host.h"

#include "server/calculator/views/calc_history_actions.h"
#include "server/calculator/views/root_calculator.h"
#include "server/config/keybind_manager.h"
#include "server/config/keyboard_shortcut.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/unsaved_words.h"
#include "server/images/builtin_icons.h"
#include "server/root/root_search_sections.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/section_list_model.h"

namespace {

std::unique_ptr<ActionPanelState> listPanel() {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  return panel;
}

std::shared_ptr<CopyToClipboardAction> copyText(const QString &text, const QString &title) {
  return std::make_shared<CopyToClipboardAction>(ClipboardText{text}, title);
}

} // namespace

// --- live section ---

void CalcLiveSection::setResult(std::optional<AbstractCalculatorBackend::CalculatorResult> result, bool keepSelection) {
  // Stored before the notification, so that a model reading count() or data() in response already
  // sees the new state.
  m_result = std::move(result);
  notifyChanged(keepSelection);
}

// The id does not depend on the answer, so a new answer has the same id as the one it replaces.
QString CalcLiveSection::itemId(int item) const { return has(item) ? QStringLiteral("calculator:live") : QString(); }

QString CalcLiveSection::itemTitle(int item) const {
  // The question "2+3" with the answer "5" reads "2+3 = 5". Plain joining leaves a "%" in the
  // question as it is.
  return has(item) ? m_result->question + QStringLiteral(" = ") + m_result->answer : QString();
}

std::optional<ImageURL> CalcLiveSection::itemIcon(int item) const {
  if (!has(item))
    return std::nullopt;
  return ImageURL(BuiltinIcon::Calculator);
}

QVariant CalcLiveSection::data(int item, int role) const {
  // Without a row the flag is still a real false, while the text roles give an invalid QVariant.
  if (!has(item))
    return role == IsCalculatorRole ? QVariant(false) : QVariant();
  switch (role) {
  case IsCalculatorRole:
    return true;
  case CalcQuestionRole:
    return m_result->question;
  case CalcQuestionUnitRole:
    // A result without a unit gives an empty string, the value defaultRoleValues() has for this
    // role.
    return m_result->questionUnit.value_or(QString());
  case CalcAnswerRole:
    return m_result->answer;
  case CalcAnswerUnitRole:
    return m_result->answerUnit.value_or(QString());
  default:
    return {};
  }
}

QHash<int, QByteArray> CalcLiveSection::roleNames() const {
  return {{IsCalculatorRole, "isCalculator"},
          {CalcQuestionRole, "calcQuestion"},
          {CalcQuestionUnitRole, "calcQuestionUnit"},
          {CalcAnswerRole, "calcAnswer"},
          {CalcAnswerUnitRole, "calcAnswerUnit"}};
}

QHash<int, QVariant> CalcLiveSection::defaultRoleValues() const {
  // Has an entry for each role in roleNames(), of the type data() returns for it; a new role
  // belongs in all three.
  return {{IsCalculatorRole, false},
          {CalcQuestionRole, QString()},
          {CalcQuestionUnitRole, QString()},
          {CalcAnswerRole, QString()},
          {CalcAnswerUnitRole, QString()}};
}

std::unique_ptr<ActionPanelState> CalcLiveSection::actionPanel(int item) {
  if (!has(item))
    return nullptr;
  auto panel = listPanel();
  ActionPanelSectionState *section = panel->addSection();
  // The copy actions take the root search's form of an answer, so the result is converted once and
  // handed to both.
  const RootCalculatorAnswer answer = rootCalculatorAnswer(*m_result);
  const ImageURL copyIcon(BuiltinIcon::CopyClipboard);
  section
      ->addAction(std::make_shared<CopyCalculatorAnswerAction>(
          QCoreApplication::translate("CopyCalculatorAnswerAction", "Copy Result"), copyIcon, answer, true, m_history))
      ->primary = true;
  section->addAction(std::make_shared<CopyCalculatorQuestionAndAnswerAction>(
      QCoreApplication::translate("CopyCalculatorQuestionAndAnswerAction", "Copy Question And Answer"), copyIcon, answer,
      true, m_history));
  if (m_result->unformattedAnswer) {
    // Unlike the two copies above, this action is given no history, so it does not record the
    // answer through m_history.
    AbstractAction *unformatted =
        section->addAction(copyText(*m_result->unformattedAnswer, QObject::tr("Copy unformatted answer")));
    unformatted->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::CopyAction)};
  }
  return panel;
}

// --- history section ---

QString CalcHistorySection::itemId(int item) const {
  const CalculatorHistoryRecord *record = at(item);
  return record ? record->id : QString();
}

QString CalcHistorySection::itemTitle(int item) const {
  const CalculatorHistoryRecord *record = at(item);
  return record ? record->question : QString();
}

std::optional<ImageURL> CalcHistorySection::itemIcon(int item) const {
  const CalculatorHistoryRecord *record = at(item);
  if (!record)
    return std::nullopt;
  // The stored hint is a plain number; whatever is not the conversion value, an unknown number
  // included, gets the calculator icon.
  return ImageURL(record->typeHint == int(CalculatorResultType::Conversion) ? BuiltinIcon::Switch
                                                                             : BuiltinIcon::Calculator);
}

std::vector<ListItemAccessory> CalcHistorySection::itemAccessories(int item) const {
  const CalculatorHistoryRecord *record = at(item);
  if (!record)
    return {};
  ListItemAccessory answer;
  answer.text = record->answer;
  // m_unsaved holds just the records with a reason, so finding the id is what decides on the mark.
  // The mark goes before the answer.
  if (const auto unsaved = m_unsaved.find(record->id); unsaved != m_unsaved.end()) {
    ListItemAccessory mark;
    mark.text = core::unsavedMark();
    mark.tooltip = core::unsavedDetail(unsaved->second);
    mark.isTag = true;
    return {mark, answer};
  }
  return {answer};
}

std::unique_ptr<ActionPanelState> CalcHistorySection::actionPanel(int item) {
  const CalculatorHistoryRecord *record = at(item);
  if (!record)
    return nullptr;
  auto panel = listPanel();
  // A record offers either pin or unpin, decided when the panel is built.
  if (record->pinnedAt)
    panel->addSection()->addAction(std::make_shared<UnpinCalculatorHistoryRecordAction>(record->id));
  else
    panel->addSection()->addAction(std::make_shared<PinCalculatorHistoryRecordAction>(record->id));
  // Copy Result is the primary action although the pin section stands above it. These copies work
  // on the stored text and are given no calculator to record through.
  ActionPanelSectionState *copies = panel->addSection();
  // Named as the root search's calculator row names the same copies.
  copies->addAction(copyText(record->answer, tr("Copy Result")))->primary = true;
  copies->addAction(copyText(record->question, tr("Copy Question")));
  // One pass: a question such as "50%2" must not have its own "%2" filled with the answer.
  copies->addAction(copyText(tr("%1 = %2").arg(record->question, record->answer), tr("Copy Question And Answer")));
  ActionPanelSectionState *removal = panel->addSection();
  removal->addAction(std::make_shared<RemoveCalculatorHistoryRecordAction>(record->id));
  removal->addAction(std::make_shared<RemoveAllCalculatorHistoryRecordsAction>());
  return panel;
}

// --- view ---

CalcHistoryViewHost::CalcHistoryViewHost() = default;

// The model, a child of the host, outlives the sections: take them back from it first.
CalcHistoryViewHost::~CalcHistoryViewHost() { listModel()->clearSources(); }

QUrl CalcHistoryViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("CalcHistoryListView")); }

void CalcHistoryViewHost::initialize() {
  ListViewHost::initialize();
  ApplicationContext *application = context();
  // Null when the context, its registry or the service is missing; the view then has neither
  // history nor answers, and refresh() still runs.
  m_service = application && application->services ? application->services->calculator() : nullptr;
  setSearchPlaceholderText(QCoreApplication::translate("CalcHistoryViewHost", "Search past calculations..."));
  if (m_service) {
    // This is the owning pointer. The live section and its copy actions hold weak ones, so after
    // the host is gone an action still around no longer records.
    m_history = std::make_shared<ServiceRootCalculator>(*m_service);
    m_liveSection.setHistory(m_history);
    // Repeats the text of the last refresh(), so a change in the history keeps the current filter.
    // With this as the receiver, the connections end with the host.
    const auto reload = [this] { refresh(m_searchText); };
    connect(m_service, &CalculatorService::recordPinned, this, reload);
    connect(m_service, &CalculatorService::recordUnpinned, this, reload);
    connect(m_service, &CalculatorService::recordRemoved, this, reload);
    connect(m_service, &CalculatorService::allRecordsRemoved, this, reload);
    connect(m_service, &CalculatorService::recordsChanged, this, reload);
  }
  listModel()->addSource(&m_liveSection);
}

void CalcHistoryViewHost::textChanged(const QString &text) { refresh(text); }

// m_searchText is still empty before the first refresh, so the text is read from the search bar
// here.
void CalcHistoryViewHost::pushed() { refresh(searchText()); }

void CalcHistoryViewHost::refresh(const QString &text) {
  // When the reload lambda calls, text refers to m_searchText itself, so m_searchText must not
  // change again before the last use of text below.
  m_searchText = text;
  // The old answer belongs to the old text. It goes first because the early returns below set no
  // new one; without an old answer there is nothing to announce.
  if (m_liveSection.result())
    m_liveSection.setResult(std::nullopt, true);

  SectionListModel *model = listModel();
  // Must come before the history sections are destroyed on the next line, or the model would be
  // left with pointers to deleted sections.
  model->clearSources();
  m_historySections.clear();
  // Added even though it has no row now, so that it stands first when an answer arrives at the
  // end.
  model->addSource(&m_liveSection);
  if (m_service) {
    for (CalculatorHistoryGroup &group : CalculatorService::groupRecordsByDate(m_service->searchRecords(text))) {
      if (group.records.empty())
        continue;
      // Gathered before the records are moved into the section, since the loop needs their ids.
      std::map<QString, QString> unsaved;
      for (const CalculatorHistoryRecord &record : group.records)
        if (std::optional<QString> reason = m_service->unsavedReason(record.id))
          unsaved.emplace(record.id, *reason);
      // The section lives on the heap, so the pointer given to the model stays valid when the
      // vector grows and moves its elements.
      m_historySections.push_back(
          std::make_unique<CalcHistorySection>(group.title, std::move(group.records), std::move(unsaved)));
      model->addSource(m_historySections.back().get());
    }
  }
  model->reload();

  // A leading "=" asks for a calculation at any length: "=7" computes "7", while "12" is too short
  // and gets no answer, and "1+2" is computed as typed. The history search above received the text
  // with its "=".
  QString question = text;
  if (text.startsWith(u'='))
    question = text.mid(1);
  else if (text.size() < 3)
    return;
  AbstractCalculatorBackend *backend = m_service ? m_service->currentBackend() : nullptr;
  if (!backend)
    return;
  // A failed computation shows nothing, as half-typed input is common in a search. The history is
  // already in the model by now, so it does not depend on the outcome.
  if (AbstractCalculatorBackend::ComputeResult computed = backend->compute(question))
    m_liveSection.setResult(std::move(*computed), false);
}
