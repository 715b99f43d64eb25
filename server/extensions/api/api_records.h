// The records of the extension API's messages: the user-interface namespace (its enumerations,
// the image, colour, alert and notification records, the params of its thirteen methods), the
// application, window, file search, wallpaper and command records, the clipboard, storage, OAuth,
// browser tab and AI records, each with their methods' params, and the params of the events the
// server sends.
//
// Params are read strictly, on the shared codec's options: keys in any order and compared
// exactly, an unknown key or a malformed value is an error that stops the read, an absent key
// keeps the member's default (given below where it is not empty/false/absent), null empties an
// optional member and is an error for any other. The server answers a read error with its text
// and never runs the operation on a half-read record. Results and events are written compactly,
// members in declaration order, absent optionals left out. The readers and writers are
// api_codec.h's, the glaze side in api_codec.cpp only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsapi {

// The numbers are what the service receives; the JSON strings are in the codec.
enum class ToastStyle { Success = 0, Info = 1, Warning = 2, Error = 3, Dynamic = 4 };
enum class PopToRootType { Default = 0, Immediate = 1, Suspended = 2 };
enum class AlertActionStyle { Default = 0, Destructive = 1, Cancel = 2 };
enum class NotificationUrgency { Low = 0, Normal = 1, High = 2 };
enum class ImageMask { None = 0, Circle = 1, RoundedRectangle = 2 };

struct ThemedImageSource {
  std::optional<std::string> light; // absent: empty
  std::optional<std::string> dark;
};

struct ImageSource {
  // A web address, file URL, data URI, icon URL, built-in icon name or file path.
  std::optional<std::string> raw;
  std::optional<ThemedImageSource> themed;
};

struct DynamicColor {
  std::string light;
  std::string dark;
  std::optional<bool> adjustContrast; // absent counts as true
};

struct Color {
  std::optional<std::string> raw; // a colour name of the API or a colour literal
  std::optional<DynamicColor> dynamic;
};

// The image an extension sends (alert and notification icons, OAuth client icons).
struct Image {
  std::optional<ImageSource> source;
  std::optional<ImageSource> fallback;
  std::optional<ImageMask> mask;
  std::optional<Color> tintColor;
  std::optional<std::string> fileIcon; // when present, the other members are not used
};

struct AlertAction {
  std::string title;
  AlertActionStyle style = AlertActionStyle::Default;
};

struct ConfirmAlertPayload {
  std::string title;
  std::string description;
  AlertAction primaryAction{.title = {}, .style = AlertActionStyle::Default};
  // A "dismissAction" without "style" keeps this one's: reading overlays the member.
  AlertAction dismissAction{.title = {}, .style = AlertActionStyle::Cancel};
  bool rememberUserChoice = false;
  std::optional<Image> icon;
};

struct DesktopNotification {
  std::string title;
  std::string body;
  std::optional<Image> icon;
  NotificationUrgency urgency = NotificationUrgency::Normal;
};

// --- Applications, windows, file search and wallpapers --------------------------------------

