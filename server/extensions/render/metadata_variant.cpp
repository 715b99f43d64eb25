// The metadata rows as the QML detail views read them.
#include "server/extensions/render/render_models.h"
#include "server/themes/theme_service.h"

#include <QVariantMap>

namespace render {

namespace {

QString text(const std::string &utf8) { return QString::fromStdString(utf8); }

// "#rrggbb" under the current theme; an unresolvable colour gives "#000000".
QString colorName(const ColorLike &color, const ThemeFile *theme) {
  return (theme ? theme->colorValue(color) : QColor()).name(QColor::HexRgb);
}

QString imageText(const ImageURL &url) { return url.toUrl().toString(); }

} // namespace

// The installed theme's colours.
QVariantList metadataToVariant(const std::vector<MetadataEntry> &entries) {
  const std::shared_ptr<const ThemeFile> theme = ThemeService::currentTheme();
  QVariantList rows;
  rows.reserve(qsizetype(entries.size()));
  for (const MetadataEntry &entry : entries) {
    QVariantMap row;
    if (const auto *label = std::get_if<MetadataLabel>(&entry)) {
      row.insert(QStringLiteral("type"), QStringLiteral("label"));
      row.insert(QStringLiteral("label"), text(label->title));
      row.insert(QStringLiteral("value"), text(label->text));
      if (label->icon)
        row.insert(QStringLiteral("icon"), imageText(*label->icon));
      if (label->color)
        row.insert(QStringLiteral("valueColor"), colorName(*label->color, theme.get()));
    } else if (const auto *link = std::get_if<MetadataLink>(&entry)) {
      row.insert(QStringLiteral("type"), QStringLiteral("link"));
      row.insert(QStringLiteral("label"), text(link->title));
      row.insert(QStringLiteral("value"), text(link->text));
      row.insert(QStringLiteral("url"), text(link->target));
    } else if (std::holds_alternative<MetadataSeparator>(entry)) {
      row.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
      const auto &tagList = std::get<MetadataTagList>(entry);
      row.insert(QStringLiteral("type"), QStringLiteral("tags"));
      row.insert(QStringLiteral("label"), text(tagList.title));
      QVariantList tags;
      tags.reserve(qsizetype(tagList.tags.size()));
      for (const MetadataTag &tag : tagList.tags) {
        QVariantMap chip;
        chip.insert(QStringLiteral("text"), text(tag.text));
        if (tag.color)
          chip.insert(QStringLiteral("color"), colorName(*tag.color, theme.get()));
        if (tag.icon)
          chip.insert(QStringLiteral("icon"), imageText(ImageURL::fromImageLike(*tag.icon)));
        tags.append(chip);
      }
      row.insert(QStringLiteral("tags"), tags);
    }
    rows.append(row);
  }
  return rows;
}

} // namespace render
