// The eight sections of the root search list, in their order on screen: update, link, calculator,
// news, favourites, results, files and fallbacks. RootSearchModel owns them and replaces their
// content for every query; each section answers the list model's questions about its rows and
// builds the action panel of a row on demand. All of them answer the same extra roles (306 to 315)
// with the same defaults, because the QML list requires every role on every row.
//
// The update notice and the news come from the notices the start-up installs (root_notices.h);
// without them those sections stay empty. The files section's rows get their panel from the
// builder the start-up installs.
//
// GUI thread only.
#pragma once

#include "server/core/hook_guard.h"
#include "server/core/write_failure.h"
#include "server/desktop/abstract_application.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_notices.h"
#include "server/views/actions.h"
#include "server/views/section_source.h"

#include <QCoreApplication>
#include <QFuture>
#include <QString>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The extra roles of every root search row.
enum RootSearchRole : int {
  AliasRole = Qt::UserRole + 50, // 306
  IsActiveRole,
  AccessoryTextRole,
  AccessoryColorRole,
  IsCalculatorRole, // 310
  CalcQuestionRole,
  CalcQuestionUnitRole,
  CalcAnswerRole,
  CalcAnswerUnitRole,
  IsFileRole, // 315
};

// One answer of the calculator, as the root search shows it.
struct RootCalculatorAnswer {
  int kind = 0;
  QString question;
  std::optional<QString> questionUnit;
  QString answer;
  std::optional<QString> unformattedAnswer;
  std::optional<QString> answerUnit;
};

// Why the calculator gave no answer. Only a missing exchange rate is told to the user: any other
// failure just means the text was not a calculation.
struct RootCalculatorError {
  RootCalculatorError(QString message, bool needsExchangeRates = false)
      : message(std::move(message)), needsExchangeRates(needsExchangeRates) {}

  QString message;
  bool needsExchangeRates = false;
};

// What the root search needs of the calculator: an answer for an expression, and a place to record
// the answers the user copies. The calculator service is put behind this by whoever owns both.
class AbstractRootCalculator {
public:
  virtual ~AbstractRootCalculator() = default;
  // Synchronous.
  virtual std::expected<RootCalculatorAnswer, RootCalculatorError> compute(const QString &expression) = 0;
  // Records a copied answer; the future says how its write went (one the storage cannot take yet
  // is kept and lands later, which the history says).
  virtual QFuture<core::WriteResult> addRecord(const RootCalculatorAnswer &answer) = 0;
  // The panel of the answer's row, made by the calculator that owns the actions; its copies record
  // through `history`, which is this calculator while it lives.
  virtual std::unique_ptr<ActionPanelState> answerPanel(const RootCalculatorAnswer &answer,
                                                        std::weak_ptr<AbstractRootCalculator> history) = 0;
};

// The calculator the root search models use: the calculator lives above the root search, so the
// feature that owns it installs it here, and every root search model takes it when it is made.
// Without one the root search computes nothing.
core::HookGuard scopedRootCalculator(std::shared_ptr<AbstractRootCalculator> calculator);
std::shared_ptr<AbstractRootCalculator> rootCalculator();

// A typed address and the application that opens it by default.
struct RootLink {
  ApplicationPtr application;
  QString url;
};

// A result keeps the metadata as it was when the results were built.
struct RootResultEntry {
  std::shared_ptr<RootItem> item;
  RootItemMetadata metadata;
};

// One file row: a typed existing path or a hit of the file search.
struct RootFileEntry {
  std::filesystem::path path;
  double score = 0;
};

// The shared role tables.
class RootSearchSectionBase : public SectionSource {
public:
  QHash<int, QByteArray> roleNames() const override;
  QHash<int, QVariant> defaultRoleValues() const override;
};

class RootUpdateSection : public RootSearchSectionBase {
  Q_DECLARE_TR_FUNCTIONS(RootUpdateSection)

public:
  // The notices make the actions of the row; without them the row has no panel.
  void setUpdate(std::optional<RootUpdateEntry> update, std::weak_ptr<AbstractRootNotices> notices) {
    m_update = std::move(update);
    m_notices = std::move(notices);
  }
  const std::optional<RootUpdateEntry> &update() const { return m_update; }

