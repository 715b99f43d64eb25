// The actions of a past calculation's panel that change the history: pin, unpin, and delete one or
// all, each deletion after a confirmation. Each reaches the calculator service through the registry and
// says how it went in a toast; the view follows the service's signals.
//
// GUI thread only.
#pragma once

#include "server/views/actions.h"

#include <QCoreApplication>
#include <QString>

class PinCalculatorHistoryRecordAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(PinCalculatorHistoryRecordAction)

public:
  explicit PinCalculatorHistoryRecordAction(QString id);
  void execute(ApplicationContext *context) override;

private:
  QString m_id;
};

class UnpinCalculatorHistoryRecordAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(UnpinCalculatorHistoryRecordAction)

public:
  explicit UnpinCalculatorHistoryRecordAction(QString id);
  void execute(ApplicationContext *context) override;

private:
  QString m_id;
};

class RemoveCalculatorHistoryRecordAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(RemoveCalculatorHistoryRecordAction)

public:
  explicit RemoveCalculatorHistoryRecordAction(QString id);
  void execute(ApplicationContext *context) override;

private:
  QString m_id;
};

// Asks first: the whole history goes for good.
class RemoveAllCalculatorHistoryRecordsAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(RemoveAllCalculatorHistoryRecordsAction)

public:
  RemoveAllCalculatorHistoryRecordsAction();
  void execute(ApplicationContext *context) override;
};
