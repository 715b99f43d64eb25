// The records the Raycast store's JSON is read into, member names as the store's keys. Texts
// accept a string or null (empty); optionals accept null (absent); integers, booleans, lists and
// nested records accept only their own JSON type, and one failure fails the whole body.
// Decoding lives in store_codec.cpp.
#pragma once

#include "server/images/image_url.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace Raycast {

struct Icons {
  std::optional<QString> light;
  std::optional<QString> dark;

  // The variant of the current theme (a dark theme prefers "dark"), the other one otherwise, as a
  // remote image; none without either.
  std::optional<ImageURL> forCurrentTheme() const;
};

struct User {
  QString name;
  QString handle;
  QString bio;
  QString twitter_handle;
  QString github_handle;
  QString location;
  QString initials;
  QString avatar_placeholder_color;
  QString slack_community_username;
  QString slack_community_user_id;
  QString website_anchor;
  std::int64_t created_at = 0;
  QString website;
  QString username;
  std::optional<QString> avatar;

  // The avatar as a remote image, else the built-in "person" on a cyan background.
  ImageURL avatarImage() const;
};

struct Command {
  QString id;
  QString name;
  QString title;
  QString subtitle;
  QString description;
  std::vector<QString> keywords;
  QString mode;
  bool disabled_by_default = false;
  bool beta = false;
  Icons icons;
  Icons extensionIcons; // always the extension's "icons" once the client has normalised it
};

struct Extension {
  QString id; // "store.raycast.<name>" once normalised
  QString name;
  std::optional<QString> native_id;
  std::optional<std::vector<QString>> seo_categories;
  std::optional<std::vector<QString>> platforms;
  std::int64_t created_at = 0;
  User author;
  User owner;
  QString status;
  bool is_new = false;
  QString access;
  QString store_url;
  std::int32_t download_count = 0;
  std::optional<std::int64_t> kill_listed_at;
  QString title;
  QString description;
  QString commit_sha;
  QString relative_path;
  QString api_version;
  std::vector<QString> categories;
  std::vector<QString> prompt_examples;
  std::int32_t metadata_count = 0;
  std::int64_t updated_at = 0;
  QString source_url;
  QString readme_url;
  QString readme_assets_path;
  Icons icons;
  QString download_url;
  std::vector<Command> commands;
  std::vector<User> contributors;
};

// The body of the listing and search endpoints.
struct ListApiResponse {
  std::vector<Extension> data;
};

struct ListPaginationOptions {
  std::int32_t page = 1;
  std::int32_t perPage = 50;
};

struct ListResponse {
  std::vector<Extension> extensions;
};

// The system id and the extension's icons on every command.
void normalizeExtension(Extension &extension);
// Drops extensions whose "platforms" is present and names no Windows, then normalises the rest.
void normalizeExtensions(std::vector<Extension> &extensions);

} // namespace Raycast
