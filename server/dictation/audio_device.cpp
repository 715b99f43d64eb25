#include "server/dictation/audio_device.h"

#include "server/core/file_io.h"
#include "server/dictation/audio_host.h"
#include "server/dictation/dictation_logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#ifdef __ELF__
#include <elf.h>
#endif

namespace Audio {

namespace {

// Far more than the module holds, also with the sanitizers built in.
constexpr std::uintmax_t kMaxModuleSize = std::uintmax_t{64} * 1024 * 1024;

QString text(const char *source) { return QCoreApplication::translate("AudioModule", source); }

// Why the module is not loaded: the reason as the person reads it, and what the log adds.
struct Refusal {
  QString reason;
  QString detail;
};

Refusal cutShort(std::uint64_t needed, std::uint64_t size) {
  return {text("The audio module is cut short"),
          QStringLiteral("is cut short: its headers place %1 bytes, the file holds %2").arg(needed).arg(size)};
}

#ifdef __ELF__

#if __SIZEOF_POINTER__ == 8
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
using Shdr = Elf64_Shdr;
constexpr unsigned char kElfClass = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
using Shdr = Elf32_Shdr;
constexpr unsigned char kElfClass = ELFCLASS32;
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kElfData = ELFDATA2LSB;
#else
constexpr unsigned char kElfData = ELFDATA2MSB;
#endif

constexpr std::uint64_t kNoEnd = std::numeric_limits<std::uint64_t>::max();

// The end of `count` records of `size` bytes from `offset`; kNoEnd when that does not fit 64 bits.
std::uint64_t extentEnd(std::uint64_t offset, std::uint64_t count, std::uint64_t size) {
  if (count != 0 && size > kNoEnd / count)
    return kNoEnd;
  const std::uint64_t length = count * size;
  return length > kNoEnd - offset ? kNoEnd : offset + length;
}

template <typename T> T recordAt(std::string_view image, std::uint64_t offset) {
  T record;
  std::memcpy(&record, image.data() + offset, sizeof record);
  return record;
}

// Everything the loader reads of the file, and everything the linker wrote into it, lies inside
// it: the program headers with each segment's bytes (what the loader maps), and the section
// headers with each section's bytes. The section headers come last in a linked file, so a file cut
// anywhere is found short.
std::optional<Refusal> checkElfImage(std::string_view image) {
  const std::uint64_t size = image.size();
  if (std::memcmp(image.data(), ELFMAG, std::min<std::size_t>(image.size(), SELFMAG)) != 0)
    return Refusal{text("The audio module is not for this system"), QStringLiteral("is no ELF object")};
  if (size < sizeof(Ehdr))
    return cutShort(sizeof(Ehdr), size);
  const auto header = recordAt<Ehdr>(image, 0);
  if (header.e_ident[EI_CLASS] != kElfClass || header.e_ident[EI_DATA] != kElfData ||
      (header.e_phnum != 0 && header.e_phentsize != sizeof(Phdr)) ||
      (header.e_shoff != 0 && header.e_shentsize != sizeof(Shdr)))
    return Refusal{text("The audio module is not for this system"),
                   QStringLiteral("is an ELF object of another kind than this program")};

  std::uint64_t needed = sizeof(Ehdr);
  const std::uint64_t programHeadersEnd = extentEnd(header.e_phoff, header.e_phnum, sizeof(Phdr));
  needed = std::max(needed, programHeadersEnd);
  if (programHeadersEnd <= size)
    for (std::uint64_t index = 0; index < header.e_phnum; ++index) {
      const auto segment = recordAt<Phdr>(image, header.e_phoff + index * sizeof(Phdr));
      needed = std::max(needed, extentEnd(segment.p_offset, 1, segment.p_filesz));
    }

  if (header.e_shoff != 0) {
    std::uint64_t sections = header.e_shnum;
    // Past SHN_LORESERVE sections the count is in the first section header's size.
    if (sections == 0 && extentEnd(header.e_shoff, 1, sizeof(Shdr)) <= size)
      sections = recordAt<Shdr>(image, header.e_shoff).sh_size;
    const std::uint64_t sectionHeadersEnd =
        extentEnd(header.e_shoff, std::max<std::uint64_t>(sections, 1), sizeof(Shdr));
    needed = std::max(needed, sectionHeadersEnd);
    if (sectionHeadersEnd <= size)
      for (std::uint64_t index = 0; index < sections; ++index) {
        const auto section = recordAt<Shdr>(image, header.e_shoff + index * sizeof(Shdr));
        if (section.sh_type != SHT_NOBITS)
          needed = std::max(needed, extentEnd(section.sh_offset, 1, section.sh_size));
      }
  }
  if (needed > size)
    return cutShort(needed, size);
  return std::nullopt;
}

#endif

// Looks at the file without opening anything that could block, and reads it whole (it is small)
// to see that it holds what its headers say.
std::optional<Refusal> checkModuleFile(const std::filesystem::path &path) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::status(path, error)))
    return Refusal{text("The audio module is missing"), QStringLiteral("is missing")};
  const std::expected<std::string, core::FileReadError> image = core::readRegularFile(path, kMaxModuleSize);
  if (!image) {
    const QString detail = QString::fromStdString(core::fileReadErrorText(image.error(), kMaxModuleSize));
    switch (image.error()) {
    case core::FileReadError::NotRegularFile:
      return Refusal{text("The audio module is not a regular file"), detail};
    case core::FileReadError::TooLarge:
      return Refusal{text("The audio module is too large"), detail};
    case core::FileReadError::OpenFailed:
    case core::FileReadError::ReadFailed:
      break;
    }
    return Refusal{text("The audio module cannot be read"), detail};
  }
