#include "server/search/program_database.h"

#include "server/core/directories.h"
#include "server/search/fuzzy_matcher.h"

#include <QLoggingCategory>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <system_error>

Q_LOGGING_CATEGORY(lcProgramDb, "orvanta.programs")

namespace core {

namespace {

std::string utf8(const std::filesystem::path &path) {
  const std::u8string text = path.u8string();
  return {reinterpret_cast<const char *>(text.data()), text.size()};
}

} // namespace

ProgramDb::ProgramDb(QObject *parent)
    : QObject(parent), m_watcher(new QFutureWatcher<std::vector<std::filesystem::path>>(this)) {
  connect(m_watcher, &QFutureWatcherBase::finished, this, &ProgramDb::onScanFinished);
}

ProgramDb::~ProgramDb() = default;

void ProgramDb::backgroundScan() {
  QFuture<std::vector<std::filesystem::path>> future; // as made: cancelled and finished
  if (QThreadPool *pool = QThreadPool::globalInstance()) { // none while the process goes down
    QPromise<std::vector<std::filesystem::path>> promise;
    future = promise.future();
    pool->start([promise = std::move(promise)]() mutable {
      promise.start();
      promise.addResult(scanPrograms());
      promise.finish();
    });
  }
  m_watcher->setFuture(future);
}

void ProgramDb::onScanFinished() {
  const auto future = m_watcher->future();
  if (future.isCanceled() || future.resultCount() == 0)
    return;
  m_programs = future.result();
  m_utf8.clear();
  m_utf8.reserve(m_programs.size());
  for (const auto &path : m_programs)
    m_utf8.push_back(utf8(path));
  emit backgroundScanFinished();
}

std::vector<ScoredProgram> ProgramDb::search(std::string_view query) const {
  std::vector<ScoredProgram> result;
  if (query.empty()) {
    result.reserve(m_programs.size());
    for (const auto &path : m_programs)
      result.push_back({path, 0});
    return result;
  }
  fzf::Matcher &matcher = fzf::Matcher::threadInstance();
  const fzf::Query parsed(query, matcher);
  if (!parsed.hasWords())
    return result; // blanks only: nothing reaches the coverage

  std::vector<std::pair<std::size_t, std::int32_t>> kept;
  for (std::size_t i = 0; i < m_utf8.size(); ++i) {
    const fzf::WeightedField fields[] = {{m_utf8[i], 1.0}};
    const fuzzy::Match m = matcher.matchWeighted(fields, parsed);
    if (m.coverage >= fuzzy::kMinCoverage)
      kept.push_back({i, m.score});
  }
  // Kept in list order, so breaking ties by index is the stable order.
  std::sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  result.reserve(kept.size());
  for (const auto &[index, score] : kept)
    result.push_back({m_programs[index], score});
  return result;
}

std::vector<std::filesystem::path> scanPrograms() {
  std::vector<std::filesystem::path> programs;
  programs.reserve(1000);
  for (const auto &dir : pathDirectories()) {
    if (dir.empty())
      continue;
    std::error_code error;
    std::filesystem::directory_iterator it(dir, error);
    if (error)
      continue; // missing or unreadable folders are common in PATH and not worth a word
    for (const std::filesystem::directory_iterator end; it != end;) {
      programs.push_back(dir / it->path().filename());
      it.increment(error);
      if (error) { // the listing broke off midway: keep what was read
        qCWarning(lcProgramDb).noquote() << "ProgramDb: listing" << QString::fromStdString(utf8(dir))
                                         << "stopped:" << QString::fromStdString(error.message());
        break;
      }
    }
  }
  return programs;
}

std::optional<std::filesystem::path> findProgram(std::string_view name) {
  if (name.empty())
    return std::nullopt;
  const std::filesystem::path program(std::u8string(reinterpret_cast<const char8_t *>(name.data()), name.size()));
  std::error_code error;
  if (std::filesystem::is_regular_file(program, error)) // follows links
    return program;
  for (const auto &dir : pathDirectories()) {
    if (dir.empty())
      continue;
    std::filesystem::path candidate = dir / program;
    if (std::filesystem::is_regular_file(candidate, error))
      return candidate;
  }
  return std::nullopt;
}

} // namespace core
