// A markdown model under Qt's model tester, and its rows as (type, data) pairs.
#pragma once

#include "server/markdown/markdown_model.h"
#include "server/themes/theme_service.h"
#include "tests/support/wait_until.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QDebug>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <utility>
#include <vector>

// Readable failures: maps and values as QDebug writes them.
inline void PrintTo(const QVariant &value, std::ostream *out) {
  QString text;
  QDebug(&text) << value;
  *out << text.toStdString();
}
inline void PrintTo(const QVariantMap &value, std::ostream *out) { PrintTo(QVariant(value), out); }

namespace markdowntest {

using Row = std::pair<Markdown::BlockType, QVariantMap>;

struct TestedModel {
  MarkdownModel model;
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};

  // Sets the text and waits for a worker parse to land, if the text took that path.
  void set(const QString &text) {
    model.setMarkdown(text);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model.isLoading(); }));
  }

  std::vector<Row> rows() const {
    std::vector<Row> result;
    for (int row = 0; row < model.rowCount(); ++row) {
      const QModelIndex index = model.index(row);
      result.emplace_back(Markdown::BlockType(model.data(index, MarkdownModel::BlockTypeRole).toInt()),
                          model.data(index, MarkdownModel::BlockDataRole).toMap());
    }
    return result;
  }
};

inline QVariantMap map(std::initializer_list<std::pair<QString, QVariant>> entries) {
  QVariantMap result;
  for (const auto &[key, value] : entries)
    result.insert(key, value);
  return result;
}

// The HTML of a rendered formula in the theme's foreground colour, URL derived from its cache key.
inline QString mathImage(const QString &latex, const QString &source, bool display) {
  const QColor color(ThemeService::instance()->theme()->color(ThemeColorRole::CoreForeground).name());
  const QString key = color.name(QColor::HexArgb) + (display ? u'D' : u'I') + latex;
  const QString url = QStringLiteral("orvanta-math:/") +
                      QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
  const QString image =
      QStringLiteral("<img src=\"%1\" alt=\"%2\" align=\"middle\"/>").arg(url, source.toHtmlEscaped());
  return display ? QStringLiteral("<p align=\"center\">%1</p>").arg(image) : image;
}

} // namespace markdowntest
