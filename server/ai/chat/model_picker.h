// The sections that model dropdowns show: one per provider with listed models, ordered by the
// byte order of the provider ids, each {"title" (the provider's name; one named only by its type
// with its id: "OpenAI-compatible (lab)"), "items"} with items {"id" (composite id),
// "displayName", "iconSource" when an icon is known}. Shared by the chat composer and the
// dictation style form.
#pragma once

#include <QVariantList>

#include <cstdint>
#include <optional>

namespace AI {

class Service;

// Without a mask every model is listed; with one, models sharing at least one of its bits.
QVariantList modelPickerSections(const Service &service, std::optional<std::uint32_t> capabilities = std::nullopt);

} // namespace AI
