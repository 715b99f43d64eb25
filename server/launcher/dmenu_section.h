// The one section of the dmenu picker: the lines a script sent, filtered fuzzily as the user
// types (a line that holds the typed text as it stands is kept too, after the fuzzy matches),
// each line picked as itself or as its position. Lines that hold an absolute path show the
// file name as title and, when the path exists, the file's icon (and its folder as subtitle when
// the picker has no detail pane).
//
// The lines are views into the text the owning host keeps: the host's text must outlive the
// section and stay unchanged. Splitting copies nothing; a filter run only builds the shown rows.
//
// GUI thread only.
#pragma once

#include "common/ipc_method_records.h"
#include "server/views/fuzzy_section.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct DMenuEntry {
  std::string_view text;
  std::int64_t index = 0; // among all lines, from 0
  // Whether `text` names an existing file-system entry by an absolute path: asked once.
  mutable std::int8_t existing = -1;
};

class DMenuSection : public FuzzySection<DMenuEntry> {
  Q_DECLARE_TR_FUNCTIONS(DMenuSection)

public:
  using AnswerCallback = std::function<void(const QString &answer)>;
  using HighlightCallback = std::function<void(std::string_view text)>;

  // Every line feed ends a line, empty lines included; a last line needs none, so "a\nb\n" and
  // "a\nb" are both two lines, and the empty text gives none. Carriage returns stay where they are.
  static std::vector<DMenuEntry> splitLines(std::string_view content);

  void setFormat(ipc_gen::DMenuOutputFormat format) { m_format = format; }
  void setNoSection(bool value) { m_noSection = value; }
  void setNoQuickLook(bool value) { m_noQuickLook = value; }
  void setNoIcon(bool value) { m_noIcon = value; }
  void setNoMetadata(bool value) { m_noMetadata = value; }
  void setTitleTemplate(QString text) { m_titleTemplate = std::move(text); }
  void setAnswerCallback(AnswerCallback callback) { m_onAnswer = std::move(callback); }
  // Called with a highlighted line that names an existing file, and with the empty text for any
  // other highlighted line (its pane must close); unset, nothing is called.
  void setHighlightCallback(HighlightCallback callback);

  // "{count}" in the template reads as the number of lines shown; empty with no section header.
  QString title() const override;
  using FuzzySection::title;
  QString title(const DMenuEntry &entry) const override;
  QString subtitle(const DMenuEntry &entry) const override;
  ImageURL icon(const DMenuEntry &entry) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const DMenuEntry &entry) override;
  fuzzy::Match match(const DMenuEntry &entry, const fzf::Query &query, fzf::Matcher &matcher) const override;

  // A drive, UNC or (on this system) rooted path.
  static bool isAbsolutePath(std::string_view text);
  bool isExistingPath(const DMenuEntry &entry) const;

private:
  ipc_gen::DMenuOutputFormat m_format = ipc_gen::DMenuOutputFormat::Data;
  bool m_noSection = false;
  bool m_noQuickLook = false;
  bool m_noIcon = false;
  bool m_noMetadata = false;
  QString m_titleTemplate = tr("Entries ({count})");
  AnswerCallback m_onAnswer;
  // The filter text folded and lower-cased, for lines that hold it as it is typed.
  mutable std::string m_foldedFor;
  mutable std::string m_foldedQuery;

  // Below every fuzzy match's score, which is above 0 once the coverage is reached.
  static constexpr std::int32_t kSubstringScore = 0;

  static std::string foldedLower(fzf::Matcher &matcher, std::string_view text);
  void answer(const QString &text);
};
