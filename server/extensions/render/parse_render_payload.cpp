#include "server/extensions/render/parse_render_payload.h"

#include "server/extensions/render/payload_reader.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRenderPayload, "orvanta.extensions.render")

namespace render {

ParsedRenderData parseRenderPayload(QByteArrayView payload) {
  // fromRawData does not copy; the reader never looks past the view's end.
  const QByteArray text = QByteArray::fromRawData(payload.data(), payload.size());
  ParsedRenderData result;
  if (const auto read = readPayload(text, result.views); !read) {
    if (const std::optional<Bound> bound = read.error().bound) {
      ParsedRenderData refused;
      refused.refused = true;
      refused.refusal = QString::fromStdString(boundError(*bound));
      qCWarning(lcRenderPayload) << "parseRenderPayload: failed:"
                                 << QStringLiteral("%1 at byte %2").arg(refused.refusal).arg(read.error().offset);
      return refused;
    }
    const std::string_view name = errorName(read.error().code);
    const QString where = QStringLiteral("%1 at byte %2")
                              .arg(QLatin1StringView(name.data(), qsizetype(name.size())))
                              .arg(read.error().offset);
    qCWarning(lcRenderPayload) << "parseRenderPayload: failed:" << where;
    // Otherwise the view would stay as it was without a word, the reason only in the log.
    return ParsedRenderData{
        .views = {}, .refused = true, .refusal = QStringLiteral("The view it sent could not be read (%1)").arg(where)};
  }
  return result;
}

} // namespace render
