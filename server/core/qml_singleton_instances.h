// The process-wide table of per-engine QML singletons: for each QML engine, the one object that
// serves as a class's singleton in that engine. The QML type registrations of "Config",
// "Launcher" and "Hud" look their object up here, so every window's engine gets its own. The
// objects stay owned by the program (their providers hand them to QML with C++ ownership); the
// table only points at them. An engine's entry goes when the engine is destroyed, so a later
// engine at the same address never sees an old object. Engines are keys as plain QObjects: no
// Qt Qml is needed here. GUI thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QmlSingletonInstances {
public:
  QmlSingletonInstances();
  ~QmlSingletonInstances();
  QmlSingletonInstances(const QmlSingletonInstances &) = delete;
  QmlSingletonInstances &operator=(const QmlSingletonInstances &) = delete;

  // Enters `object` as the singleton of `type` in `engine`, replacing an earlier one.
  void insert(QObject *engine, const QMetaObject &type, QObject *object);
  template <typename T> void insert(QObject *engine, T *object) { insert(engine, T::staticMetaObject, object); }

  // The object entered for `type` in `engine`; null for an engine without entry, a type without
  // object, or an object already destroyed.
  QObject *find(const QObject *engine, const QMetaObject &type) const;
  template <typename T> T *find(const QObject *engine) const {
    return static_cast<T *>(find(engine, T::staticMetaObject));
  }

  // An object entered for `type` in any engine, or null; for code that outlives no engine of its
  // own, such as a start-up test that watches the singletons go.
  QObject *findInAnyEngine(const QMetaObject &type) const;

  bool contains(const QObject *engine) const { return m_engines.contains(engine); }
  qsizetype engineCount() const { return m_engines.size(); }

private:
  using Singletons = QHash<const QMetaObject *, QPointer<QObject>>;

  QHash<const QObject *, Singletons> m_engines;
  // Receives the engines' destroyed signals, so those connections end with the table.
  QObject m_receiver;
};

// The table, made on first use and destroyed at exit.
QmlSingletonInstances &qmlSingletonInstances();
