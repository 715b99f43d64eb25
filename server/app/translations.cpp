#include "server/app/translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcTranslations, "orvanta.translations")

bool loadTranslations(const std::optional<std::string> &language) {
  const bool systemLocale = !language || *language == "system";
  const QLocale locale = systemLocale ? QLocale::system() : QLocale(QString::fromStdString(*language));

  // Kept to the end of the process: the application holds only a pointer to it.
  static QTranslator *translator = new QTranslator;
  if (translator->load(locale, QStringLiteral("orvanta"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
    QCoreApplication::installTranslator(translator);
    return true;
  }
  if (!systemLocale)
    qCWarning(lcTranslations).noquote() << "No translation catalog for configured language"
                                        << QString::fromStdString(*language);
  // The texts stay English then, and English has its plural forms in its own catalogue: without
  // it a C or unlisted locale reads "1 Items".
  if (translator->load(QStringLiteral("orvanta_en"), QStringLiteral(":/i18n")))
    QCoreApplication::installTranslator(translator);
  return false;
}
