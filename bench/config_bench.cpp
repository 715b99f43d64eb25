// Loading the configuration: every watcher reload and every settings change reads the user file,
// layers it over the default value and compares the result with the previous one. The user file
// here is a heavy one: 200 provider entries, each with preferences and two entrypoints.
#include "server/config/config_codec.h"
#include "server/config/config_manager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

std::string heavyUserText() {
  std::string text = "// a user file with many providers\n{\n  \"keybinding\": \"emacs\",\n"
                     "  \"favorites\": [\"p0:e0\", \"p1:e1\"],\n  \"providers\": {\n";
  for (int i = 0; i < 200; ++i) {
    const std::string id = "provider-" + std::to_string(i);
    text += "    \"" + id + "\": {\n";
    text += "      \"enabled\": " + std::string(i % 3 ? "true" : "false") + ",\n";
    text += "      \"preferences\": {\"token\": \"secret-" + std::to_string(i) +
            "\", \"limit\": " + std::to_string(i * 10) + ", \"nested\": {\"flag\": true, \"list\": [1, 2, 3]}},\n";
    text += "      \"entrypoints\": {\n";
    text += "        \"search\": {\"alias\": \"s" + std::to_string(i) + "\", \"enabled\": true, \"preferences\": "
            "{\"mode\": \"fast\", \"count\": 5}},\n";
    text += "        \"open\": {\"shortcut\": \"ctrl+shift+" + std::to_string(i % 10) + "\", \"enabled\": false}\n";
    text += "      }\n";
    text += i == 199 ? "    }\n" : "    },\n";
  }
  text += "  }\n}\n";
  return text;
}

// The Manager's watcher needs an event dispatcher; one application for the whole run.
void ensureApplication() {
  if (QCoreApplication::instance())
    return;
  static int argc = 1;
  static char name[] = "bench_config";
  static char *argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
}

// A temporary folder with the heavy user file in it.
struct UserFile {
  UserFile() {
    if (!dir.isValid())
      throw std::runtime_error("no temporary folder");
    path = dir.filePath(QStringLiteral("settings.json")).toStdString();
    std::ofstream(path, std::ios::binary) << heavyUserText();
  }
  QTemporaryDir dir;
  std::string path;
};

config::PartialConfig readPartial(const std::string &path) {
  config::PartialConfig partial;
  std::string buffer;
  if (config::readJsoncFile(path, partial, buffer))
    throw std::runtime_error("the user file does not read");
  return partial;
}

config::ConfigValue defaultValue() {
  QFile file(QStringLiteral(":config.jsonc"));
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("no default configuration");
  const std::string text = file.readAll().toStdString();
  config::ConfigValue value;
  if (config::readConfigJsonc(value, text))
    throw std::runtime_error("the default configuration does not read");
  return value;
}

} // namespace

static void BM_ReadUserFile(benchmark::State &state) {
  const UserFile file;
  for (auto _ : state) {
    config::PartialConfig partial;
    std::string buffer;
    benchmark::DoNotOptimize(config::readJsoncFile(file.path, partial, buffer));
    benchmark::DoNotOptimize(partial);
  }
}
BENCHMARK(BM_ReadUserFile)->Unit(benchmark::kMicrosecond);

// The last step of a load: the layered partial over the default value.
static void BM_MergeOverDefault(benchmark::State &state) {
  const UserFile file;
  const config::ConfigValue base = defaultValue();
  const config::PartialConfig partial = readPartial(file.path);
  for (auto _ : state) {
    config::ConfigValue merged = config::mergeValues(base, partial);
    benchmark::DoNotOptimize(merged);
  }
}
BENCHMARK(BM_MergeOverDefault)->Unit(benchmark::kMicrosecond);

// One import or override step, and the first half of every settings change.
static void BM_MergePartials(benchmark::State &state) {
  const UserFile file;
  const config::PartialConfig partial = readPartial(file.path);
  config::PartialConfig change;
  change.keybinding = "vim";
  for (auto _ : state) {
    config::PartialConfig merged = config::mergeValues(partial, change);
    benchmark::DoNotOptimize(merged);
  }
}
BENCHMARK(BM_MergePartials)->Unit(benchmark::kMicrosecond);

// A watcher reload of an unchanged file: read, layer, compare, no signal.
static void BM_ManagerReload(benchmark::State &state) {
  ensureApplication();
  const UserFile file;
  config::Manager manager(file.path);
  for (auto _ : state)
    manager.reload();
}
BENCHMARK(BM_ManagerReload)->Unit(benchmark::kMicrosecond);

// A settings change end to end: read the user file, merge, prune, write through a temporary file, reload.
static void BM_MergeWithUser(benchmark::State &state) {
  ensureApplication();
  const UserFile file;
  config::Manager manager(file.path);
  config::PartialConfig change;
  bool vim = false;
  for (auto _ : state) {
    change.keybinding = (vim = !vim) ? "vim" : "emacs";
    benchmark::DoNotOptimize(manager.mergeWithUser(change));
  }
}
BENCHMARK(BM_MergeWithUser)->Unit(benchmark::kMicrosecond);
