// The records of the own extension store's JSON, member names as its keys. Texts accept a string
// or null (empty); "light"/"dark" accept null (absent); dates are ISO 8601 texts, and one that does
// not convert is an invalid date, not an error; every other member accepts only its own JSON
// type, and one failure fails the whole listing. Decoding lives in store_codec.cpp.
#pragma once

#include "server/images/image_url.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace OrvantaStore {

struct Icons {
  std::optional<QString> light;
  std::optional<QString> dark;

  // The variant of the current theme (a dark theme prefers "dark"), the other one otherwise, as a
  // remote image; none without either.
  std::optional<ImageURL> forCurrentTheme() const;
};

struct Author {
  QString handle;
  QString name;
  QString avatarUrl;
  QString profileUrl;
};

struct Category {
  QString id;
  QString name;
};

struct Command {
  QString id;
  QString name;
  QString title;
  QString subtitle;
  QString description;
  std::vector<QString> keywords;
  QString mode;
  bool disabledByDefault = false;
  bool beta = false;
  Icons icons;

  std::optional<ImageURL> themedIcon() const { return icons.forCurrentTheme(); }
};

struct Extension {
  QString id; // "store.orvanta.<name>" once normalised
  QString name;
  QString title;
  QString description;
  Author author;
  std::int32_t downloadCount = 0;
  QString apiVersion;
  QString checksum; // "sha256:<hex>" or bare hex is checked by downloadExtension
  bool trending = false;
  Icons icons;
  std::vector<Category> categories;
  std::vector<QString> platforms;
  std::vector<Command> commands;
  QString sourceUrl;
  QString readmeUrl;
  QString downloadUrl;
  QDateTime createdAt;
  QDateTime updatedAt;

  // The icon for the current theme, else the built-in "plug"; never empty.
  ImageURL themedIcon() const;
};

struct Pagination {
  std::int32_t page = 1;
  std::int32_t limit = 50;
  std::int32_t total = 0;
  std::int32_t totalPages = 0;
  bool hasNext = false;
  bool hasPrev = false;
};

struct ListResponse {
  std::vector<Extension> extensions;
  Pagination pagination;
};

struct ListPaginationOptions {
  std::int32_t page = 1;
  std::int32_t limit = 50;
};

// Drops extensions whose non-empty "platforms" names no Windows, and gives the rest the system id.
void normalizeExtensions(std::vector<Extension> &extensions);

} // namespace OrvantaStore
