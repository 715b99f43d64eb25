#include "server/extensions/extension_boilerplate_generator.h"

#include "server/core/text_utils.h"

#include "build_info.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <initializer_list>
#include <system_error>

namespace {

// Each entry carries its own indentation; the list puts them one per line.
constexpr QLatin1StringView kCommandEntry("    {\n"
                                          "      \"name\": \"%NAME%\",\n"
                                          "      \"title\": \"%TITLE%\",\n"
                                          "      \"description\": \"%DESCRIPTION%\",\n"
                                          "      \"mode\": \"%MODE%\"\n"
                                          "    }");
constexpr QLatin1StringView kGitignore("node_modules\norvanta-env.d.ts\n");

std::filesystem::path toPath(const QString &text) { return std::filesystem::path(text.toStdU16String()); }

// Resources copy read-only; the author edits these files.
void makeOwnerWritable(const QString &path) {
  QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOwner | QFile::WriteOwner);
}

void copyFixedFile(const QString &resource, const std::filesystem::path &destination) {
  const QString target = core::pathText(destination);
  if (QFile::copy(resource, target))
    makeOwnerWritable(target);
}

struct Placeholder {
  QLatin1StringView key;
  QString value;
};

// Every placeholder replaced in one pass, so a value that itself holds a placeholder's name (a
// title of "%COMMAND_LIST%") stays as typed.
QString fill(const QString &whole, std::initializer_list<Placeholder> placeholders) {
  const QStringView text(whole);
  QString out;
  out.reserve(text.size());
  qsizetype at = 0;
  while (at < text.size()) {
    const auto match = std::ranges::find_if(placeholders, [&](const Placeholder &p) { return text.sliced(at).startsWith(p.key); });
    if (match != placeholders.end()) {
      out += match->value;
      at += match->key.size();
    } else {
      out += text[at++];
    }
  }
  return out;
}

