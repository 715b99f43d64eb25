#include "server/themes/font_service.h"

#include <QByteArray>
#include <QHash>
#include <QLoggingCategory>
#include <QResource>

#include <array>
#include <initializer_list>
#include <utility>

Q_LOGGING_CATEGORY(lcFonts, "orvanta.fonts")

using WritingSystem = QFontDatabase::WritingSystem;

namespace {

constexpr int kCategoryCount = 35;

struct CategoryRow {
  const char *name;
  std::array<char32_t, 2> sample; // zero-terminated when shorter
};

const std::array<CategoryRow, kCategoryCount> &categoryTable() {
  static const std::array<CategoryRow, kCategoryCount> table{{
      {"Latin", {0x0041, 0x0061}},
      {"Cyrillic", {0x0410, 0x0431}},
      {"Greek", {0x0391, 0x03B1}},
      {"Monospace", {0x0041, 0x0061}},
      {"Nerd Fonts", {0x0041, 0x0061}},
      {"Emoji", {0x1F600, 0}},
      {"CJK", {0x6C38, 0}},
      {"Japanese", {0x3042, 0}},
      {"Korean", {0xD55C, 0}},
      {"Simplified Chinese", {0x6C49, 0}},
      {"Traditional Chinese", {0x6F22, 0}},
      {"Arabic", {0x0623, 0x0628}},
      {"Hebrew", {0x05D0, 0x05D1}},
      {"Thai", {0x0E01, 0}},
      {"Lao", {0x0E81, 0}},
      {"Devanagari", {0x0905, 0}},
      {"Bengali", {0x0985, 0}},
      {"Gurmukhi", {0x0A05, 0}},
      {"Gujarati", {0x0A85, 0}},
      {"Tamil", {0x0B85, 0}},
      {"Telugu", {0x0C05, 0}},
      {"Kannada", {0x0C85, 0}},
      {"Malayalam", {0x0D05, 0}},
      {"Sinhala", {0x0D85, 0}},
      {"Armenian", {0x0531, 0x0561}},
      {"Georgian", {0x10D0, 0}},
      {"Thaana", {0x078C, 0}},
      {"Tibetan", {0x0F40, 0}},
      {"Myanmar", {0x1000, 0}},
      {"Khmer", {0x1780, 0}},
      {"Syriac", {0, 0}},
      {"Ogham", {0, 0}},
      {"Runic", {0, 0}},
      {"N'Ko", {0, 0}},
      {"Symbols", {0, 0}},
  }};
  return table;
}

QString categorySample(FontCategory category) {
  const auto index = static_cast<std::size_t>(category);
  if (index >= categoryTable().size())
    return {};
  const auto &sample = categoryTable()[index].sample;
  const auto length = sample[0] == 0 ? 0 : sample[1] == 0 ? 1 : 2;
  return QString::fromUcs4(sample.data(), length);
}

// The writing systems that stand for exactly one category of their own. Latin, Greek, Cyrillic,
// the CJK systems, Oriya, Vietnamese and Symbol are deliberately not here.
const std::vector<std::pair<WritingSystem, FontCategory>> &writingSystemTable() {
  static const std::vector<std::pair<WritingSystem, FontCategory>> table{
      {QFontDatabase::Arabic, FontCategory::Arabic},       {QFontDatabase::Hebrew, FontCategory::Hebrew},
      {QFontDatabase::Thai, FontCategory::Thai},           {QFontDatabase::Lao, FontCategory::Lao},
      {QFontDatabase::Devanagari, FontCategory::Devanagari}, {QFontDatabase::Bengali, FontCategory::Bengali},
      {QFontDatabase::Gurmukhi, FontCategory::Gurmukhi},   {QFontDatabase::Gujarati, FontCategory::Gujarati},
      {QFontDatabase::Tamil, FontCategory::Tamil},         {QFontDatabase::Telugu, FontCategory::Telugu},
      {QFontDatabase::Kannada, FontCategory::Kannada},     {QFontDatabase::Malayalam, FontCategory::Malayalam},
      {QFontDatabase::Sinhala, FontCategory::Sinhala},     {QFontDatabase::Thaana, FontCategory::Thaana},
      {QFontDatabase::Tibetan, FontCategory::Tibetan},     {QFontDatabase::Myanmar, FontCategory::Myanmar},
      {QFontDatabase::Khmer, FontCategory::Khmer},         {QFontDatabase::Armenian, FontCategory::Armenian},
      {QFontDatabase::Georgian, FontCategory::Georgian},   {QFontDatabase::Syriac, FontCategory::Syriac},
      {QFontDatabase::Ogham, FontCategory::Ogham},         {QFontDatabase::Runic, FontCategory::Runic},
      {QFontDatabase::Nko, FontCategory::Nko},
  };
  return table;
}

const std::vector<std::pair<WritingSystem, QString>> &specimenTable() {
  static const std::vector<std::pair<WritingSystem, QString>> table{
      {QFontDatabase::Latin, QStringLiteral("The quick brown fox jumps over the lazy dog")},
      {QFontDatabase::Cyrillic, QStringLiteral("Съешь же ещё этих мягких французских булок да выпей чаю")},
      {QFontDatabase::Greek, QStringLiteral("Ταχίστη αλώπηξ βαφής ψημένη γη, δρασκελίζει υπέρ νωθρού κυνός")},
      {QFontDatabase::Japanese, QStringLiteral("いろはにほへと ちりぬるを わかよたれそ つねならむ うゐのおくやま "
                                               "けふこえて あさきゆめみし ゑひもせす")},
      {QFontDatabase::Korean, QStringLiteral("키스의 고유조건은 입술끼리 만나야 하고 특별한 기술은 필요치 않다")},
      {QFontDatabase::SimplifiedChinese, QStringLiteral("视野无限广，窗外有蓝天")},
      {QFontDatabase::TraditionalChinese, QStringLiteral("視野無限廣，窗外有藍天")},
      {QFontDatabase::Arabic,
       QStringLiteral("صِف خَلقَ خَودِ كَمِثلِ الشَمسِ إِذ بَزَغَت — يَحظى الضَجيعُ بِها نَجلاءَ مِعطارِ")},
      {QFontDatabase::Hebrew, QStringLiteral("דג סקרן שט בים מאוכזב ולפתע מצא חברה")},
      {QFontDatabase::Thai, QStringLiteral("เป็นมนุษย์สุดประเสริฐเลิศคุณค่า กว่าบรรดาฝูงสัตว์เดรัจฉาน "
                                           "จงฝ่าฟันพัฒนาวิชาการ")},
      {QFontDatabase::Devanagari,
       QStringLiteral("ऋषियों को सताने वाले दुष्ट राक्षसों के राजा रावण का सर्वनाश करने वाले भगवान श्रीराम")},
  };
  return table;
}

// The writing systems the demo shows, after the family's primary one.
constexpr std::array<WritingSystem, 28> kShowcaseOrder{
    QFontDatabase::Japanese,  QFontDatabase::Korean,    QFontDatabase::SimplifiedChinese,
    QFontDatabase::TraditionalChinese, QFontDatabase::Latin, QFontDatabase::Cyrillic,
    QFontDatabase::Greek,     QFontDatabase::Arabic,    QFontDatabase::Hebrew,
    QFontDatabase::Thai,      QFontDatabase::Lao,       QFontDatabase::Devanagari,
    QFontDatabase::Bengali,   QFontDatabase::Gurmukhi,  QFontDatabase::Gujarati,
    QFontDatabase::Tamil,     QFontDatabase::Telugu,    QFontDatabase::Kannada,
    QFontDatabase::Malayalam, QFontDatabase::Sinhala,   QFontDatabase::Thaana,
    QFontDatabase::Tibetan,   QFontDatabase::Myanmar,   QFontDatabase::Khmer,
    QFontDatabase::Syriac,    QFontDatabase::Ogham,     QFontDatabase::Runic,
    QFontDatabase::Nko,
};

bool isStyleWord(const QString &lowerWord) {
  static const QStringList words{
      "thin",      "hairline", "extralight", "ultralight", "light",     "regular", "normal",
      "book",      "medium",   "semibold",   "demibold",   "demi",      "semi",    "bold",
      "extrabold", "ultrabold", "black",     "heavy",      "fat",       "poster",  "extra",
      "ultra",     "italic",   "oblique",    "inclined",
  };
  return words.contains(lowerWord);
}

bool isSymbolFontName(const QString &lowerFamily) {
  return lowerFamily == QLatin1String("d050000l") || lowerFamily == QLatin1String("standard symbols ps");
}

std::optional<WritingSystem> pairedWritingSystem(FontCategory category) {
  switch (category) {
  case FontCategory::Latin:
  case FontCategory::Monospace:
  case FontCategory::NerdFonts:
    return QFontDatabase::Latin;
  case FontCategory::Cjk:
  case FontCategory::Japanese:
    return QFontDatabase::Japanese;
  case FontCategory::Korean:
    return QFontDatabase::Korean;
  case FontCategory::SimplifiedChinese:
    return QFontDatabase::SimplifiedChinese;
  case FontCategory::TraditionalChinese:
    return QFontDatabase::TraditionalChinese;
  default:
    for (const auto &[system, paired] : writingSystemTable())
      if (paired == category)
        return system;
    return std::nullopt;
  }
}

QString specimenBlock(const QString &text) {
  return QStringLiteral("# %1\n\n%1\n\n**%1**\n\n*%1*\n\n").arg(text);
}

} // namespace

