#include "server/launcher/dmenu/dmenu_section.h"

#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/later_turn.h"
#include "server/core/text_utils.h"
#include "server/search/fuzzy_matcher.h"
#include "server/search/fuzzy_scorer.h"
#include "server/views/actions.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::filesystem::path toPath(std::string_view text) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t *>(text.data()), text.size()));
}

QString fromPath(const std::filesystem::path &path) {
  const std::u8string text = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char *>(text.data()), qsizetype(text.size()));
}

// Without the separators at the end, a lone root excepted.
std::string_view trimTrailingSeparators(std::string_view text) {
  while (text.size() > 1 && isSeparator(text.back()) && !(text.size() == 3 && text[1] == ':'))
    text.remove_suffix(1);
  return text;
}

// The picker's actions close the window the way any other action's close does.
void closeLauncher(ApplicationContext *context) {
  if (context && context->navigation)
    context->navigation->closeWindow();
}

// Below every fuzzy match's score, which is above 0 once the coverage is reached.
constexpr std::int32_t kSubstringScore = 0;
// A run checks whether it was stopped after this many lines.
constexpr std::size_t kCancelStride = 4096;

using Row = DMenuSection::Row;

// The filter text as lines that hold it are searched for: folded as the matcher folds, ASCII
// lower-cased.
std::string foldedLower(fzf::Matcher &matcher, std::string_view text) {
  std::string folded(matcher.normalizeText(text));
  for (char &c : folded)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  return folded;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool isAscii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether the line holds `folded` (a foldedLower text) as it stands. An ASCII line is its own
// folding but for case, so it is searched as it is; any other is folded first.
bool holds(fzf::Matcher &matcher, std::string_view line, std::string_view folded) {
  if (isAscii(line)) {
    const auto found = std::ranges::search(line, folded, [](char a, char b) { return lowerAscii(a) == b; });
    return !found.empty() || folded.empty();
  }
  return foldedLower(matcher, line).find(folded) != std::string::npos;
}

// What one filter run shares with its chunks: the parsed text, and the text as lines that hold it
// are searched for.
struct LineQuery {
  const fzf::Query &query;
  std::string folded;
  std::string_view typed;
  bool caseInsensitive = false;
};

// Whether the line is the typed text: byte for byte, or with -i but for case (ASCII case as it
// stands, any other through Unicode's case folding).
bool isTyped(std::string_view line, const LineQuery &query) {
  if (!query.caseInsensitive)
    return line == query.typed;
  if (isAscii(line) && isAscii(query.typed))
    return line.size() == query.typed.size() &&
           std::ranges::equal(line, query.typed, [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
  // Case changes a character's UTF-8 length by little: far apart in length is never equal.
  if (line.size() > 3 * query.typed.size() || query.typed.size() > 3 * line.size())
    return false;
  return QString::fromUtf8(line.data(), qsizetype(line.size()))
             .compare(QString::fromUtf8(query.typed.data(), qsizetype(query.typed.size())), Qt::CaseInsensitive) == 0;
}

fuzzy::Match matchLine(fzf::Matcher &matcher, std::string_view line, const LineQuery &query) {
  const fuzzy::Match fuzzy = matcher.matchWeighted({{line, 1.0}}, query.query);
  if (fuzzy.coverage >= fuzzy::kMinCoverage)
    return fuzzy;
  // A picker stands in for dmenu, which keeps every line that holds the typed text: such a line
  // is kept too, after every fuzzy match.
  if (query.folded.empty() || !holds(matcher, line, query.folded))
    return fuzzy;
  return {.score = kSubstringScore, .coverage = fuzzy::kMinCoverage};
}

// The kept rows of lines [begin, end), in line order.
void filterRange(const DMenuLines &lines, const LineQuery &query, std::size_t begin, std::size_t end,
                 std::vector<Row> &kept, const std::atomic_bool *cancel) {
  fzf::Matcher &matcher = fzf::Matcher::threadInstance();
  for (std::size_t i = begin; i < end; ++i) {
    if (cancel && (i - begin) % kCancelStride == 0 && cancel->load(std::memory_order_relaxed))
      return;
    const std::string_view line = lines.entries[i].text;
    const fuzzy::Match m = matchLine(matcher, line, query);
    if (m.coverage >= fuzzy::kMinCoverage)
      kept.push_back({std::int32_t(i), m.score,
                      isTyped(line, query) ? 0u : 1u + std::uint32_t(std::min<std::size_t>(line.size(), 1u << 30))});
  }
}

} // namespace

std::vector<DMenuEntry> DMenuSection::splitLines(std::string_view content) {
  std::vector<DMenuEntry> entries;
  if (content.empty())
    return entries;
  entries.reserve(std::size_t(std::ranges::count(content, '\n')) + 1);
  std::int32_t index = 0;
  std::size_t start = 0;
  // The line feed that ends the last line, as every line of a text file ends, starts no line.
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    std::size_t textEnd = end;
    if (end == std::string_view::npos)
      end = textEnd = content.size();
    else if (textEnd > start && content[textEnd - 1] == '\r')
      --textEnd; // a CR LF line end, as Windows tools write them; a lone CR is text
    entries.push_back({content.substr(start, textEnd - start), index++});
    start = end + 1;
  }
  return entries;
}

DMenuSection::DMenuSection() : m_lines(std::make_shared<DMenuLines>()) {}

DMenuSection::~DMenuSection() {
  if (m_cancel)
    m_cancel->store(true);
}

void DMenuSection::setContent(std::string content) {
  // A run or a split for the old content shows nothing.
  if (m_cancel)
    m_cancel->store(true);
  ++m_generation;
  const std::uint64_t load = ++m_content;
  const auto split = [](std::string text) {
    auto lines = std::make_shared<DMenuLines>();
    lines->content = std::move(text);
    lines->entries = splitLines(lines->content);
    return lines;
  };
  if (content.size() <= kSplitInPlaceBytes) {
    m_loading = false;
    showLines(split(std::move(content)));
    return;
  }
  m_loading = true;
  m_lines = std::make_shared<DMenuLines>();
  showAll();
  notifyChanged();
  core::thenOnLaterTurn(QtConcurrent::run(QThreadPool::globalInstance(), [split, text = std::move(content)]() mutable {
    return split(std::move(text));
  }), &m_receiver, [this, load](std::shared_ptr<DMenuLines> lines) {
    if (load != m_content)
      return;
    m_loading = false;
    showLines(std::move(lines));
    // An action held meanwhile runs once the lines show, as they are or filtered at once.
    if (!filtering() && m_onFiltered)
      m_onFiltered();
  });
}

// Every line, or the lines of the filter text, which was kept while the lines were on their way.
void DMenuSection::showLines(std::shared_ptr<DMenuLines> lines) {
  m_lines = std::move(lines);
  showAll();
  const std::string text = std::exchange(m_filterText, {});
  if (!text.empty())
    setFilter(text);
  notifyChanged();
}

void DMenuSection::showAll() {
  m_rows.clear();
  m_rows.shrink_to_fit();
  m_all = true;
  m_shownText.clear();
}

void DMenuSection::setFilter(std::string_view text) {
  // The same text again: its rows are shown, or on their way.
  if (text == m_filterText && (m_running || !filtering()))
    return;
  m_filterText.assign(text);
  ++m_generation;
  if (m_cancel)
    m_cancel->store(true);
  // The lines filter once they are in.
  if (m_loading)
    return;
  if (m_filterText.empty()) {
    showAll();
    return;
  }
  if (m_lines->entries.size() <= kFilterInPlaceLines) {
    m_rows = filterLines(*m_lines, m_filterText, false, nullptr, m_caseInsensitive);
    m_all = false;
    m_shownText = m_filterText;
    return;
  }
  // The run in flight finds its text stale when it ends and starts the newest.
  if (!m_running)
    startRun();
}

void DMenuSection::startRun() {
  m_running = true;
  m_cancel = std::make_shared<std::atomic_bool>(false);
  const std::uint64_t generation = m_generation;
  std::shared_ptr<const DMenuLines> lines = m_lines;
  QFuture<std::vector<Row>> run = QtConcurrent::run(
      QThreadPool::globalInstance(),
      [lines, text = m_filterText, cancel = m_cancel, caseInsensitive = m_caseInsensitive] {
        return filterLines(*lines, text, true, cancel.get(), caseInsensitive);
      });
  // The rows come on a later turn, also from a run that ended at once: the caller is not told
  // of them, nor a held action run, from inside setFilter.
  core::thenOnLaterTurn(run, &m_receiver, [this, generation, text = m_filterText](std::vector<Row> rows) {
    m_running = false;
    if (generation != m_generation) {
      if (filtering() && !m_loading)
        startRun();
      return;
    }
    m_rows = std::move(rows);
    m_all = false;
    m_shownText = text;
    notifyChanged();
    if (m_onFiltered)
      m_onFiltered();
  });
}

std::vector<Row> DMenuSection::filterLines(const DMenuLines &lines, std::string_view text, bool chunked,
                                           const std::atomic_bool *cancel, bool caseInsensitive) {
  std::vector<Row> rows;
  fzf::Matcher &matcher = fzf::Matcher::threadInstance();
  const fzf::Query parsed(text, matcher);
  if (!parsed.hasWords())
    return rows; // blanks only: nothing reaches the coverage
  const LineQuery query{parsed, foldedLower(matcher, text), text, caseInsensitive};
  const std::size_t n = lines.entries.size();
  if (!chunked) {
    filterRange(lines, query, 0, n, rows, cancel);
  } else {
    // Each chunk keeps its own rows, in line order; put together in chunk order they are in line
    // order too.
    const fuzzy::ChunkPlan plan = fuzzy::planChunks(n, fuzzy::poolThreadCount());
    std::vector<std::vector<Row>> kept(plan.chunks);
    fuzzy::runChunks(plan.chunks, [&](std::size_t k) {
      const std::size_t begin = k * plan.chunk;
      filterRange(lines, query, begin, std::min(n, begin + plan.chunk), kept[k], cancel);
    });
    if (cancel && cancel->load())
      return rows;
    std::size_t total = 0;
    for (const std::vector<Row> &chunk : kept)
      total += chunk.size();
    rows.reserve(total);
    for (const std::vector<Row> &chunk : kept)
      rows.insert(rows.end(), chunk.begin(), chunk.end());
  }
  // Rows are in line order, so breaking the last ties by index keeps the sort stable without a
  // buffer.
  std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
    if (a.score != b.score)
      return a.score > b.score;
    return a.tie != b.tie ? a.tie < b.tie : a.index < b.index;
  });
  return rows;
}