bool writeWhole(const std::filesystem::path &path, const QByteArray &bytes) {
  QFile file(core::pathText(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return false;
  return file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

QString jsonEscape(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
    case u'\\': out += QLatin1StringView("\\\\"); break;
    case u'"': out += QLatin1StringView("\\\""); break;
    case u'\n': out += QLatin1StringView("\\n"); break;
    case u'\r': out += QLatin1StringView("\\r"); break;
    case u'\t': out += QLatin1StringView("\\t"); break;
    default:
      // A raw control character would make the manifest invalid JSON.
      if (c.unicode() < 0x20)
        out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
      else
        out += c;
    }
  }
  return out;
}

ExtensionBoilerplateGenerator::ExtensionBoilerplateGenerator(QString versionText, QString resourceRoot)
    : m_versionText(std::move(versionText)), m_resourceRoot(std::move(resourceRoot)) {}

QString ExtensionBoilerplateGenerator::defaultVersionText() {
  return QStringLiteral("v") + QString::fromLatin1(build_info::version);
}

const std::vector<ExtensionBoilerplateGenerator::Template> &ExtensionBoilerplateGenerator::templates() {
  static const std::vector<Template> list = [] {
    const auto tr = [](const char *text) { return QCoreApplication::translate("ExtensionBoilerplateGenerator", text); };
    return std::vector<Template>{
        {QStringLiteral(":boilerplate/tmpl-list"), tr(QT_TRANSLATE_NOOP("ExtensionBoilerplateGenerator", "Simple List")),
         CommandMode::View},
        {QStringLiteral(":boilerplate/tmpl-list-detail"),
         tr(QT_TRANSLATE_NOOP("ExtensionBoilerplateGenerator", "List with Detail")), CommandMode::View},
        {QStringLiteral(":boilerplate/tmpl-controlled-list"),
         tr(QT_TRANSLATE_NOOP("ExtensionBoilerplateGenerator", "Controlled List")), CommandMode::View},
        {QStringLiteral(":boilerplate/tmpl-simple-detail"),
         tr(QT_TRANSLATE_NOOP("ExtensionBoilerplateGenerator", "Simple Detail")), CommandMode::View},
        {QStringLiteral(":boilerplate/tmpl-no-view"), tr(QT_TRANSLATE_NOOP("ExtensionBoilerplateGenerator", "No View")),
         CommandMode::NoView},
    };
  }();
  return list;
}

QString ExtensionBoilerplateGenerator::apiVersion(const QString &versionText) {
  if (versionText.startsWith(u'v') && versionText.sliced(1).split(u'.').size() == 3)
    return u'^' + versionText.sliced(1);
  return QStringLiteral("latest");
}

std::expected<std::filesystem::path, QString>
ExtensionBoilerplateGenerator::generate(const std::filesystem::path &target, const Request &request) const {
  const QString name = core::slugify(request.title, QStringLiteral("-"));

  std::error_code error;
  if (!std::filesystem::is_directory(target, error))
    return std::unexpected(
        QStringLiteral("%1 is not a directory. The boilerplate generator will not create the containing directory for you")
            .arg(core::pathText(target)));

  const std::filesystem::path project = target / toPath(name);
  if (std::filesystem::symlink_status(project, error).type() != std::filesystem::file_type::not_found && !error)
    return std::unexpected(QStringLiteral("%1 already exists. Won't override.").arg(core::pathText(project)));

  const std::filesystem::path sources = project / "src";
  const std::filesystem::path assets = project / "assets";
  for (const auto &folder : {sources, assets}) {
    std::filesystem::create_directories(folder, error);
    if (error)
      return std::unexpected(QStringLiteral("Failed to create directory %1: %2")
                                 .arg(core::pathText(folder), QString::fromStdString(error.message())));
  }

  QFile manifestTemplate(m_resourceRoot + QStringLiteral("package.json"));
  if (!manifestTemplate.open(QIODevice::ReadOnly))
    return std::unexpected(QStringLiteral("Cannot open package.json boilerplate"));
  QString manifest = QString::fromUtf8(manifestTemplate.readAll());

  QStringList entries;
  for (const CommandRequest &command : request.commands) {
    const QString commandName = core::slugify(command.title, QStringLiteral("-"));
    const auto &list = templates();
    const auto found = std::ranges::find(list, command.templateId, &Template::resource);
    if (found == list.end())
      return std::unexpected(QStringLiteral("Unknown template with id %1").arg(command.templateId));
    const bool view = found->mode == CommandMode::View;

    const QString entry = fill(QString(kCommandEntry), {{QLatin1StringView("%NAME%"), commandName},
                                               {QLatin1StringView("%TITLE%"), jsonEscape(command.title.simplified())},
                                               {QLatin1StringView("%DESCRIPTION%"),
                                                jsonEscape(command.description.simplified())},
                                               {QLatin1StringView("%MODE%"),
                                                view ? QStringLiteral("view") : QStringLiteral("no-view")}});

    // The template ids name resources under ":boilerplate/"; they are read from the root in use.
    const QString resource = m_resourceRoot + found->resource.sliced(QStringLiteral(":boilerplate/").size());
    const QString source =
        core::pathText(sources / toPath(QStringLiteral("%1.%2").arg(commandName, view ? QStringLiteral("tsx") : QStringLiteral("ts"))));
    if (QFile::copy(resource, source))
      makeOwnerWritable(source);
    entries.append(entry);
  }

  manifest = fill(manifest,
                  {{QLatin1StringView("%NAME%"), name},
                   {QLatin1StringView("%TITLE%"), jsonEscape(request.title.simplified())},
                   {QLatin1StringView("%DESCRIPTION%"), jsonEscape(request.description.simplified())},
                   {QLatin1StringView("%AUTHOR%"), jsonEscape(request.author.simplified())},
                   {QLatin1StringView("%ORVANTA_VERSION%"), apiVersion(m_versionText)},
                   {QLatin1StringView("%COMMAND_LIST%"),
                    QStringLiteral("[\n") + entries.join(QStringLiteral(",\n")) + QStringLiteral("\n  ]")}});

  if (!writeWhole(project / "package.json", manifest.toUtf8()))
    return std::unexpected(QStringLiteral("Failed to write manifest"));
  if (!writeWhole(project / ".gitignore", QByteArray(kGitignore.data(), kGitignore.size())))
    return std::unexpected(QStringLiteral("Failed to write gitignore"));

  copyFixedFile(m_resourceRoot + QStringLiteral("tsconfig.json"), project / "tsconfig.json");
  copyFixedFile(m_resourceRoot + QStringLiteral("extension_icon"), assets / "extension_icon.png");
  copyFixedFile(m_resourceRoot + QStringLiteral("README.md"), project / "README.md");
  return project;
}