namespace fonts {

QString withoutFoundry(const QString &name) {
  const auto open = name.lastIndexOf(QLatin1String(" ["));
  if (open > 0 && name.endsWith(QLatin1Char(']')))
    return name.left(open);
  return name;
}

QString baseFamilyName(const QString &name) {
  QStringList words = withoutFoundry(name).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  while (words.size() > 1 && isStyleWord(words.last().toLower()))
    words.removeLast();
  return words.join(QLatin1Char(' '));
}

bool isEmojiFamily(const QString &family) {
  const QString lower = family.toLower();
  for (const char *word : {"emoji", "openmoji", "joypixels", "blobmoji"})
    if (lower.contains(QLatin1String(word)))
      return true;
  return false;
}

bool isColorEmojiFamily(const QString &family) {
  const QString lower = family.toLower();
  if (lower.contains(QLatin1String("color")))
    return true;
  if (lower.contains(QLatin1String("mono")) || lower.contains(QLatin1String("black")))
    return false;
  // Noto's emoji face without "Color" in its name is the outline one.
  if (lower.contains(QLatin1String("noto")) && lower.contains(QLatin1String("emoji")))
    return false;
  return true;
}

bool isNerdFont(const QString &family) {
  if (family.contains(QLatin1String("Nerd Font"), Qt::CaseInsensitive))
    return true;
  for (const QString &word : family.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    for (const char *mark : {"NF", "NFM", "NFP"})
      if (word.compare(QLatin1String(mark), Qt::CaseInsensitive) == 0)
        return true;
  return false;
}

FontCategory primaryCategory(const QList<WritingSystem> &systems) {
  if (systems.isEmpty())
    return FontCategory::Symbols;
  if (systems.contains(QFontDatabase::Japanese))
    return systems.contains(QFontDatabase::Korean) ? FontCategory::Cjk : FontCategory::Japanese;
  if (systems.contains(QFontDatabase::Korean))
    return FontCategory::Korean;
  if (systems.contains(QFontDatabase::SimplifiedChinese))
    return FontCategory::SimplifiedChinese;
  if (systems.contains(QFontDatabase::TraditionalChinese))
    return FontCategory::TraditionalChinese;

  std::vector<FontCategory> matched;
  for (const auto &[system, category] : writingSystemTable())
    if (systems.contains(system))
      matched.push_back(category);
  if (matched.size() == 1)
    return matched.front();
  // A pan-script family with a Latin, Cyrillic or Greek base files under Latin.
  if (systems.contains(QFontDatabase::Latin) || systems.contains(QFontDatabase::Cyrillic) ||
      systems.contains(QFontDatabase::Greek))
    return FontCategory::Latin;
  return matched.empty() ? FontCategory::Symbols : matched.front();
}

FontFamily classify(const QString &family, const QList<WritingSystem> &systems, bool fixedPitch) {
  FontFamily result;
  result.name = family;
  result.family = family;
  if (isEmojiFamily(family)) {
    result.category = FontCategory::Emoji;
    result.categories = fontCategoryBit(FontCategory::Emoji);
    result.sample = categorySample(FontCategory::Emoji);
    result.colorEmoji = isColorEmojiFamily(family);
    return result;
  }

  FontCategory primary = primaryCategory(systems);
  if (primary == FontCategory::Latin && isSymbolFontName(family.toLower()))
    primary = FontCategory::Symbols;
  const bool nerd = isNerdFont(family);

  FontCategory category = primary;
  if (nerd)
    category = FontCategory::NerdFonts;
  else if (fixedPitch && primary == FontCategory::Latin)
    category = FontCategory::Monospace;

  std::uint64_t mask = fontCategoryBit(primary) | fontCategoryBit(category);
  if (nerd)
    mask |= fontCategoryBit(FontCategory::NerdFonts);
  if (fixedPitch)
    mask |= fontCategoryBit(FontCategory::Monospace);
  if (systems.contains(QFontDatabase::Cyrillic))
    mask |= fontCategoryBit(FontCategory::Cyrillic);
  if (systems.contains(QFontDatabase::Greek))
    mask |= fontCategoryBit(FontCategory::Greek);

  QString sample;
  if (category == FontCategory::Latin || category == FontCategory::Monospace || category == FontCategory::NerdFonts) {
    if (systems.contains(QFontDatabase::Latin))
      sample = categorySample(FontCategory::Latin);
    else if (systems.contains(QFontDatabase::Cyrillic))
      sample = categorySample(FontCategory::Cyrillic);
    else if (systems.contains(QFontDatabase::Greek))
      sample = categorySample(FontCategory::Greek);
  } else {
    sample = categorySample(category);
  }

  result.category = category;
  result.categories = mask;
  result.sample = sample;
  return result;
}

QString firstInstalled(const QStringList &candidates, const std::function<bool(const QString &)> &hasFamily) {
  for (const QString &candidate : candidates)
    if (hasFamily(candidate))
      return candidate;
  return {};
}

QString specimenSentence(WritingSystem system) {
  for (const auto &[known, sentence] : specimenTable())
    if (known == system)
      return sentence;
  return QFontDatabase::writingSystemSample(system);
}

QString emojiSpecimen() {
  // The heart, the sun and the aeroplane carry the emoji presentation selector; the flags are
  // regional-indicator pairs.
  return QStringLiteral("\U0001F600 \U0001F602 \U0001F60D \U0001F60E \U0001F973 \U0001F62D \U0001F44D "
                        "\U0001F64F \U0001F389 \u2764\uFE0F \U0001F525 \u2B50 \U0001F308 \u2600\uFE0F "
                        "\U0001F436 \U0001F431 \U0001F98A \U0001F427 \U0001F355 \U0001F369 \u2615 "
                        "\U0001F680 \u2708\uFE0F \u26BD \U0001F3B8 \U0001F4F7 \U0001F1EB\U0001F1F7 "
                        "\U0001F1EF\U0001F1F5");
}

QString showcaseMarkdown(const QList<WritingSystem> &systems, FontCategory category) {
  if (category == FontCategory::Emoji)
    return specimenBlock(emojiSpecimen());

  QList<WritingSystem> shown;
  const auto primary = pairedWritingSystem(category);
  if (primary && systems.contains(*primary))
    shown.append(*primary);
  for (WritingSystem system : kShowcaseOrder)
    if (system != primary && systems.contains(system))
      shown.append(system);

  QString text;
  bool chineseShown = false;
  for (WritingSystem system : shown) {
    // Both Chinese scripts look alike at a glance; one is enough.
    if (system == QFontDatabase::SimplifiedChinese || system == QFontDatabase::TraditionalChinese) {
      if (chineseShown)
        continue;
      chineseShown = true;
    }
    if (!text.isEmpty())
      text += QStringLiteral("---\n\n");
    text += specimenBlock(specimenSentence(system));
  }
  if (text.isEmpty())
    text = specimenBlock(specimenSentence(QFontDatabase::Latin));
  return text;
}

} // namespace fonts

FontPlatform FontPlatform::system() {
  return FontPlatform{
      .hasFamily = [](const QString &family) { return QFontDatabase::hasFamily(family); },
      .fixedPitchSystemFamily = [] { return QFontDatabase::systemFont(QFontDatabase::FixedFont).family(); },
      .addApplicationFont = [](const QString &path) -> std::optional<QStringList> {
        // A font stored uncompressed in the resources is read in place: opening it by its path
        // would copy the whole file onto the heap, and touch every page of it, for a few tables.
        const QResource resource(path);
        const int id = resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression
                           ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                                 reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())))
                           : QFontDatabase::addApplicationFont(path);
        if (id == -1)
          return std::nullopt;
        return QFontDatabase::applicationFontFamilies(id);
      },
      .families = [] { return QFontDatabase::families(); },
      .isSmoothlyScalable = [](const QString &family) { return QFontDatabase::isSmoothlyScalable(family); },
      .isFixedPitch = [](const QString &family) { return QFontDatabase::isFixedPitch(family); },
      .writingSystems = [](const QString &family) { return QFontDatabase::writingSystems(family); },
  };
}

