// The server's knowledge of fonts: the emoji, interface and monospace families it draws with, the
// symbol fonts carried as resources, and the catalogue of installed families for the font browser
// with the specimen text of the font demo.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The writing-system groups of the font browser; the values are stable and index a 64-bit mask.
enum class FontCategory : std::uint8_t {
  Latin,
  Cyrillic,
  Greek,
  Monospace,
  NerdFonts,
  Emoji,
  Cjk,
  Japanese,
  Korean,
  SimplifiedChinese,
  TraditionalChinese,
  Arabic,
  Hebrew,
  Thai,
  Lao,
  Devanagari,
  Bengali,
  Gurmukhi,
  Gujarati,
  Tamil,
  Telugu,
  Kannada,
  Malayalam,
  Sinhala,
  Armenian,
  Georgian,
  Thaana,
  Tibetan,
  Myanmar,
  Khmer,
  Syriac,
  Ogham,
  Runic,
  Nko,
  Symbols,
};

// The bit of a category in `FontFamily::categories`.
constexpr std::uint64_t fontCategoryBit(FontCategory category) {
  return std::uint64_t{1} << static_cast<unsigned>(category);
}

// One entry of the catalogue: every installed variant of one family.
struct FontFamily {
  QString name;   // shown in the browser: no foundry suffix, no trailing weight or style words
  QString family; // the installed family that previews draw with
  FontCategory category = FontCategory::Latin;
  std::uint64_t categories = 0; // always holds the bit of `category`
  QString sample;               // a few characters for previews; may be empty
  bool colorEmoji = false;
};

// What the service asks of the platform's font database. The system one is QFontDatabase; tests
// hand in a fixed set of families so that choices and the catalogue do not depend on the machine.
struct FontPlatform {
  std::function<bool(const QString &)> hasFamily;
  std::function<QString()> fixedPitchSystemFamily;
  // Registers a font file; the families it adds, or nothing when it cannot be loaded.
  std::function<std::optional<QStringList>(const QString &)> addApplicationFont;
  std::function<QStringList()> families;
  std::function<bool(const QString &)> isSmoothlyScalable;
  std::function<bool(const QString &)> isFixedPitch;
  std::function<QList<QFontDatabase::WritingSystem>(const QString &)> writingSystems;

  static FontPlatform system();
};

// Needs the GUI application object; created once by the start-up and owned by the service registry.
// Everything but the first call of `families` only reads members set by the constructor.
class FontService {
public:
  FontService();
  explicit FontService(FontPlatform platform);

  QFont emojiFont() const { return m_emojiFont; }
  QString uiFamily() const { return m_uiFamily; }
  QString monospaceFamily() const { return m_monospaceFamily; }
  // The registered resource fonts' families, then the interface family when there is one.
  QStringList symbolFallbackFamilies() const { return m_symbolFallbackFamilies; }

  // Built on the first call (on the GUI thread) and unchanged afterwards; families installed later
  // appear only after a restart.
  const std::vector<FontFamily> &families();

  static std::vector<FontCategory> categories();
  static QString categoryName(FontCategory category);

  // The specimen markdown of the font demo for one family.
  QString showcaseMarkdown(const QString &family, FontCategory category) const;

  static constexpr const char *kResourceFonts[] = {
      ":/fonts/NotoSansMath-Regular.ttf",
      ":/fonts/NotoSansSymbols2-Regular.ttf",
      ":/fonts/NotoSansSymbols-Regular.ttf",
  };

private:
  FontPlatform m_platform;
  QFont m_emojiFont;
  QString m_uiFamily;
  QString m_monospaceFamily;
  QStringList m_symbolFallbackFamilies;
  std::vector<FontFamily> m_families;
  bool m_built = false;
};

// The pure rules behind the service, on names and writing-system lists alone.
namespace fonts {

// "Foo [Vendor]" -> "Foo"; a bracket that starts the name is kept.
QString withoutFoundry(const QString &name);
// The family without foundry suffix and trailing weight or style words; one word is never shortened.
QString baseFamilyName(const QString &name);

bool isEmojiFamily(const QString &family);
// Only meaningful for an emoji family.
bool isColorEmojiFamily(const QString &family);
bool isNerdFont(const QString &family);

FontCategory primaryCategory(const QList<QFontDatabase::WritingSystem> &systems);

// The category, mask, sample and colour flag of a family; `name` and `family` are set to `family`.
FontFamily classify(const QString &family, const QList<QFontDatabase::WritingSystem> &systems, bool fixedPitch);

// The first candidate that is installed, or an empty text.
QString firstInstalled(const QStringList &candidates, const std::function<bool(const QString &)> &hasFamily);

QString specimenSentence(QFontDatabase::WritingSystem system);
QString emojiSpecimen();
// The demo text for a family with these writing systems.
QString showcaseMarkdown(const QList<QFontDatabase::WritingSystem> &systems, FontCategory category);

} // namespace fonts
