#include "server/views/item_source.h"

#include <QMimeData>

std::unique_ptr<QMimeData> ItemSource::createMimeData(int item) {
  static_cast<void>(item);
  return nullptr;
}