FontService::FontService() : FontService(FontPlatform::system()) {}

FontService::FontService(FontPlatform platform)
    : m_platform(std::move(platform)), m_emojiFont(QStringLiteral("Segoe UI Emoji")) {
  m_uiFamily = fonts::firstInstalled({QStringLiteral("Segoe UI Variable"), QStringLiteral("Segoe UI")},
                                     m_platform.hasFamily);
  m_monospaceFamily =
      fonts::firstInstalled({QStringLiteral("Cascadia Mono"), QStringLiteral("Consolas")}, m_platform.hasFamily);
  if (m_monospaceFamily.isEmpty())
    m_monospaceFamily = m_platform.fixedPitchSystemFamily();

  for (const char *path : kResourceFonts) {
    const QString resource = QString::fromLatin1(path);
    if (const auto added = m_platform.addApplicationFont(resource))
      m_symbolFallbackFamilies.append(*added);
    else
      qCWarning(lcFonts).noquote() << "Failed to load bundled symbol font" << resource;
  }
  if (!m_uiFamily.isEmpty())
    m_symbolFallbackFamilies.append(m_uiFamily);
}

const std::vector<FontFamily> &FontService::families() {
  if (m_built)
    return m_families;

  // Variants of one family (weights, styles, foundries) are grouped under their base name.
  QStringList order;
  QHash<QString, QStringList> groups;
  for (const QString &installed : m_platform.families()) {
    if (!fonts::isEmojiFamily(installed) && !m_platform.isSmoothlyScalable(installed))
      continue;
    const QString name = fonts::withoutFoundry(installed);
    const QString base = fonts::baseFamilyName(name);
    auto group = groups.find(base);
    if (group == groups.end()) {
      order.append(base);
      group = groups.insert(base, {});
    }
    group->append(name);
  }

  for (const QString &base : order) {
    const QStringList &members = groups[base];
    QString representative;
    if (members.contains(base)) {
      representative = base;
    } else {
      representative = members.first();
      for (const QString &member : members)
        if (member.size() < representative.size())
          representative = member;
    }
    FontFamily entry = fonts::classify(representative, m_platform.writingSystems(representative),
                                       m_platform.isFixedPitch(representative));
    if (entry.category == FontCategory::Symbols)
      continue;
    entry.name = base;
    entry.family = representative;
    m_families.push_back(std::move(entry));
  }
  m_built = true;
  return m_families;
}

std::vector<FontCategory> FontService::categories() {
  std::vector<FontCategory> result;
  result.reserve(kCategoryCount);
  for (int i = 0; i < kCategoryCount; ++i)
    result.push_back(static_cast<FontCategory>(i));
  return result;
}

QString FontService::categoryName(FontCategory category) {
  const auto index = static_cast<std::size_t>(category);
  if (index >= categoryTable().size())
    return {};
  return QString::fromUtf8(categoryTable()[index].name);
}

QString FontService::showcaseMarkdown(const QString &family, FontCategory category) const {
  if (category == FontCategory::Emoji)
    return fonts::showcaseMarkdown({}, category);
  return fonts::showcaseMarkdown(m_platform.writingSystems(family), category);
}
