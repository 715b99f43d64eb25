#include "server/views/empty_view_host.h"

#include "server/images/image_url_qml.h"
#include "server/views/action_panel_view.h"

#include <utility>

EmptyViewHost::EmptyViewHost(QString title, QString description, ImageURL icon, QObject *parent)
    : FormViewBase(parent), m_title(std::move(title)), m_description(std::move(description)),
      m_icon(std::move(icon)) {}

QUrl EmptyViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("EmptyView")); }

QVariantMap EmptyViewHost::qmlProperties() const {
  QVariantMap properties{{QStringLiteral("title"), m_title}, {QStringLiteral("description"), m_description}};
  if (m_icon.isValid())
    properties.insert(QStringLiteral("icon"), QVariant::fromValue(ImageUrl(m_icon)));
  return properties;
}