#ifdef __ELF__
  return checkElfImage(*image);
#else
  // The system's loader checks a DLL against its file itself.
  return std::nullopt;
#endif
}

std::unexpected<QString> refuse(const QString &path, const Refusal &refusal) {
  qCWarning(lcRecorder).noquote() << "Recorder: the audio module" << path << refusal.detail;
  return std::unexpected(refusal.reason);
}

} // namespace

QString modulePath() {
  const QString name = QStringLiteral(ORVANTA_AUDIO_MODULE_FILE);
  // Beside the programs, as they are installed.
  return QCoreApplication::instance() ? QDir(QCoreApplication::applicationDirPath()).filePath(name) : name;
}

std::expected<Device *, QString> loadDevice(const QString &path) {
  if (const std::optional<Refusal> refused = checkModuleFile(std::filesystem::path(path.toStdU16String())))
    return refuse(path, *refused);
  QLibrary module(path);
  // Kept loaded for the rest of the process: its device lives as long.
  module.setLoadHints(QLibrary::PreventUnloadHint);
  const auto make = reinterpret_cast<decltype(&orvantaAudioDevice)>(module.resolve("orvantaAudioDevice"));
  if (!make)
    return refuse(path, {text("The audio module does not load"), "could not be loaded: " + module.errorString()});
  Device *made = make();
  if (!made)
    return refuse(path, {text("The audio module gives no device"), QStringLiteral("gave no device")});
  return made;
}

namespace {

// What device() loaded, once it has.
std::atomic<Device *> gLoaded = nullptr;

// The server's program, which is the audio host too, beside the module.
QString hostProgram() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(ORVANTA_AUDIO_HOST_FILE));
}

void stopAtApplicationEnd() { stopDevice(); }

} // namespace

std::expected<Device *, QString> device() {
  static const std::expected<Device *, QString> loaded = []() -> std::expected<Device *, QString> {
    // The host loads the module; a file there that is none is told here, at once.
    const QString path = modulePath();
    if (const std::optional<Refusal> refused = checkModuleFile(std::filesystem::path(path.toStdU16String())))
      return refuse(path, *refused);
    // Never destroyed, as the module's own device: captures and cues may outlive the teardown.
    Device *made = makeHostedDevice(hostProgram());
    gLoaded = made;
    // Its hosts end before the application object goes, in a program that does not stop it.
    qAddPostRoutine(stopAtApplicationEnd);
    return made;
  }();
  return loaded;
}

void stopDevice() {
  if (Device *loaded = gLoaded)
    loaded->stop();
}

} // namespace Audio
