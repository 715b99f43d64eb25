// The chat transcript as a block document: every exchange of the conversation model flattened
// into a query row, the rows of its content items in order and a tail row that carries the
// exchange's pending state and error. Answer text is not parsed here; each text item gets a
// markdown model of its own, whose block rows are spliced in and out of this model's rows as it
// reports them, so that selection, search and copying run over the whole transcript.
//
//   content item         rows
//   text                 one per block of its markdown model (none until its first parse lands)
//   image                one "image"
//   resource list        one "attachment"
//   tool group, 1 call   one "tool"
//   n >= 2, collapsed    one "toolGroup"
//   n >= 2, expanded     "toolGroup", then n "tool"
//
// Invariant: exchange and content records are only ever appended; after every change of a row
// count the first rows are recomputed over the whole model, so each record's first row is the
// sum of the row counts before it. A text record with no rows shares its first row with what
// follows it.
//
// GUI thread only. The markdown models are children of this model and parse on the worker pool
// when they must; their rows reach this model on the GUI thread in the order the parses land.
// What `textSnapshot` returns owns its copy and may run anywhere.
#pragma once

#include "server/ai/chat/chat_conversation_model.h"
#include "server/markdown/document_model.h"
#include "server/markdown/markdown_model.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

class ServiceRegistry;

class ChatDocumentModel : public DocumentModel {
  Q_OBJECT

public:
  enum Role {
    KindRole = Qt::UserRole + 1, // 257
    TextRole,
    BlockTypeRole,
    BlockDataRole,
    BlockIndexRole,
    MarkdownModelRole,
    PendingRole,
    FailedRole,
    AttachmentsRole,
    ToolRole,          // 266
    JoinsPreviousRole, // 267: a piece of a long block of an answer, after its first
    UnsavedRole,       // 268: on a turn's closing row, why the turn is not saved yet
  };

  // Follows `source`, which must outlive it or be destroyed after it.
  explicit ChatDocumentModel(ChatConversationModel *source, QObject *parent = nullptr);
  // The registry the answers' markdown models made from here act through (MarkdownModel); it
  // outlives them.
  void setServices(ServiceRegistry *services) { m_services = services; }

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  std::span<const DocumentPart> parts(int row) const override;
  TextSnapshot textSnapshot(int row) const override;
  bool joinsPrevious(int row) const override;
  QString joinSeparator(int row) const override;

  // Whether any answer's markdown is still parsing.
  bool isLoading() const { return m_loadingCount > 0; }

signals:
  void loadingChanged();

private:
  struct ContentRows {
    QPointer<MarkdownModel> markdownModel; // text items only
    qsizetype handedBytes = 0;             // of a streamed text, what its markdown model was given
    std::optional<QString> imageSource;
    std::optional<QVariantList> attachmentList;
    QVariantMap toolSummary; // tool groups; empty until the first sync
    int contentIndex = 0;
    int firstRow = 0;
    int rowCount = 0;
  };

  struct ExchangeRows {
    std::vector<ContentRows> contents;
    std::vector<DocumentPart> queryParts; // always one
    std::vector<DocumentPart> errorParts; // none without an error
    QVariantList attachments;
    QString unsaved;
    int sourceRow = 0;
    int firstRow = 0;
    int innerRows = 0;
    bool pending = true;

    int tailRow() const { return firstRow + innerRows + 1; }
  };

  // Where a model row lies: its exchange, its content record (none for the query and tail rows)
  // and its position within the item.
  struct RowPlace {
    const ExchangeRows *exchange = nullptr;
    const ContentRows *content = nullptr;
    bool isQuery = false;
    int position = 0;
  };

  void appendExchange(int sourceRow);
  void addContent(int exchange, int content);
  void connectMarkdown(MarkdownModel *markdown, int exchange, int content);
  void syncContent(int exchange, int content);
  void syncToolGroup(ContentRows &record, const ChatConversationModel::ToolGroup &group);
  void syncExchange(int sourceRow);
  void recomputeRows();

  ContentRows *findContent(int exchange, int content);
  std::optional<RowPlace> place(int row) const;
  QString kindOf(const RowPlace &place) const;
  QVariantMap toolMap(const RowPlace &place) const;
  void emitRowChanged(int first, int last, const QList<int> &roles);

  ChatConversationModel *m_source;
  ServiceRegistry *m_services = nullptr;
  std::vector<ExchangeRows> m_exchanges;
  int m_loadingCount = 0;
};
