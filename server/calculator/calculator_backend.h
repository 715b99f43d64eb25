// What the calculator's service side sees of an expression engine: one line of text in, a
// displayable answer or an error out, and a way to refresh exchange rates. The service owns the
// backends and picks the current one; the root search and the history's live section compute
// through it.
#pragma once

#include <QFuture>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>

enum class CalculatorResultType : std::int32_t {
  Arithmetic = 0, // a plain expression
  Conversion = 1, // the engine converted (units, currencies, zones or another target)
};

class AbstractCalculatorBackend {
public:
  struct CalculatorResult {
    CalculatorResultType type = CalculatorResultType::Arithmetic;
    QString question; // exactly as passed to compute
    std::optional<QString> questionUnit; // badge: the source unit's words or zone label
    QString answer;
    std::optional<QString> unformattedAnswer; // numbers only: 'g' with six digits
    std::optional<QString> answerUnit; // badge: the answer's unit words or zone label

    bool operator==(const CalculatorResult &) const = default;
  };
  struct CalculatorError {
    QString message;
    // The expression converts a currency whose exchange rate the backend does not hold yet.
    bool needsExchangeRates = false;

    bool operator==(const CalculatorError &) const = default;
  };
  // Flags no caller sets yet; kept so that a backend may grow options without a new signature.
  struct ComputeOptions {};

  using ComputeResult = std::expected<CalculatorResult, CalculatorError>;
  using RefreshResult = std::expected<void, QString>;

  virtual ~AbstractCalculatorBackend() = default;

  virtual QString id() const = 0;
  virtual QString displayName() const { return id(); }
  // Synchronous, on the caller's thread (the GUI thread).
  virtual ComputeResult compute(const QString &question, const ComputeOptions &options = {}) const = 0;
  // Computes at once on the calling thread and hands back a finished future.
  virtual QFuture<ComputeResult> asyncCompute(const QString &question, const ComputeOptions &options = {}) const {
    return QtFuture::makeReadyValueFuture(compute(question, options));
  }
  virtual bool canRefreshExchangeRates() const { return false; }
  virtual QFuture<RefreshResult> refreshExchangeRates() {
    return QtFuture::makeReadyValueFuture(RefreshResult(std::unexpected(QStringLiteral("Not implemented"))));
  }
  virtual bool isActivatable() const = 0;
  virtual bool start() { return true; }
  // Makes off the calling thread what the first query would otherwise pay for, once; called when
  // a query is near (the launcher window shows), so that a server nobody asks keeps none of it.
  virtual void prepare() {}
  virtual void stop() {}
};
