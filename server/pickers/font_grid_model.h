// The font browser: the installed families as one grid section, narrowed by a writing-system
// category and by fuzzy search over their names (scored in parallel from 1,000 families on), each
// cell drawing a preview of the family; and the font demo view a cell opens.
//
// GUI thread only; the scoring tasks only read the family list while the GUI thread waits.
#pragma once

#include "server/search/fuzzy_scorer.h"
#include "server/themes/font_service.h"
#include "server/views/actions.h"
#include "server/views/base_view.h"
#include "server/views/category_grid_view_host.h"
#include "server/views/section_grid_model.h"

#include <QCoreApplication>

#include <optional>
#include <span>
#include <string>
#include <vector>

class FontGridSource : public GridSource {
public:
  QString title() const override { return m_title; }
  int count() const override;
  QString cellTitle(int item) const override;
  QString cellTooltip(int item) const override { return cellTitle(item); }
  std::optional<ImageURL> cellIcon(int item) const override;
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;

  // Null for an index outside 0 to count() - 1.
  const FontFamily *familyAt(int item) const;

  void setTitle(QString title) { m_title = std::move(title); }
  void setFamilies(std::vector<const FontFamily *> families);
  void setResults(std::span<const Scored<const FontFamily *>> results);

private:
  QString m_title;
  std::vector<const FontFamily *> m_families;
  std::vector<Scored<const FontFamily *>> m_results;
  bool m_resultsMode = false;
};

class FontGridModel : public SectionGridModel {
  Q_OBJECT

public:
  explicit FontGridModel(QObject *parent = nullptr);

  // Once, after setContext().
  void initialize();
  void setFilter(const QString &text);
  // An index into categoryValues(); none or out of range clears the filter. Searches again when
  // text is present, so no family outside the category stays shown.
  void setCategoryFilter(std::optional<int> index);

  const std::vector<FontCategory> &categoryValues() const { return m_categoryValues; }
  const QStringList &categoryNames() const { return m_categoryNames; } // untranslated
  // The families in catalogue order, all of them when there is no service.
  std::span<const FontFamily> families() const;

private:
  void rebuildAllFonts();
  void showOnly(GridSource *source);
  void updateNavigationTitle();

  FontService *m_fonts = nullptr;
  bool m_searchMode = false;
  QString m_text;
  std::vector<FontCategory> m_categoryValues;
  QStringList m_categoryNames;
  std::optional<FontCategory> m_categoryFilter;
  FontGridSource m_allFonts;
  FontGridSource m_results;
  std::vector<std::string> m_utf8Names; // parallel to families(), for the matcher
  FuzzyScorer<FontFamily> m_scorer;
};

// Pushes the font demo of one family.
class PreviewFontAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(PreviewFontAction)
public:
  PreviewFontAction(QString family, FontCategory category);
  void execute(ApplicationContext *context) override;

private:
  QString m_family;
  FontCategory m_category;
};

// Makes the family the launcher's own font: only `font.normal.family` in the user's settings.
class SetAppFont : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(SetAppFont)
public:
  explicit SetAppFont(QString family);
  void execute(ApplicationContext *context) override;

private:
  QString m_family;
};

class FontDemoViewHost : public ViewHostBase {
  Q_OBJECT
  Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
  Q_PROPERTY(QString showcaseMarkdown READ showcaseMarkdown CONSTANT)

public:
  FontDemoViewHost(QString family, FontCategory category);

  QString fontFamily() const { return m_family; }
  QString showcaseMarkdown() const;
  bool searchInteractive() const override { return false; }
  QString initialNavigationTitle() const override { return m_family; }
  // "FontDemoView", with the view as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;

private:
  QString m_family;
  FontCategory m_category;
};

// "BrowseFontsView" with the category choice "CategoryFilterAccessory": "All" and the model's
// categories.
class FontBrowserViewHost : public CategoryGridViewHost {
  Q_OBJECT

public:
  FontBrowserViewHost();

  // Restores the category kept under "fontCategory" in the command's storage.
  void initialize() override;
  void textChanged(const QString &text) override;
  void viewShown();
  void pushed() override { viewShown(); }

  FontGridModel *model() const { return m_model; }

protected:
  SectionGridModel *gridModel() const override { return m_model; }
  // Stores the choice.
  void categoryChosen(int index) override;

private:
  // "All" and the model's untranslated category names.
  QStringList storedNames() const;

  FontGridModel *m_model;
};
