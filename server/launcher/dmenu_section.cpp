#include "server/launcher/dmenu_section.h"

#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/text_utils.h"
#include "server/views/actions.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"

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

} // namespace

std::vector<DMenuEntry> DMenuSection::splitLines(std::string_view content) {
  std::vector<DMenuEntry> entries;
  if (content.empty())
    return entries;
  std::int64_t index = 0;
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

ImageURL DMenuSection::icon(const DMenuEntry &entry) const {
  if (m_noIcon || !isExistingPath(entry))
    return {};
  return ImageURL::fileIcon(toPath(entry.text));
}

std::unique_ptr<ActionPanelState> DMenuSection::buildActionPanel(const DMenuEntry &entry) {
  if (entry.text.empty())
    return nullptr;
  auto panel = std::make_unique<ActionPanelState>();
  ActionPanelSectionState *main = panel->addSection();
  const QString text = QString::fromUtf8(entry.text.data(), qsizetype(entry.text.size()));
  const bool byIndex = m_format == ipc_gen::DMenuOutputFormat::Index;
  const QString picked = byIndex ? QString::number(entry.index) : text;
  main->addAction(std::make_shared<StaticAction>(byIndex ? tr("Select entry (index)") : tr("Select entry"),
                                                 ImageURL(BuiltinIcon::SaveDocument),
                                                 [this, picked](ApplicationContext *context) {
                                                   answer(picked);
                                                   closeLauncher(context);
                                                 }));
  main->addAction(std::make_shared<StaticAction>(tr("Pass search text"), ImageURL(BuiltinIcon::SaveDocument),
                                                 [this](ApplicationContext *context) {
                                                   answer(QString::fromStdString(filterText()));
                                                   closeLauncher(context);
                                                 }));
  AbstractAction *copy = main->addAction(std::make_shared<StaticAction>(
      tr("Select and copy entry"), ImageURL(BuiltinIcon::CopyClipboard), [this, text](ApplicationContext *context) {
        copyToClipboard(context, ClipboardText{text}, ClipboardCopyOptions{.concealed = true});
        answer(text);
        closeLauncher(context);
      }));
  copy->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::CopyAction)};
  return panel;
}

fuzzy::Match DMenuSection::match(const DMenuEntry &entry, const fzf::Query &query, fzf::Matcher &matcher) const {
  const fuzzy::Match fuzzy = matcher.matchWeighted({{entry.text, 1.0}}, query);
  if (fuzzy.coverage >= fuzzy::kMinCoverage)
    return fuzzy;
  // A picker stands in for dmenu, which keeps every line that holds the typed text: such a line
  // is kept too, after every fuzzy match.
  if (m_foldedFor != filterText()) {
    m_foldedFor = filterText();
    m_foldedQuery = foldedLower(matcher, m_foldedFor);
  }
  if (m_foldedQuery.empty() || foldedLower(matcher, entry.text).find(m_foldedQuery) == std::string::npos)
    return fuzzy;
  return {.score = kSubstringScore, .coverage = fuzzy::kMinCoverage};
}

std::string DMenuSection::foldedLower(fzf::Matcher &matcher, std::string_view text) {
  std::string folded(matcher.normalizeText(text));
  for (char &c : folded)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  return folded;
}

void DMenuSection::setHighlightCallback(HighlightCallback callback) {
  if (!callback) {
    setSelectionCallback({});
    return;
  }
  setSelectionCallback([this, callback = std::move(callback)](const DMenuEntry *entry) {
    if (entry && isExistingPath(*entry))
      callback(entry->text);
    else if (entry)
      callback({});
  });
}

void DMenuSection::answer(const QString &text) {
  if (m_onAnswer)
    m_onAnswer(text);
}
