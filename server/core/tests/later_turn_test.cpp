// thenOnLaterTurn: an answer that is in before it is asked for still comes on a later turn; one
// that comes from the pool comes on the receiver's thread; none comes once the receiver is gone.
#include "server/core/later_turn.h"

#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(LaterTurn, AnAnswerThatIsInAlreadyComesOnALaterTurnAndFromThePoolOnTheReceiversThread) {
  QObject receiver;
  std::vector<std::string> got;
  // What Qt's own continuation does with a future that has ended: it is called right there.
  bool direct = false;
  QtFuture::makeReadyValueFuture(1).then(&receiver, [&](int) { direct = true; });
  ASSERT_TRUE(direct) << "the case this is for";

  core::thenOnLaterTurn(QtFuture::makeReadyValueFuture(std::string("ready")), &receiver,
                        [&](std::string value) { got.push_back(value); });
  EXPECT_TRUE(got.empty()) << "not inside the call that asked";
  ASSERT_TRUE(testsupport::waitUntil([&] { return got.size() == 1; }));
  EXPECT_EQ(got.front(), "ready");

  QThread *on = nullptr;
  core::thenOnLaterTurn(QtConcurrent::run([] { return std::string("pool"); }), &receiver, [&](std::string value) {
    on = QThread::currentThread();
    got.push_back(value);
  });
  ASSERT_TRUE(testsupport::waitUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got.back(), "pool");
  EXPECT_EQ(on, receiver.thread());
}

TEST(LaterTurn, NothingComesOnceTheReceiverIsGone) {
  bool called = false;
  {
    QObject receiver;
    core::thenOnLaterTurn(QtFuture::makeReadyValueFuture(std::make_shared<int>(7)), &receiver,
                          [&](std::shared_ptr<int>) { called = true; });
  }
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(called);
}
