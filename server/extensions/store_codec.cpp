// The glaze instantiations of both stores' records: kept in this one file, since they are costly to
// compile. Records are read by reflection, so each member carries its JSON key's name.
#include "server/extensions/orvanta_store_records.h"
#include "server/extensions/raycast_store_records.h"

#include "server/net/http_json.h"

#include <glaze/glaze.hpp>

#include <optional>
#include <string>

// A text member: a JSON string, or null for the empty text.
template <> struct glz::from<glz::JSON, QString> {
  template <auto Opts> static void op(QString &value, glz::is_context auto &&ctx, auto &&it, auto end) {
    std::optional<std::string> text;
    glz::parse<glz::JSON>::op<Opts>(text, ctx, it, end);
    if (bool(ctx.error))
      return;
    value = text ? QString::fromStdString(*text) : QString();
  }
};

// A date member: read as a text; one that is no ISO 8601 date is an invalid date, not an error.
template <> struct glz::from<glz::JSON, QDateTime> {
  template <auto Opts> static void op(QDateTime &value, glz::is_context auto &&ctx, auto &&it, auto end) {
    QString text;
    glz::parse<glz::JSON>::op<Opts>(text, ctx, it, end);
    if (bool(ctx.error))
      return;
    value = QDateTime::fromString(text, Qt::ISODateWithMs);
  }
};

template http::Result<Raycast::ListApiResponse> http::parseResponse<Raycast::ListApiResponse>(const QByteArray &);
template http::Result<Raycast::Extension> http::parseResponse<Raycast::Extension>(const QByteArray &);
template http::Result<OrvantaStore::ListResponse> http::parseResponse<OrvantaStore::ListResponse>(const QByteArray &);
