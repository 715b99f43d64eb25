#include "tests/support/temp_profile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

namespace testsupport {

namespace {
const char *const kVariables[] = {"LOCALAPPDATA", "HOME", "TMPDIR"};
// Unset for the profile: the endpoint then lives in the profile's temporary folder, never in a
// runtime folder that a developer's own server shares.
const char *const kUnsetVariables[] = {"XDG_RUNTIME_DIR"};
// Nothing listens on the discard port, so a fetch fails at once.
constexpr char kDiscardApiUrl[] = "http://127.0.0.1:9/v1";
} // namespace

TempProfile::TempProfile() {
  Q_ASSERT(m_root.isValid());
  const QString folders[] = {localAppData(), home(), tmp()};
  const auto save = [this](const QByteArray &name) {
    m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
  };
  for (int i = 0; i < 3; ++i) {
    QDir().mkpath(folders[i]);
    save(kVariables[i]);
    qputenv(kVariables[i], folders[i].toUtf8());
  }
  for (const char *name : kUnsetVariables) {
    save(name);
    qunsetenv(name);
  }
  // Services made in this process (start-up's usage report among them) never reach the product's
  // web API either; see environment().
  if (!qEnvironmentVariableIsSet("ORVANTA_API_URL")) {
    save("ORVANTA_API_URL");
    qputenv("ORVANTA_API_URL", kDiscardApiUrl);
  }
}

TempProfile::~TempProfile() {
  for (const auto &[name, value] : m_saved) {
    if (value)
      qputenv(name, *value);
    else
      qunsetenv(name);
  }
}

void TempProfile::completeOnboarding() const {
  const QString state = localAppData() + QStringLiteral("/orvanta/state");
  QFile file(state + QStringLiteral("/onboarding.json"));
  if (file.exists() || !QDir().mkpath(state) || !file.open(QIODevice::WriteOnly))
    return;
  file.write(R"({"version":1,"completedAt":"2026-01-01T00:00:00Z"})");
}

QString TempProfile::localAppData() const { return m_root.filePath(QStringLiteral("localappdata")); }
QString TempProfile::home() const { return m_root.filePath(QStringLiteral("home")); }
QString TempProfile::tmp() const { return m_root.filePath(QStringLiteral("tmp")); }

QProcessEnvironment TempProfile::environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LOCALAPPDATA"), localAppData());
  env.insert(QStringLiteral("HOME"), home());
  env.insert(QStringLiteral("TMPDIR"), tmp());
  // Programs under test never reach the product's web API; a test that wants replies names its
  // own local server.
  if (!env.contains(QStringLiteral("ORVANTA_API_URL")))
    env.insert(QStringLiteral("ORVANTA_API_URL"), QString::fromLatin1(kDiscardApiUrl));
  // Nor do they download a Node.js runtime: extensions run on the build root's.
  if (!env.contains(QStringLiteral("ORVANTA_NODE_BIN")))
    env.insert(QStringLiteral("ORVANTA_NODE_BIN"), QStandardPaths::findExecutable(QStringLiteral("node")));
  return env;
}

QStringList TempProfile::files() const {
  QStringList result;
  const QDir base(root());
  QDirIterator it(root(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext())
    result << base.relativeFilePath(it.next());
  result.sort();
  return result;
}

} // namespace testsupport
