// The records of the extension API's messages that exist so far: the user-interface namespace
// (its enumerations, the image, colour, alert and notification records, the params of its
// thirteen methods) and the params of the events the server sends. The records of the other
// namespaces arrive with their services.
//
// Params are read strictly, on the shared codec's options: keys in any order and compared
// exactly, an unknown key or a malformed value is an error that stops the read, an absent key
// keeps the member's default (given below where it is not empty/false/absent), null empties an
// optional member and is an error for any other. The server answers a read error with its text
// and never runs the operation on a half-read record. Results and events are written compactly,
// members in declaration order, absent optionals left out. The glaze side lives in
// api_codec.cpp only.
#pragma once

#include <glaze/core/context.hpp>

#include <optional>
#include <string>
#include <string_view>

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

// --- Params of the "UI/" methods ------------------------------------------------------------

// The params of a method that takes none: exactly {} (whitespace allowed).
struct NoParams {};

struct UI_render_Params {
  std::string json; // the render tree as JSON text, handed on unchanged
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

// read(record, text) overlays the text on the record; write(record, out) replaces out with its
// JSON. Found by argument-dependent lookup from the shared JSON-RPC peer.
#define ORVANTA_TSAPI_READ(Type) glz::error_ctx read(Type &record, std::string_view text)
#define ORVANTA_TSAPI_WRITE(Type) glz::error_ctx write(const Type &record, std::string &out)

ORVANTA_TSAPI_READ(NoParams);
ORVANTA_TSAPI_READ(UI_render_Params);
ORVANTA_TSAPI_READ(UI_showToast_Params);
ORVANTA_TSAPI_READ(UI_updateToast_Params);
ORVANTA_TSAPI_READ(UI_hideToast_Params);
ORVANTA_TSAPI_READ(UI_showHud_Params);
ORVANTA_TSAPI_READ(UI_closeMainWindow_Params);
ORVANTA_TSAPI_READ(UI_popToRoot_Params);
ORVANTA_TSAPI_READ(UI_confirmAlert_Params);
ORVANTA_TSAPI_READ(UI_setSearchText_Params);
ORVANTA_TSAPI_READ(UI_sendDesktopNotification_Params);

ORVANTA_TSAPI_WRITE(TextResult);
ORVANTA_TSAPI_WRITE(EventCore_handlerActivated_Params);
ORVANTA_TSAPI_WRITE(AI_dataReceived_Params);
ORVANTA_TSAPI_WRITE(AI_completionFailed_Params);

#undef ORVANTA_TSAPI_READ
#undef ORVANTA_TSAPI_WRITE

} // namespace tsapi
