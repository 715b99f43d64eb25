// MarkdownModel's rows and how a text reaches them (markdown_model.h). A text is parsed at once or
// on the worker, one parse at a time; a text that extends the one the rows show is parsed from
// where its rows no longer change (the start of the next to last top-level block parsed) and
// merged into the rows in place, any other text resets them. The rows answer the document's
// roles, parts and joins; links open through the link policy, and code and images are copied to
// the clipboard, through the services of the registry the model was given or found for its QML
// engine. The blocks themselves are built in markdown_block_builder.cpp.
#include "server/markdown/markdown_model.h"

#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/core/link_policy.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/image_stream.h"
#include "server/images/image_url.h"
#include "server/markdown/markdown_block_keys.h"
#include "server/markdown/markdown_block_parts.h"
#include "server/themes/font_service.h"
#include "server/themes/theme_service.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QBuffer>
#include <QLoggingCategory>
#include <QMimeData>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QtConcurrent>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcMarkdown, "orvanta.markdown")

using namespace Markdown;

MarkdownModel::MarkdownModel(QObject *parent) : MarkdownModel(nullptr, parent) {}

MarkdownModel::MarkdownModel(ServiceRegistry *services, QObject *parent) : DocumentModel(parent), m_services(services) {
  followThemes();
  refreshTheme();
}

// The registry's theme service, or for a model made without one the installed service; true when
// it is another than before.
bool MarkdownModel::followThemes() {
  ThemeService *themes =
      m_services && m_services->themeService() ? m_services->themeService() : ThemeService::installed();
  if (m_themes == themes)
    return false;
  if (m_themes)
    disconnect(m_themes, &ThemeService::themeChanged, this, &MarkdownModel::onThemeChanged);
  m_themes = themes;
  if (m_themes)
    connect(m_themes, &ThemeService::themeChanged, this, &MarkdownModel::onThemeChanged);
  return true;
}

void MarkdownModel::classBegin() {
  const QQmlEngine *engine = qmlEngine(this);
  ServiceRegistry *entered = engine ? qmlSingletonInstances().find<ServiceRegistry>(engine) : nullptr;
  if (!entered || m_services)
    return;
  m_services = entered;
  if (followThemes())
    refreshTheme();
  else
    refreshFonts();
}

void MarkdownModel::refreshTheme() {
  ++m_themeGeneration;
  if (const std::shared_ptr<const ThemeFile> theme = m_themes ? m_themes->theme() : nullptr) {
    m_context.textColor = theme->color(ThemeColorRole::CoreForeground).name();
    m_context.linkColor = theme->color(ThemeColorRole::TextLinksDefault).name();
    m_context.mathColor = m_context.textColor;
    m_context.syntaxStyles = syntax::syntaxStyles(*theme);
    m_context.isDark = theme->isDark();
  }
  refreshFonts();
}

