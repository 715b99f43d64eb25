#include "server/scripts/views/script_executor_view_host.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/scripts/ansi_output_tokenizer.h"
#include "server/themes/font_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"

#include <QPointer>
#include <QProcessEnvironment>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <ranges>

namespace {

// "#rrggbb", lower case, without alpha.
QString cssColor(const QColor &color) { return color.name(QColor::HexRgb); }

// The family goes inside '…' of a style attribute.
QString cssFamily(const QString &family) {
  QString text = family.toHtmlEscaped();
  text.remove(u'\'');
  return text;
}

// As QString::toHtmlEscaped, straight into the page: "&", "<", ">" and '"' become entities.
void appendEscaped(QString &html, QStringView text) {
  qsizetype plain = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const char *entity = c == u'&' ? "&amp;" : c == u'<' ? "&lt;" : c == u'>' ? "&gt;" : c == u'"' ? "&quot;" : nullptr;
    if (!entity)
      continue;
    html += text.sliced(plain, i - plain);
    html += QLatin1StringView(entity);
    plain = i + 1;
  }
  html += text.sliced(plain);
}

// Escapes like appendEscaped and breaks every line after kScriptOutputLineLength characters:
// the text area would otherwise lay out one giant line at once, which takes minutes for a
// megabyte. `column` carries the length of the current line from one call to the next.
void appendEscapedBroken(QString &html, QStringView text, qsizetype &column) {
  qsizetype from = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\n') {
      column = 0;
      continue;
    }
    // Never between the halves of a surrogate pair.
    if (column >= kScriptOutputLineLength && !c.isLowSurrogate()) {
      appendEscaped(html, text.sliced(from, i - from));
      html += u'\n';
      from = i;
      column = 0;
    }
    ++column;
  }
  appendEscaped(html, text.sliced(from));
}

// Where the oldest output is cut: at the first line break within this distance of the limit's
// cut, so that the kept text starts with a whole line (and no half escape sequence).
constexpr qsizetype kCutSearch = 4096;

} // namespace

namespace {

void appendRendered(QString &html, QStringView output, qsizetype &column) {
  bool spanOpen = false;
  AnsiOutputTokenizer tokenizer(output);
  while (std::optional<AnsiToken> token = tokenizer.next()) {
    if (token->style) {
      const AnsiStyle &style = *token->style;
      if (spanOpen)
        html += QLatin1StringView("</span>");
      spanOpen = false;
      // A reset ends the span before it; colours set by the same sequence ("0;31", the common
      // way to write "red") still apply to what follows.
      QString declarations;
      const auto declare = [&declarations](QStringView declaration) {
        if (!declarations.isEmpty())
          declarations += u';';
        declarations += declaration;
      };
      if (style.foreground)
        declare(QStringLiteral("color:") + cssColor(*style.foreground));
      if (style.background)
        declare(QStringLiteral("background:") + cssColor(*style.background));
      if (style.italic)
        declare(u"font-style:italic");
      if (style.underline)
        declare(u"text-decoration:underline");
      if (!declarations.isEmpty()) {
        html += QLatin1StringView("<span style=\"");
        html += declarations;
        html += QLatin1StringView("\">");
        spanOpen = true;
      }
    }
    if (token->isUrl && QUrl(token->text, QUrl::TolerantMode).isValid()) {
      html += QLatin1StringView("<a href=\"");
      appendEscaped(html, token->text);
      html += QLatin1StringView("\">");
      appendEscapedBroken(html, token->text, column);
      html += QLatin1StringView("</a>");
    } else {
      appendEscapedBroken(html, token->text, column);
    }
  }
  if (spanOpen)
    html += QLatin1StringView("</span>");
}

} // namespace