  QString title() const override { return tr("Update"); }
  int count() const override { return m_update ? 1 : 0; }
  QString itemId(int item) const override;
  QString itemTitle(int item) const override;
  QString itemSubtitle(int item) const override;
  std::optional<ImageURL> itemIcon(int item) const override;
  QVariant data(int item, int role) const override;
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;

private:
  bool has(int item) const { return m_update && item == 0; }

  std::optional<RootUpdateEntry> m_update;
  std::weak_ptr<AbstractRootNotices> m_notices;
};

class RootLinkSection : public RootSearchSectionBase {
  Q_DECLARE_TR_FUNCTIONS(RootLinkSection)

public:
  void setLink(std::optional<RootLink> link) { m_link = std::move(link); }
  const std::optional<RootLink> &link() const { return m_link; }

  QString title() const override { return tr("Link"); }
  int count() const override { return m_link ? 1 : 0; }
  QString itemId(int item) const override { return itemTitle(item); }
  QString itemTitle(int item) const override;
  std::optional<ImageURL> itemIcon(int item) const override;
  bool isDraggable(int item) const override { return has(item); }
  std::unique_ptr<QMimeData> createMimeData(int item) override;
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;

private:
  bool has(int item) const { return m_link && item == 0; }

  std::optional<RootLink> m_link;
};

class RootCalculatorSection : public QObject, public RootSearchSectionBase {
  Q_OBJECT

public:
  // Clears the exchange-rate notice too.
  void setAnswer(std::optional<RootCalculatorAnswer> answer) {
    m_answer = std::move(answer);
    m_needsExchangeRates = false;
  }
  const std::optional<RootCalculatorAnswer> &answer() const { return m_answer; }
  // In place of an answer: the expression converts a currency whose rate is not loaded yet.
  void setNeedsExchangeRates() {
    m_answer.reset();
    m_needsExchangeRates = true;
  }
  bool needsExchangeRates() const { return m_needsExchangeRates; }
  // What computed the answer, which makes its panel; may be null.
  void setCalculator(std::weak_ptr<AbstractRootCalculator> calculator) { m_calculator = std::move(calculator); }

  QString title() const override { return tr("Calculator"); }
  int count() const override { return m_answer || m_needsExchangeRates ? 1 : 0; }
  QString itemId(int item) const override;
  QString itemTitle(int item) const override;
  QString itemSubtitle(int item) const override;
  std::optional<ImageURL> itemIcon(int item) const override;
  QVariant data(int item, int role) const override;
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;

private:
  bool has(int item) const { return m_answer && item == 0; }
  bool hasNotice(int item) const { return m_needsExchangeRates && item == 0; }

  std::optional<RootCalculatorAnswer> m_answer;
  bool m_needsExchangeRates = false;
  std::weak_ptr<AbstractRootCalculator> m_calculator;
};

class RootNewsSection : public RootSearchSectionBase {
  Q_DECLARE_TR_FUNCTIONS(RootNewsSection)

public:
  void setItems(std::vector<RootNewsEntry> items, std::weak_ptr<AbstractRootNotices> notices) {
    m_items = std::move(items);
    m_notices = std::move(notices);
  }
  const std::vector<RootNewsEntry> &items() const { return m_items; }

  QString title() const override { return tr("What's New"); }
  int count() const override { return int(m_items.size()); }
  QString itemId(int item) const override;
  QString itemTitle(int item) const override;
  QString itemSubtitle(int item) const override;
  std::optional<ImageURL> itemIcon(int item) const override;
  // The item's own panel, then a section with its dismissal; none for an item without a panel.
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;

private:
  bool has(int item) const { return item >= 0 && item < count(); }

  std::vector<RootNewsEntry> m_items;
  std::weak_ptr<AbstractRootNotices> m_notices;
};

// The sections whose rows are root items.
class RootItemSection : public RootSearchSectionBase {
public:
  explicit RootItemSection(RootItemManager *manager) : m_manager(manager) {}

