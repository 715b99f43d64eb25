#include "server/extensions/render/parse_render_payload.h"

#include "server/extensions/render/payload_reader.h"
#include "server/extensions/render/render_convert.h"

#include <QLoggingCategory>

#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(lcRenderPayload, "orvanta.extensions.render")

namespace render {

ParsedRenderData parseRenderPayload(QByteArrayView payload) {
  // Kept per thread so that its storage serves the next payload; what the conversion left of the
  // last payload's records (mostly emptied item records) stays here until then.
  thread_local std::vector<PayloadView> views;

  // fromRawData does not copy; the reader never looks past the view's end.
  const QByteArray text = QByteArray::fromRawData(payload.data(), payload.size());
  if (const auto read = readPayload(text, views); !read) {
    const std::string_view name = errorName(read.error().code);
    qCWarning(lcRenderPayload) << "parseRenderPayload: failed:"
                               << QStringLiteral("%1 at byte %2")
                                      .arg(QLatin1StringView(name.data(), qsizetype(name.size())))
                                      .arg(read.error().offset);
    return {};
  }

  std::optional<KeybindSnapshotScope> bindings; // loaded once, for the first view with a root
  ParsedRenderData result;
  result.views.reserve(views.size());
  for (PayloadView &view : views) {
    RenderedView &rendered = result.views.emplace_back();
    rendered.dirty = view.dirty;
    if (view.root) {
      if (!bindings)
        bindings.emplace();
      rendered.model = toRenderModel(std::move(*view.root), view.dirty);
    } else {
      rendered.model = InvalidModel{QStringLiteral("Empty view root")};
    }
  }
  return result;
}

} // namespace render