QString renderScriptOutputHtml(QStringView output, const QString &monospaceFamily,
                               std::span<const ScriptOutputRange> errorRanges, const QColor &errorColor,
                               const QString &notice) {
  QString html;
  html.reserve(output.size() * 2 + notice.size() + 128);
  html += QStringLiteral("<pre style=\"font-family:'%1',monospace; font-size:10.5pt; white-space:pre-wrap; "
                         "margin:0;\">")
              .arg(cssFamily(monospaceFamily));
  if (!notice.isEmpty()) {
    html += QLatin1StringView("<i>");
    appendEscaped(html, notice);
    html += QLatin1StringView("</i>\n");
  }
  qsizetype column = 0;
  qsizetype at = 0;
  for (const ScriptOutputRange &range : errorRanges) {
    const qsizetype start = std::clamp(range.start, at, output.size());
    const qsizetype end = std::clamp(range.start + range.length, start, output.size());
    if (start == end)
      continue;
    appendRendered(html, output.sliced(at, start - at), column);
    html += QStringLiteral("<span style=\"color:%1\">").arg(cssColor(errorColor));
    appendRendered(html, output.sliced(start, end - start), column);
    html += QLatin1StringView("</span>");
    at = end;
  }
  appendRendered(html, output.sliced(at), column);
  html += QLatin1StringView("</pre>");
  return html;
}

ScriptExecutorViewHost::ScriptExecutorViewHost(ScriptProcess *process, QObject *parent)
    : FormViewBase(parent), m_process(process), m_stdoutDecoder(QStringConverter::Utf8),
      m_stderrDecoder(QStringConverter::Utf8), m_clock([] { return std::chrono::steady_clock::now(); }) {
  m_process->setParent(this);
  m_ticker.setInterval(kTickInterval);
  m_renderTimer.setSingleShot(true);
  m_renderTimer.setInterval(0);
  connect(&m_renderTimer, &QTimer::timeout, this, &ScriptExecutorViewHost::render);
}

ScriptExecutorViewHost::~ScriptExecutorViewHost() {
  // Nothing of the run reaches the view while it goes.
  m_process->disconnect(this);
  if (m_process->state() != QProcess::NotRunning) {
    m_process->killGroup();
    m_process->waitForFinished(2000);
  }
}

void ScriptExecutorViewHost::initialize() {
  if (ApplicationContext *application = context(); application && application->services)
    if (const FontService *fonts = application->services->fontService())
      m_monospaceFamily = fonts->monospaceFamily();

  connect(m_process, &QProcess::readyReadStandardOutput, this,
          [this] { append(m_stdoutDecoder, m_process->readAllStandardOutput()); });
  connect(m_process, &QProcess::readyReadStandardError, this,
          [this] { append(m_stderrDecoder, m_process->readAllStandardError()); });
  connect(m_process, &QProcess::errorOccurred, this, &ScriptExecutorViewHost::onError);
  connect(m_process, &QProcess::started, this, [this] {
    m_startTime = m_clock();
    generateActions();
  });
  connect(&m_ticker, &QTimer::timeout, this, &ScriptExecutorViewHost::tick);
  connect(m_process, &QProcess::finished, this, [this](int exitCode) { onFinished(exitCode); });
  start();
}

QUrl ScriptExecutorViewHost::qmlComponentUrl() const {
  return orvantaComponentUrl(QStringLiteral("ScriptExecutorView"));
}

QVariantMap ScriptExecutorViewHost::qmlProperties() const {
  auto *self = const_cast<ScriptExecutorViewHost *>(this);
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(self))}};
}

void ScriptExecutorViewHost::start() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("FORCE_COLOR"), QStringLiteral("1"));

  m_rawOutput.clear();
  m_errorRanges.clear();
  m_outputHtml.clear();
  m_renderTimer.stop();
  m_droppedOutput = false;
  m_lastRender.reset();
  m_finished = false;
  m_killed = false;
  m_startTime.reset();
  m_stdoutDecoder = QStringDecoder(QStringConverter::Utf8);
  m_stderrDecoder = QStringDecoder(QStringConverter::Utf8);
  emit outputChanged();
  emit runningChanged();

  m_process->setProcessEnvironment(environment);
  m_process->start(QIODevice::ReadWrite);
  // A program that cannot be found fails inside start(): the run is over already.
  if (m_finished)
    return;
  showProgress(tr("Running..."));
  m_ticker.start(kTickInterval);
}

