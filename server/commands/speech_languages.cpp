#include "server/commands/speech_languages.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstring>

QString speechLanguageName(const SpeechLanguage &language) {
  const QString name = QCoreApplication::translate("SpeechLanguageCatalogue", language.englishName);
  // Compared untranslated: whether the language has a name of its own does not depend on the
  // user's language.
  if (std::strcmp(language.nativeName, language.englishName) == 0)
    return name;
  return QStringLiteral("%1 (%2)").arg(name, QString::fromUtf8(language.nativeName));
}

const SpeechLanguage *speechLanguageForLocale(const QString &localeName) {
  QString code = localeName.section(QLatin1Char('_'), 0, 0);
  if (code == QLatin1String("nb"))
    code = QStringLiteral("no");
  else if (code == QLatin1String("jv"))
    code = QStringLiteral("jw");
  for (const SpeechLanguage &language : speechLanguages())
    if (code == QLatin1String(language.code))
      return &language;
  return nullptr;
}

const SpeechLanguage *systemSpeechLanguage() { return speechLanguageForLocale(QLocale::system().name()); }