struct Bounds {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct Size {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct Application {
  std::string id;
  std::string name;
  std::optional<std::string> icon; // the text form of its image URL
  std::string path;                // empty for applications without one (packaged ones)
};

struct Window {
  std::string id;
  std::string title;
  std::string workspaceId; // empty when the window reports none
  bool active = false;
  bool fullscreen = false;
  Bounds bounds;
  std::optional<Application> app;
};

struct Workspace {
  std::string id;
  std::string name;
  bool active = false;
  bool fullscreen = false;
  std::optional<std::string> monitor;
};

struct Screen {
  std::string name;
  std::string model;
  std::string make;
  std::optional<std::string> serial;
  Bounds bounds;
  Size physicalResolution;
  bool active = false;
};

enum class FileCategory { Other = 0, Directory = 1, Image = 2, Video = 3, Audio = 4, Document = 5, Archive = 6, Application = 7 };

struct FileInfo {
  std::string path;
  FileCategory category = FileCategory::Other;
  std::optional<std::string> mimeType;
};

struct FileSearchFilters {
  std::optional<FileCategory> category;
};

struct FileSearchOptions {
  FileSearchFilters filters;
  std::uint32_t limit = 100;
};

struct RunInTerminalOptions {
  std::vector<std::string> cmdline;
  bool hold = false;
  std::optional<std::string> appId;
  std::optional<std::string> workingDirectory;
  std::optional<std::string> title;
};

enum class WallpaperFit { Cover = 0, Contain = 1, Stretch = 2, Center = 3, Tile = 4 };

struct WallpaperOptions {
  std::optional<WallpaperFit> fit;
  std::optional<std::string> screen;
};

// --- Commands ---------------------------------------------------------------------------------

enum class LaunchType { User = 0, Background = 1, CommandLine = 2 };

struct LaunchCommandOptions {
  std::string extensionName;
  std::string name;
  std::string ownerOrAuthorName;
  // Required: a request without it is refused. Read, not used: a launched command starts as the
  // user's.
  std::optional<LaunchType> type;
  std::string arguments;              // raw JSON; empty when absent
  std::string context;                // raw JSON; empty when absent
  std::optional<std::string> fallbackText;
};

struct CommandMetadataPayload {
  std::optional<std::string> subtitle;
};

// --- Params of the "Application/", "WindowManagement/", "FileSearch/", "Wallpaper/" and
// "Command/" methods --------------------------------------------------------------------------

// The params of a method that reads none: whatever object the request carries is ignored.
struct IgnoredParams {};

struct Application_list_Params {
  std::optional<std::string> target;
};

struct Application_open_Params {
  std::string target;
  std::optional<std::string> appId;
};

struct Application_getDefault_Params {
  std::string target;
};

struct Application_showInFileBrowser_Params {
  std::string target;
  bool select = true;
};

struct Application_runInTerminal_Params {
  RunInTerminalOptions opts;
};

// Moves the paths to the recycle bin, where they can be restored from.
struct Application_trash_Params {
  std::vector<std::string> paths;
};

struct WindowManagement_focusWindow_Params {
  std::string winId;
};

struct WindowManagement_getWindows_Params {
  std::optional<std::string> workspaceId;
};

// Every member of the bounds is needed: a request that leaves one out is refused.
struct BoundsParams {
  std::optional<std::int32_t> x;
  std::optional<std::int32_t> y;
  std::optional<std::int32_t> width;
  std::optional<std::int32_t> height;
};

struct WindowManagement_setWindowBounds_Params {
  std::string winId;
  std::optional<BoundsParams> bounds;
};

struct FileSearch_search_Params {
  std::string q;
  FileSearchOptions opts;
};

struct Wallpaper_set_Params {
  std::string path;
  WallpaperOptions options;
};

struct Command_launchCommand_Params {
  LaunchCommandOptions options;
};

struct Command_updateCommandMetadata_Params {
  CommandMetadataPayload payload;
};

// --- Clipboard, storage, OAuth, browser tabs and AI ----------------------------------------

struct ClipboardContent {
  std::optional<std::string> text;
  std::optional<std::string> html;
  std::optional<std::vector<std::string>> urls; // a file travels as its "file:" URL
};

struct ClipboardCopyOptions {
  bool concealed = false;
};

// Any JSON value, kept as its text: stored values and the list of a storage namespace.
struct JsonText {
  std::string json; // written as null when empty
};

struct OAuthClient {
  std::string name;
  std::optional<std::string> id;
  std::string description;
  std::optional<Image> icon;
};

struct AuthorizePayload {
  OAuthClient client;
  std::string url;
};

struct AuthorizeResponse {
  std::string code;
};

struct TokenSetPayload {
  std::optional<std::string> providerId;
  std::string accessToken;
  std::optional<std::string> refreshToken;
  std::optional<std::string> idToken;
  std::optional<std::uint32_t> expiresIn;
  std::optional<std::string> scope;
};

struct TokenSet {
  std::string accessToken;
  std::optional<std::string> refreshToken;
  std::optional<std::string> idToken;
  std::optional<std::uint32_t> expiresIn;
  std::optional<std::string> scope;
  std::uint32_t updatedAt = 0; // seconds since the Unix epoch
};

struct TokenSetResponse {
  std::optional<TokenSet> set;
};

struct BrowserTab {
  std::int32_t id = 0;
  std::optional<std::string> title;
  std::string url;
  bool active = false;
  std::string browserId;
  double lastAccessed = 0; // written as null when not finite
  bool pinned = false;
  bool audible = false;
};

struct AskOptions {
  std::optional<std::string> model; // "<provider>:<model>"; absent: the default model
};

struct Model {
  std::string id; // "<provider>:<model>"
  std::string name;
  std::vector<std::string> capabilities;
};

// --- Params of the "Clipboard/", "Storage/", "OAuth/", "BrowserExtension/" and "AI/" methods --

struct Clipboard_copy_Params {
  ClipboardContent content;
  ClipboardCopyOptions options;
};

struct Clipboard_paste_Params {
  ClipboardContent content;
};

struct Storage_key_Params {
  std::string key;
};

struct Storage_set_Params {
  std::string key;
  std::string value; // raw JSON; empty (null) when absent
};

struct OAuth_authorize_Params {
  AuthorizePayload payload;
};

// The params of getTokens and removeTokens: the provider id.
struct OAuth_provider_Params {
  std::optional<std::string> id;
};

struct OAuth_setTokens_Params {
  TokenSetPayload payload;
};

// The params of focusTab and closeTab. "tabId" is required; null is a read error like any other
// wrong type, absence is caught by the server.
struct BrowserExtension_tab_Params {
  std::string browserId;
  std::optional<std::int32_t> tabId;
};

struct AI_ask_Params {
  std::string prompt;
  AskOptions options;
};

struct AI_abort_Params {
  std::string completionId;
};

// --- Params of the "UI/" methods ------------------------------------------------------------

// The params of a method that takes none: exactly {} (whitespace allowed).
struct NoParams {};

struct UI_render_Params {
  // The render tree's JSON text, read as a raw JSON value (never decoded here): the tree itself,
  // or a JSON string holding its text, which is handed on decoded.
  std::string json;
};

struct UI_showToast_Params {
  std::string id;
  std::string title;
  std::string message;
  ToastStyle style = ToastStyle::Success;
};

struct UI_updateToast_Params {
  std::string id;
  std::string title;
};

struct UI_hideToast_Params {
  std::string id;
};

// snake_case "clear_root" here, camelCase "clearRoot" in closeMainWindow: the wire format.
struct UI_showHud_Params {
  std::string text;
  bool clear_root = false;
  PopToRootType popToRoot = PopToRootType::Default;
};

struct UI_closeMainWindow_Params {
  bool clearRoot = false;
  PopToRootType popToRoot = PopToRootType::Default;
};

struct UI_popToRoot_Params {
  bool clearSearchBar = false;
};

struct UI_confirmAlert_Params {
  ConfirmAlertPayload payload;
};

struct UI_setSearchText_Params {
  std::string text;
};

struct UI_sendDesktopNotification_Params {
  DesktopNotification data;
};

// --- Results that the shared codec does not write -------------------------------------------

// A text result, written as one JSON string.
struct TextResult {
  std::string value;
};

// --- Params of the events --------------------------------------------------------------------

struct EventCore_handlerActivated_Params {
  std::string id;
  std::string args = "[]"; // raw JSON array
};

struct AI_dataReceived_Params {
  std::string completionId;
  std::string data;
  bool done = false;
};

struct AI_completionFailed_Params {
  std::string completionId;
  std::string error;
};

// A line for the extension's own log, which its author reads (the worker's standard error).
struct UI_warning_Params {
  std::string message;
};

} // namespace tsapi