void ScriptExecutorViewHost::rerun() {
  if (m_process->state() != QProcess::NotRunning)
    return;
  start();
}

void ScriptExecutorViewHost::killProcess() {
  if (m_finished || m_process->state() == QProcess::NotRunning)
    return;
  m_killed = true;
  m_process->killGroup();
  showFailure(tr("Script process killed"));
}

void ScriptExecutorViewHost::deactivate() {
  if (m_finished || m_process->state() == QProcess::NotRunning) {
    clearToasts();
    return;
  }
  killProcess();
}

void ScriptExecutorViewHost::generateActions() {
  auto panel = std::make_unique<ActionPanelState>();
  ActionPanelSectionState *section = panel->addSection();
  const QPointer<ScriptExecutorViewHost> self(this);
  if (!m_finished) {
    section->addAction(std::make_shared<StaticAction>(tr("Kill process"), ImageURL(BuiltinIcon::Droplets),
                                                      [self] {
                                                        if (self)
                                                          self->killProcess();
                                                      }));
  } else {
    section->addAction(std::make_shared<StaticAction>(tr("Run script again"), ImageURL(BuiltinIcon::Undo),
                                                      [self] {
                                                        if (self)
                                                          self->rerun();
                                                      }));
  }
  setActions(std::move(panel));
}

void ScriptExecutorViewHost::tick() {
  if (!m_startTime || m_finished)
    return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_clock() - *m_startTime).count();
  if (seconds > 0)
    showProgress(tr("Running... (%1s ago)").arg(seconds));
}

void ScriptExecutorViewHost::append(QStringDecoder &decoder, const QByteArray &bytes) {
  if (bytes.isEmpty())
    return;
  const QString text = decoder.decode(bytes);
  if (&decoder == &m_stderrDecoder && !text.isEmpty()) {
    if (!m_errorRanges.empty() && m_errorRanges.back().start + m_errorRanges.back().length == m_rawOutput.size())
      m_errorRanges.back().length += text.size();
    else
      m_errorRanges.push_back({m_rawOutput.size(), text.size()});
  }
  m_rawOutput += text;
  if (m_rawOutput.size() > kMaxOutputLength) {
    // Cut well below the limit, so that a steady stream does not move the text on every read.
    qsizetype cut = m_rawOutput.size() - (kMaxOutputLength - kMaxOutputLength / 8);
    const qsizetype lineEnd = m_rawOutput.indexOf(u'\n', cut);
    if (lineEnd >= 0 && lineEnd - cut < kCutSearch)
      cut = lineEnd + 1;
    else if (cut < m_rawOutput.size() && m_rawOutput.at(cut).isLowSurrogate())
      ++cut;
    m_rawOutput.remove(0, cut);
    m_droppedOutput = true;
    std::erase_if(m_errorRanges, [cut](const ScriptOutputRange &range) { return range.start + range.length <= cut; });
    for (ScriptOutputRange &range : m_errorRanges) {
      const qsizetype start = std::max<qsizetype>(range.start - cut, 0);
      range.length = range.start + range.length - cut - start;
      range.start = start;
    }
  }
  scheduleRender();
}

void ScriptExecutorViewHost::scheduleRender() {
  if (m_renderTimer.isActive())
    return;
  std::chrono::milliseconds wait{0};
  if (m_lastRender) {
    // Real time: the clock handed in by tests only drives the progress count.
    const auto pause = std::max<std::chrono::steady_clock::duration>(kMinRenderInterval, 2 * m_lastRenderCost);
    const auto since = std::chrono::steady_clock::now() - *m_lastRender;
    if (since < pause)
      wait = std::chrono::ceil<std::chrono::milliseconds>(pause - since);
  }
  m_renderTimer.start(wait);
}

