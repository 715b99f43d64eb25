#include "server/qml/tests/view_host_fixture.h"

#include "server/images/builtin_icons.h"
#include "server/launcher/empty_view_host.h"

QVariantMap ViewHostFixture::emptyViewProperties(const QString &title, const QString &description,
                                                 bool withIcon) const {
  const EmptyViewHost host(title, description, withIcon ? ImageURL(BuiltinIcon::Plug) : ImageURL());
  return host.qmlProperties();
}
