#include "server/platform/windows/registry_change_notifier.h"

#ifdef _WIN32
#include <QWinEventNotifier>
#else
#include "win32/registry.h"

#include <QSocketNotifier>

#include <cstdint>

#include <unistd.h>
#endif

RegistryChangeNotifier::RegistryChangeNotifier(HANDLE event, QObject *parent) : QObject(parent) {
#ifdef _WIN32
  auto *notifier = new QWinEventNotifier(event, this);
  connect(notifier, &QWinEventNotifier::activated, this, &RegistryChangeNotifier::activated);
#else
  const int descriptor = win32sim::eventDescriptor(event);
  if (descriptor < 0)
    return;
  auto *notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this, descriptor] {
    std::uint64_t count = 0;
    if (::read(descriptor, &count, sizeof count) != ssize_t(sizeof count))
      return;
    emit activated();
  });
#endif
}
