// The per-engine singleton table; see the header.
#include "server/core/qml_singleton_instances.h"

QmlSingletonInstances::QmlSingletonInstances() = default;

QmlSingletonInstances::~QmlSingletonInstances() = default;

void QmlSingletonInstances::insert(QObject *engine, const QMetaObject &type, QObject *object) {
  if (!engine)
    return;
  auto found = m_engines.find(engine);
  if (found == m_engines.end()) {
    // Before the first entry, so no entry can outlive its engine.
    QObject::connect(engine, &QObject::destroyed, &m_receiver, [this, engine] { m_engines.remove(engine); });
    found = m_engines.insert(engine, {});
  }
  found->insert(&type, object);
}

QObject *QmlSingletonInstances::find(const QObject *engine, const QMetaObject &type) const {
  const auto singletons = m_engines.constFind(engine);
  if (singletons == m_engines.cend())
    return nullptr;
  return singletons->value(&type).data();
}

QObject *QmlSingletonInstances::findInAnyEngine(const QMetaObject &type) const {
  for (const Singletons &singletons : m_engines) {
    if (QObject *object = singletons.value(&type).data())
      return object;
  }
  return nullptr;
}

QmlSingletonInstances &qmlSingletonInstances() {
  static QmlSingletonInstances table;
  return table;
}
