// The per-engine singleton table, with plain objects standing in for engines and singletons: the
// lookups by engine and class, and the entries' end with their engine or object.
#include "server/core/qml_singleton_instances.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(QmlSingletonInstances, LooksUpByEngineAndClass) {
  QmlSingletonInstances table;
  QObject engine, otherEngine;
  QObject object;
  QTimer timer;
  table.insert(&engine, QObject::staticMetaObject, &object);
  table.insert(&engine, &timer);

  EXPECT_EQ(table.find(&engine, QObject::staticMetaObject), &object);
  EXPECT_EQ(table.find<QTimer>(&engine), &timer);
  EXPECT_EQ(table.find<QTimer>(&otherEngine), nullptr) << "an engine without entry gets no object";

  QTimer replacement;
  table.insert(&engine, &replacement);
  EXPECT_EQ(table.find<QTimer>(&engine), &replacement);
  EXPECT_EQ(table.find(&engine, QObject::staticMetaObject), &object) << "other classes keep theirs";

  table.insert(nullptr, &timer);
  EXPECT_EQ(table.engineCount(), 1);
}

TEST(QmlSingletonInstances, EntriesEndWithTheirEngineOrObject) {
  QmlSingletonInstances table;
  QObject kept;
  auto engine = std::make_unique<QObject>();
  auto object = std::make_unique<QTimer>();
  table.insert(engine.get(), object.get());
  table.insert(&kept, object.get());
  ASSERT_EQ(table.engineCount(), 2);

  object.reset();
  EXPECT_EQ(table.find<QTimer>(engine.get()), nullptr) << "a destroyed object is never handed out";

  const QObject *gone = engine.get();
  engine.reset();
  EXPECT_FALSE(table.contains(gone));
  EXPECT_TRUE(table.contains(&kept));
  EXPECT_EQ(table.engineCount(), 1);
}

TEST(QmlSingletonInstances, ATableGoneBeforeItsEnginesLeavesThemAlone) {
  auto engine = std::make_unique<QObject>();
  QObject object;
  {
    QmlSingletonInstances table;
    table.insert(engine.get(), &object);
  }
  engine.reset(); // its destroyed signal no longer reaches the table
}

} // namespace
