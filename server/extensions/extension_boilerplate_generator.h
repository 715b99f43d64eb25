// Creates the folder of a new extension project for extension authors: package.json with one
// command per request entry, a source file per command made from a built-in template, the
// TypeScript configuration, an ignore file, the icon and a short read-me. Templates and fixed
// files are resources under ":boilerplate/".
//
// Always called from the GUI thread; the form that asks for a project shows the error texts.
// Files written before a failure stay.
#pragma once

#include "server/commands/abstract_cmd.h"

#include <QString>

#include <expected>
#include <filesystem>
#include <vector>

class ExtensionBoilerplateGenerator {
public:
  struct Template {
    QString resource; // also the template's id
    QString name;     // translated
    CommandMode mode;
  };

  struct CommandRequest {
    QString title;
    QString description;
    QString templateId; // a Template's resource path
  };

  struct Request {
    QString author;
    QString title;
    QString description;
    std::vector<CommandRequest> commands;
  };

  // `versionText` is the program's version as "v1.2.3"; the resources are read from
  // `resourceRoot` (a folder path ending in "/" or a resource prefix).
  explicit ExtensionBoilerplateGenerator(QString versionText = defaultVersionText(),
                                         QString resourceRoot = QStringLiteral(":boilerplate/"));

  // The five built-in templates, built once.
  static const std::vector<Template> &templates();

  // The project folder, `target` joined with the title's slug; `target` must exist and the
  // project folder must not.
  std::expected<std::filesystem::path, QString> generate(const std::filesystem::path &target,
                                                         const Request &request) const;

  // "^1.2.3" for "v1.2.3"; "latest" for anything that is not "v" and three dotted parts.
  static QString apiVersion(const QString &versionText);
  static QString defaultVersionText();

private:
  QString m_versionText;
  QString m_resourceRoot;
};

// The text as the inside of a JSON string: backslash and quote escaped, line feed, carriage
// return and tab as \n, \r and \t, other control characters as \u00XX.
QString jsonEscape(const QString &text);