int DMenuSection::count() const { return m_all ? int(m_lines->entries.size()) : int(m_rows.size()); }

const DMenuEntry &DMenuSection::itemAt(int row) const {
  return m_lines->entries[m_all ? std::size_t(row) : std::size_t(m_rows[std::size_t(row)].index)];
}

bool DMenuSection::isAbsolutePath(std::string_view text) {
  if (text.size() >= 3 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
      text[1] == ':' && isSeparator(text[2]))
    return true;
  if (text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1]))
    return true; // a UNC-style root
  return toPath(text).is_absolute();
}

bool DMenuSection::isExistingPath(const DMenuEntry &entry) const {
  if (entry.existing < 0) {
    std::error_code error; // an error counts as "does not exist"
    entry.existing = isAbsolutePath(entry.text) && std::filesystem::exists(toPath(entry.text), error) && !error;
  }
  return entry.existing > 0;
}

QString DMenuSection::title() const {
  if (m_noSection)
    return {};
  QString text = m_titleTemplate;
  return text.replace(QStringLiteral("{count}"), QString::number(count()));
}

QString DMenuSection::title(const DMenuEntry &entry) const {
  if (!isAbsolutePath(entry.text))
    return QString::fromUtf8(entry.text.data(), qsizetype(entry.text.size()));
  std::string path(trimTrailingSeparators(entry.text));
  // Backslash forms are not split by this system's paths.
  for (char &c : path)
    if (c == '\\')
      c = '/';
  return QString::fromStdString(core::lastPathComponent(toPath(path)));
}

