#include "server/ai/chat/model_picker.h"

#include "server/ai/ai_service.h"
#include "server/ai/provider_types.h"

#include <QVariantMap>

#include <map>
#include <string>
#include <vector>

namespace AI {

QVariantList modelPickerSections(const Service &service, std::optional<std::uint32_t> capabilities) {
  // std::string's ordering is byte-wise, whatever order the service lists providers in.
  std::map<std::string, QVariantList> byProvider;
  for (const ProviderModel &entry : service.listModels(capabilities)) {
    QVariantMap item{{QStringLiteral("id"), QString::fromStdString(entry.ref.toString())},
                     {QStringLiteral("displayName"), QString::fromStdString(entry.model.name)}};
    std::optional<ImageURL> icon = entry.model.icon;
    if (!icon) {
      if (const AbstractProvider *provider = service.findProvider(entry.ref.provider)) {
        ImageURL providerIcon = provider->icon();
        if (providerIcon.isValid())
          icon = std::move(providerIcon);
      }
    }
    if (icon)
      item.insert(QStringLiteral("iconSource"), icon->toUrl().toString());
    byProvider[entry.ref.provider].push_back(item);
  }

  QVariantList sections;
  for (auto &[providerId, items] : byProvider) {
    QString title;
    if (const AbstractProvider *provider = service.findProvider(providerId)) {
      title = QString::fromStdString(provider->displayName());
      // A provider named only by its type ("OpenAI-compatible") is told apart by the id it was
      // set up under, as the errors name it: two servers of one type would read the same.
      if (const ProviderTypeInfo *type = findProviderType(provider->type());
          type && provider->displayName() == type->name && providerId != provider->displayName())
        title += QStringLiteral(" (%1)").arg(QString::fromStdString(providerId));
    } else {
      title = QString::fromStdString(providerId);
      if (!title.isEmpty())
        title[0] = title[0].toUpper();
    }
    sections.push_back(QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("items"), items}});
  }
  return sections;
}

} // namespace AI