  // The row's item, or null for an index outside the list.
  virtual std::shared_ptr<RootItem> itemAt(int item) const = 0;

  QString itemId(int item) const override;
  QString itemTitle(int item) const override;
  QString itemSubtitle(int item) const override;
  std::optional<ImageURL> itemIcon(int item) const override;

protected:
  // Alias, active flag and accessories of an item row; the alias only with metadata.
  QVariant rootItemData(const RootItem &item, const RootItemMetadata *metadata, int role) const;
  // The launch shortcut of the metadata, when the global shortcuts work.
  Keyboard::Shortcut launchShortcut(const RootItemMetadata &metadata) const;

  RootItemManager *m_manager;
};

class RootFavoritesSection : public RootItemSection {
  Q_DECLARE_TR_FUNCTIONS(RootFavoritesSection)

public:
  using RootItemSection::RootItemSection;

  void setItems(std::vector<std::shared_ptr<RootItem>> items) { m_items = std::move(items); }

  std::shared_ptr<RootItem> itemAt(int item) const override;
  QString title() const override { return tr("Favorites"); }
  int count() const override { return int(m_items.size()); }
  // Alias and shortcut come from the item's current metadata.
  Keyboard::Shortcut itemShortcut(int item) const override;
  QVariant data(int item, int role) const override;
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;

private:
  std::vector<std::shared_ptr<RootItem>> m_items;
};

class RootResultsSection : public RootItemSection {
  Q_DECLARE_TR_FUNCTIONS(RootResultsSection)

public:
  using RootItemSection::RootItemSection;

  void setResults(std::vector<RootResultEntry> results, bool isEmptyQuery) {
    m_results = std::move(results);
    m_isEmptyQuery = isEmptyQuery;
  }
  const std::vector<RootResultEntry> &results() const { return m_results; }

  std::shared_ptr<RootItem> itemAt(int item) const override;
  QString title() const override;
  int count() const override { return int(m_results.size()); }
  // Alias and shortcut come from the metadata stored with the result.
  Keyboard::Shortcut itemShortcut(int item) const override;
  QVariant data(int item, int role) const override;
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;

private:
  std::vector<RootResultEntry> m_results;
  bool m_isEmptyQuery = true;
};

class RootFilesSection : public RootSearchSectionBase {
  Q_DECLARE_TR_FUNCTIONS(RootFilesSection)

public:
  void setFiles(std::vector<RootFileEntry> files) { m_files = std::move(files); }
  const std::vector<RootFileEntry> &files() const { return m_files; }

  QString title() const override { return tr("Files"); }
  int count() const override { return int(m_files.size()); }
  QString itemId(int item) const override;
  QString itemTitle(int item) const override;
  QString itemSubtitle(int item) const override;
  std::optional<ImageURL> itemIcon(int item) const override;
  bool isDraggable(int item) const override { return has(item); }
  std::unique_ptr<QMimeData> createMimeData(int item) override;
  QVariant data(int item, int role) const override;
  // The panel the start-up's file action builder makes; none without one.
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;

private:
  bool has(int item) const { return item >= 0 && item < count(); }

  std::vector<RootFileEntry> m_files;
};

class RootFallbackSection : public RootItemSection {
  Q_DECLARE_TR_FUNCTIONS(RootFallbackSection)

public:
  using RootItemSection::RootItemSection;

  void setItems(std::vector<std::shared_ptr<RootItem>> items, std::string query) {
    m_items = std::move(items);
    m_query = std::move(query);
  }

  std::shared_ptr<RootItem> itemAt(int item) const override;
  QString title() const override;
  int count() const override { return int(m_items.size()); }
  QVariant data(int item, int role) const override;
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;

private:
  std::vector<std::shared_ptr<RootItem>> m_items;
  std::string m_query;
};

// The fallback title's query: at most 30 bytes of UTF-8, cut before a character that would not
// fit whole, and "..." after a cut.
QString shortenFallbackQuery(const std::string &query);