QString DMenuSection::subtitle(const DMenuEntry &entry) const {
  if (!m_noQuickLook || m_noMetadata || !isExistingPath(entry))
    return {};
  return fromPath(toPath(trimTrailingSeparators(entry.text)).parent_path());
}

std::optional<ImageURL> DMenuSection::itemIcon(int row) const {
  const DMenuEntry &entry = itemAt(row);
  if (m_noIcon || !isExistingPath(entry))
    return std::nullopt;
  return ImageURL::fileIcon(toPath(entry.text));
}

std::unique_ptr<ActionPanelState> DMenuSection::actionPanel(int row) {
  if (row < 0 || row >= count())
    return nullptr;
  const DMenuEntry entry = itemAt(row);
  if (entry.text.empty())
    return nullptr;
  auto panel = std::make_unique<ActionPanelState>();
  ActionPanelSectionState *main = panel->addSection();
  const bool byIndex = m_format == ipc_gen::DMenuOutputFormat::Index;
  // Each action asks its owner first: while the rows are those of an earlier text, the owner runs
  // it on the rows of the newest one once they are in.
  const auto run = [this, entry](Pick pick) {
    // The lines go with the action, which may outlive new content.
    return [this, entry, pick, lines = m_lines](ApplicationContext *context) {
      if (!m_onPick || !m_onPick(pick))
        pickEntry(pick, entry, context);
    };
  };
  main->addAction(std::make_shared<StaticAction>(byIndex ? tr("Select entry (index)") : tr("Select entry"),
                                                 ImageURL(BuiltinIcon::SaveDocument), run(Pick::Default)));
  main->addAction(
      std::make_shared<StaticAction>(tr("Pass search text"), ImageURL(BuiltinIcon::SaveDocument), run(Pick::PassText)));
  AbstractAction *copy = main->addAction(
      std::make_shared<StaticAction>(tr("Select and copy entry"), ImageURL(BuiltinIcon::CopyClipboard), run(Pick::Copy)));
  copy->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::CopyAction)};
  return panel;
}

void DMenuSection::pickEntry(Pick pick, const DMenuEntry &entry, ApplicationContext *context) {
  const QString text = QString::fromUtf8(entry.text.data(), qsizetype(entry.text.size()));
  switch (pick) {
  case Pick::Default:
    answer(m_format == ipc_gen::DMenuOutputFormat::Index ? QString::number(entry.index) : text);
    break;
  case Pick::PassText:
    answer(QString::fromStdString(m_filterText));
    break;
  case Pick::Copy:
    copyToClipboard(context, ClipboardText{text}, ClipboardCopyOptions{.concealed = true});
    answer(text);
    break;
  }
  closeLauncher(context);
}

void DMenuSection::onItemSelected(int row) {
  if (!m_onHighlight || row < 0 || row >= count())
    return;
  const DMenuEntry &entry = itemAt(row);
  m_onHighlight(isExistingPath(entry) ? entry.text : std::string_view());
}

void DMenuSection::answer(const QString &text) {
  if (m_onAnswer)
    m_onAnswer(text);
}
