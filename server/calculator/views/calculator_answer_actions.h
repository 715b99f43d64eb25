// The calculator answer's actions and the panel of an answer's row in the root search, which the
// calculator history's rows share: copies of the answer that go into the calculation history, and
// the answer put in the search bar.
#pragma once

#include "server/root/root_search_sections.h"
#include "server/views/actions.h"

#include <QCoreApplication>

#include <memory>
#include <optional>

class ActionPanelState;

// The calculator answer's actions. Each keeps its own copy of the answer, so a panel outlives the
// section's next answer. With `addToHistory` the answer is recorded through `history` (when it
// still exists) before it is copied, whether or not the copy then works.
class CopyCalculatorAnswerAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(CopyCalculatorAnswerAction)

public:
  CopyCalculatorAnswerAction(QString title, std::optional<ImageURL> icon, RootCalculatorAnswer answer,
                             bool addToHistory, std::weak_ptr<AbstractRootCalculator> history);
  void execute(ApplicationContext *context) override;

private:
  RootCalculatorAnswer m_answer;
  bool m_addToHistory;
  std::weak_ptr<AbstractRootCalculator> m_history;
};

// Copies "question = answer".
class CopyCalculatorQuestionAndAnswerAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(CopyCalculatorQuestionAndAnswerAction)

public:
  CopyCalculatorQuestionAndAnswerAction(QString title, std::optional<ImageURL> icon, RootCalculatorAnswer answer,
                                        bool addToHistory, std::weak_ptr<AbstractRootCalculator> history);
  void execute(ApplicationContext *context) override;

private:
  RootCalculatorAnswer m_answer;
  bool m_addToHistory;
  std::weak_ptr<AbstractRootCalculator> m_history;
};

class PutCalculatorAnswerInSearchBar : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(PutCalculatorAnswerInSearchBar)

public:
  explicit PutCalculatorAnswerInSearchBar(RootCalculatorAnswer answer);
  void execute(ApplicationContext *context) override;

private:
  RootCalculatorAnswer m_answer;
};

// The root search's panel of `answer`: copy it (the first, primary), copy "question = answer",
// copy the unformatted answer when there is one, put it in the search bar, open the history.
std::unique_ptr<ActionPanelState> calculatorAnswerPanel(const RootCalculatorAnswer &answer,
                                                        std::weak_ptr<AbstractRootCalculator> history);