void ScriptExecutorViewHost::readAvailableOutput() {
  append(m_stdoutDecoder, m_process->readAllStandardOutput());
  append(m_stderrDecoder, m_process->readAllStandardError());
}

QString ScriptExecutorViewHost::droppedOutputNotice() {
  return tr("Earlier output was dropped; only the newest output is shown.");
}

void ScriptExecutorViewHost::render() {
  m_renderTimer.stop();
  const auto began = std::chrono::steady_clock::now();
  // The theme's red, as a script's own "31" would draw it.
  const QColor errorColor = AnsiStyle::fromSgrParameters({31}).foreground.value_or(QColor(Qt::red));
  m_outputHtml = renderScriptOutputHtml(m_rawOutput, m_monospaceFamily, m_errorRanges, errorColor,
                                        m_droppedOutput ? droppedOutputNotice() : QString());
  // The text area lays the new text out while it hears this.
  emit outputChanged();
  m_lastRender = began;
  m_lastRenderCost = std::chrono::steady_clock::now() - began;
}

void ScriptExecutorViewHost::onError(QProcess::ProcessError error) {
  if (error == QProcess::FailedToStart) {
    // No started, no finished signal follows: the run ends here, and can be tried again.
    m_finished = true;
    m_ticker.stop();
    showFailure(tr("Failed to start script"));
    emit runningChanged();
    generateActions();
    return;
  }
  if (m_killed)
    return;
  showFailure(tr("Script execution failed: %1").arg(m_process->errorString()));
}

void ScriptExecutorViewHost::onFinished(int exitCode) {
  readAvailableOutput();
  if (m_renderTimer.isActive())
    render();
  const auto elapsed = m_startTime ? std::chrono::duration_cast<std::chrono::milliseconds>(m_clock() - *m_startTime)
                                   : std::chrono::milliseconds(0);
  m_finished = true;
  m_ticker.stop();
  if (!m_killed)
    clearToasts();
  // A failed run is said as a failure, with its code, in the script's own words where it gave some.
  const bool crashed = m_process->exitStatus() == QProcess::CrashExit;
  if (!m_killed && (exitCode != 0 || crashed))
    if (ApplicationContext *application = context(); application && application->services)
      if (ToastService *toasts = application->services->toastService())
        toasts->failure(crashed ? tr("Script crashed") : tr("Script exited with error code %1").arg(exitCode),
                        lastReportedLine());
  setNavigationTitle(
      tr("Done in %1s (exit=%2)").arg(QString::number(double(elapsed.count()) / 1000.0, 'g', 6)).arg(exitCode));
  emit runningChanged();
  generateActions();
}

QString ScriptExecutorViewHost::lastReportedLine() const {
  const auto lastLine = [](QStringView text) -> QString {
    const QList<QStringView> lines = text.split(u'\n');
    for (QStringView line : lines | std::views::reverse) {
      // Colour sequences are not words of the script's.
      QString plain;
      AnsiOutputTokenizer tokenizer(line);
      while (std::optional<AnsiToken> token = tokenizer.next())
        plain += token->text;
      if (plain = plain.trimmed(); !plain.isEmpty())
        return plain;
    }
    return {};
  };
  for (const ScriptOutputRange &range : m_errorRanges | std::views::reverse)
    if (QString line = lastLine(QStringView(m_rawOutput).sliced(range.start, range.length)); !line.isEmpty())
      return line;
  return lastLine(m_rawOutput);
}

void ScriptExecutorViewHost::showProgress(const QString &title) {
  if (ApplicationContext *application = context(); application && application->services)
    if (ToastService *toasts = application->services->toastService())
      toasts->dynamic(title);
}

void ScriptExecutorViewHost::showFailure(const QString &title) {
  if (ApplicationContext *application = context(); application && application->services)
    if (ToastService *toasts = application->services->toastService())
      toasts->failure(title);
}

void ScriptExecutorViewHost::clearToasts() {
  if (ApplicationContext *application = context(); application && application->services)
    if (ToastService *toasts = application->services->toastService())
      toasts->clear();
}