void MarkdownModel::refreshFonts() {
  m_context.monoFontFamily = m_services && m_services->fontService()
                                 ? m_services->fontService()->monospaceFamily()
                                 : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

void MarkdownModel::onThemeChanged() {
  refreshTheme();
  if (m_markdown.isEmpty())
    return;
  // Every block again, in the new colours, merged in place.
  m_stableLength = 0;
  m_stableBlocks = 0;
  if (m_asyncMode)
    setMarkdownAsync(QString(m_markdown));
  else
    setMarkdown(QString(m_markdown));
}

namespace {

// Text that may hold math is parsed on the worker: the formulas are laid out there.
bool mayHoldMath(QStringView text) {
  static const QRegularExpression mathFence(QStringLiteral("(?:`{3,}|~{3,})[ \t]*math(?:\\s|$)"));
  return text.contains(u'$') || text.contains(u"\\(") || text.contains(u"\\[") ||
         mathFence.matchView(text).hasMatch();
}

// A link reference definition may be used anywhere in the text, before it too: a text that may
// hold one is parsed whole.
bool mayDefineReferences(QStringView text) { return text.contains(u"]:"); }

} // namespace

bool MarkdownModel::extendsApplied(QStringView markdown) const {
  return m_appliedIsPrefix && m_appliedLength > 0 && markdown.size() >= m_appliedLength &&
         markdown.first(m_appliedLength) == QStringView(m_markdown).first(m_appliedLength);
}

void MarkdownModel::take(QString markdown, bool extends) {
  if (!extends) {
    // A parse on its way of a text this one begins with still shows a prefix of it.
    if (!QStringView(markdown).startsWith(m_markdown))
      ++m_textGeneration;
    m_appliedIsPrefix = false;
    m_stableLength = 0;
    m_stableBlocks = 0;
    m_hasReferences = false;
  }
  const qsizetype checkedFrom = extends ? std::max<qsizetype>(0, m_appliedLength - 1) : 0;
  m_markdown = std::move(markdown);
  if (!m_hasReferences && mayDefineReferences(QStringView(m_markdown).sliced(checkedFrom)))
    m_hasReferences = true;
}

void MarkdownModel::setMarkdown(const QString &markdown) {
  take(markdown, extendsApplied(markdown));
  update(false);
}

void MarkdownModel::appendMarkdown(QStringView more) {
  if (more.isEmpty())
    return;
  const bool extends = m_appliedIsPrefix || m_markdown.isEmpty();
  const qsizetype before = m_markdown.size();
  m_markdown.append(more);
  if (!extends) {
    // The rows are of another text still: this one is new as a whole.
    take(std::move(m_markdown), false);
  } else if (!m_hasReferences &&
             mayDefineReferences(QStringView(m_markdown).sliced(std::max<qsizetype>(0, before - 1)))) {
    m_hasReferences = true;
  }
  update(false);
}

void MarkdownModel::setMarkdownAsync(const QString &markdown) {
  take(markdown, extendsApplied(markdown));
  update(true);
}

MarkdownModel::ParseJob MarkdownModel::nextJob() const {
  // Only what follows the last top-level block's start can change when the text grows: the blocks
  // before it are kept as they are and the rest is parsed alone.
  const bool keeps = m_appliedIsPrefix && !m_hasReferences && m_stableLength > 0;
  return ParseJob{.from = keeps ? m_stableLength : 0,
                  .end = m_markdown.size(),
                  .keptBlocks = keeps ? m_stableBlocks : 0,
                  .merges = m_appliedIsPrefix,
                  .revision = m_revision,
                  .generation = m_themeGeneration,
                  .text = m_textGeneration};
}

void MarkdownModel::update(bool async) {
  ++m_revision;
  const ParseJob job = nextJob();
  const QStringView parsed = QStringView(m_markdown).sliced(job.from, job.end - job.from);
  if (!async && parsed.size() <= kSyncParseLength && !mayHoldMath(parsed)) {
    m_asyncMode = false;
    applyParse(job, buildBlocks(parsed, m_context));
    setLoading(false);
    return;
  }
  m_asyncMode = true;
  setLoading(true);
  if (!m_parseInFlight)
    startParse();
}

void MarkdownModel::setLoading(bool loading) {
  if (m_loading == loading)
    return;
  m_loading = loading;
  emit loadingChanged();
}

void MarkdownModel::startParse() {
  m_parseInFlight = true;
  const ParseJob job = nextJob();
  // Only the part parsed is copied: the rest of a text of megabytes stays where it is.
  QString text = m_markdown.sliced(job.from, job.end - job.from);
  // A watcher reports through the event loop even when the parse is done before it is watched,
  // so a result never lands inside the set that started it. It goes with the model; the parse
  // itself works on copies and may outlive both.
  auto *watcher = new QFutureWatcher<Parsed>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, job] {
    watcher->deleteLater();
    m_parseInFlight = false;
    if (!m_asyncMode)
      return; // a synchronous set came meanwhile
    // A text that still begins with the one parsed, over the rows it was parsed against.
    const ParseJob now = nextJob();
    if (job.generation == m_themeGeneration && job.text == m_textGeneration && job.end <= m_markdown.size() &&
        now.from == job.from &&
        now.keptBlocks == job.keptBlocks && (now.merges || !job.merges))
      applyParse(job, watcher->future().takeResult());
    if (m_revision != job.revision)
      startParse();
    else
      setLoading(false);
  });
  watcher->setFuture(
      QtConcurrent::run([text = std::move(text), context = m_context] { return buildBlocks(text, context); }));
}

void MarkdownModel::applyParse(const ParseJob &job, Parsed parsed) {
  const std::size_t kept = std::min(job.keptBlocks, m_blocks.size());
  m_appliedLength = job.end;
  m_stableLength = parsed.blocks.empty() ? job.from : job.from + parsed.lastStart;
  m_stableBlocks = parsed.blocks.empty() ? kept : kept + parsed.blocksBeforeLast;
  if (!job.merges || !m_appliedIsPrefix) {
    m_appliedIsPrefix = true;
    beginResetModel();
    std::vector<Block> old = std::exchange(m_blocks, std::move(parsed.blocks));
    endResetModel();
    // The blocks of a long text are hundreds of thousands of maps: they are freed on the pool.
    // What they share with others (data a delegate still holds, formulas) is counted atomically.
    if (old.size() > 64)
      QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old.clear(); });
    return;
  }
  std::vector<Block> &newBlocks = parsed.blocks;
  const std::size_t oldCount = m_blocks.size();
  const std::size_t newCount = kept + newBlocks.size();
  emit blocksAppended();
  // The kept blocks are the same by construction; the parsed ones are compared with what stands.
  std::size_t i = kept;
  for (; i < oldCount && i < newCount; ++i) {
    Block &incoming = newBlocks[i - kept];
    if (m_blocks[i].type != incoming.type)
      break;
    if (m_blocks[i].data != incoming.data) {
      m_blocks[i] = std::move(incoming);
      const QModelIndex changed = index(int(i));
      emit dataChanged(changed, changed, {BlockDataRole});
    }
  }
  if (i < oldCount) {
    beginRemoveRows({}, int(i), int(oldCount) - 1);
    m_blocks.erase(m_blocks.begin() + std::ptrdiff_t(i), m_blocks.end());
    endRemoveRows();
  }
  if (i < newCount) {
    beginInsertRows({}, int(i), int(newCount) - 1);
    m_blocks.insert(m_blocks.end(), std::make_move_iterator(newBlocks.begin() + std::ptrdiff_t(i - kept)),
                    std::make_move_iterator(newBlocks.end()));
    endInsertRows();
  }
}

int MarkdownModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_blocks.size()); }

QVariant MarkdownModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= m_blocks.size())
    return {};
  const Block &block = m_blocks[std::size_t(index.row())];
  if (role == BlockTypeRole)
    return int(block.type);
  if (role == BlockDataRole)
    return block.data;
  if (role == JoinsPreviousRole)
    return block.data.value(kJoinsPrevious).toBool();
  return {};
}

QHash<int, QByteArray> MarkdownModel::roleNames() const {
  return {{BlockTypeRole, QByteArrayLiteral("blockType")},
          {BlockDataRole, QByteArrayLiteral("blockData")},
          {JoinsPreviousRole, QByteArrayLiteral("joinsPrevious")}};
}

bool MarkdownModel::joinsPrevious(int row) const {
  return row > 0 && std::size_t(row) < m_blocks.size() && m_blocks[std::size_t(row)].data.value(kJoinsPrevious).toBool();
}

QString MarkdownModel::joinSeparator(int row) const {
  return row > 0 && std::size_t(row) < m_blocks.size() ? m_blocks[std::size_t(row)].data.value(kJoinSeparator).toString()
                                                       : QString();
}

std::span<const DocumentPart> MarkdownModel::parts(int row) const {
  const Block &block = m_blocks[std::size_t(row)];
  if (!block.parts)
    block.parts = blockParts(block.type, block.data);
  return *block.parts;
}

DocumentModel::TextSnapshot MarkdownModel::textSnapshot(int row) const {
  const Block &block = m_blocks[std::size_t(row)];
  if (block.parts)
    return DocumentModel::textSnapshot(row);
  // The search's worker builds the parts from the block as it is now, and touches nothing of the model.
  return [type = block.type, data = block.data] { return blockParts(type, data); };
}

void MarkdownModel::openLink(const QString &url) {
  const std::optional<QString> link = core::openableLink(url);
  if (!link) {
    qCWarning(lcMarkdown) << "MarkdownModel: refusing to open link" << url;
    if (ToastService *toasts = m_services ? m_services->toastService() : nullptr)
      toasts->failure(tr("Failed to open link"));
    return;
  }
  AppService *apps = m_services ? m_services->appService() : nullptr;
  if (!apps || !apps->openTarget(*link))
    qCWarning(lcMarkdown) << "MarkdownModel: failed to open link" << url;
}

QString MarkdownModel::copyCodeBlock(int blockIndex) {
  if (blockIndex < 0 || std::size_t(blockIndex) >= m_blocks.size() || m_blocks[std::size_t(blockIndex)].type != CodeBlock)
    return {};
  // A long block's pieces copy as the one block they are.
  std::size_t first = std::size_t(blockIndex);
  while (first > 0 && joinsPrevious(int(first)))
    --first;
  QString code = m_blocks[first].data.value(kCode).toString();
  for (std::size_t i = first + 1; i < m_blocks.size() && joinsPrevious(int(i)); ++i)
    code += joinSeparator(int(i)) + m_blocks[i].data.value(kCode).toString();
  QGuiApplication::clipboard()->setText(code, QClipboard::Clipboard);
  return code;
}

void MarkdownModel::copyImage(const QString &source) {
  const ImageURL url = ImageURL::fromUrlString(source);
  if (!url.isValid())
    return;
  if (m_copyStream)
    m_copyStream->deleteLater();
  auto *stream = new ImageStream(url, QSize(), {.safetyMargins = false, .cache = true, .fallbackEnabled = false}, this);
  m_copyStream = stream;
  connect(stream, &ImageStream::failed, this, [this, stream] {
    stream->deleteLater();
    showCopyImageFailure();
  });
  connect(stream, &ImageStream::frameReady, this, [this, stream](const QImage &image) {
    disconnect(stream, nullptr, this, nullptr);
    stream->deleteLater();
    QtConcurrent::run(QThreadPool::globalInstance(), [image]() -> std::optional<QByteArray> {
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      if (!image.save(&buffer, "PNG"))
        return std::nullopt;
      return bytes;
    }).then(this, [this](const std::optional<QByteArray> &png) {
      ClipboardService *clipboard = m_services ? m_services->clipboard() : nullptr;
      if (!png || !clipboard) {
        showCopyImageFailure();
        return;
      }
      auto *data = new QMimeData;
      data->setData(QStringLiteral("image/png"), *png);
      if (!clipboard->copyMimeData(data))
        showCopyImageFailure();
    });
  });
  stream->start();
}

void MarkdownModel::showCopyImageFailure() {
  if (ToastService *toasts = m_services ? m_services->toastService() : nullptr)
    toasts->setToast(tr("Could not copy the image."), ToastStyle::danger, {}, ToastService::kDefaultDurationMs);
}
