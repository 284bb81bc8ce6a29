#include "platform/fake/fake_instance_bus.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace eb {
namespace {

class FakeBusTest : public testing::Test {
protected:
  FakeInstanceBus bus_;
};

TEST_F(FakeBusTest, ForeignWindowsAreFoundAndGetRecordsInWireForm) {
  std::vector<InstanceRecord> got;
  InstanceHandlers h;
  h.record = [&](const InstanceRecord& r, const WindowHandle&) { got.push_back(r); };
  const auto thesaurus = bus_.AddForeignWindow(QStringLiteral("Тезаурус"), h);
  const auto w = bus_.FindWindowByCaption(QStringLiteral("ТЕЗАУРУС"));
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, thesaurus);
  InstanceRecord r;
  r.text[0] = std::string(300, 'p');
  EXPECT_TRUE(bus_.SendRecord(*w, {}, r));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text[0].size(), InstanceRecord::kMaxText);  // cut as on the wire
  ASSERT_EQ(bus_.Log().size(), 1u);
  EXPECT_EQ(bus_.Log()[0].kind, FakeInstanceBus::Delivery::kRecord);
}

TEST_F(FakeBusTest, ForeignAndOwnWindowsShareOneActivationOrder) {
  QWidget own;
  own.setWindowTitle(QStringLiteral("Помощь"));
  const auto mine = bus_.RegisterWindow(&own, {});
  own.show();
  const auto theirs = bus_.AddForeignWindow(QStringLiteral("помощь"));
  // The foreign window was added after our own was shown, so it comes first. Hiding it lets the
  // lookup fall through to ours.
  EXPECT_EQ(bus_.FindWindowByCaption(QStringLiteral("Помощь")), theirs);
  bus_.SetForeignVisible(theirs, false);
  EXPECT_EQ(bus_.FindWindowByCaption(QStringLiteral("Помощь")), mine);
  bus_.SetForeignVisible(theirs, true);
  // Activation moves the window to the front of the order, which the full list then shows.
  bus_.ActivateForeign(theirs);
  EXPECT_EQ(bus_.FindAllWindowsByCaption(QStringLiteral("Помощь")), (std::vector<WindowHandle>{theirs, mine}));
}

TEST_F(FakeBusTest, CloseHidesAForeignWindowAndUnresponsiveOnesFail) {
  const auto a = bus_.AddForeignWindow(QStringLiteral("Электросхема"));
  const auto b = bus_.AddForeignWindow(QStringLiteral("Электросхема"));
  // An unresponsive window stays visible and findable, but a close sent to it reports failure.
  bus_.SetForeignUnresponsive(b, true);
  EXPECT_FALSE(bus_.SendClose(b));
  EXPECT_TRUE(bus_.SendClose(a));
  EXPECT_FALSE(bus_.ForeignVisible(a));
  // b ignores every request: the loop is bounded.
  EXPECT_EQ(bus_.CloseWindowsByCaption(QStringLiteral("Электросхема"), 5), 5);
}

TEST_F(FakeBusTest, PostsToForeignWindowsArriveFromTheEventLoop) {
  std::vector<quint32> codes;
  InstanceHandlers h;
  h.user = [&](quint32 code, qint64, const WindowHandle&) { codes.push_back(code); };
  const auto w = bus_.AddForeignWindow(QStringLiteral("Книга"), h);
  EXPECT_TRUE(bus_.PostUserMessage(w, kMsgPageShown, 0, {}));
  // The post was accepted, but the handler has not run, because no events have been processed yet.
  EXPECT_TRUE(codes.empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !codes.empty(); }, 5000));
  EXPECT_EQ(codes[0], kMsgPageShown);
  EXPECT_TRUE(bus_.SendUserMessage(w, kMsgPictureReply, 1, {}));
  // The send ran the handler before returning, so the second code is there without any waiting.
  EXPECT_EQ(codes.size(), 2u);
  bus_.RemoveForeignWindow(w);
  EXPECT_FALSE(bus_.SendUserMessage(w, kMsgPictureReply, 1, {}));
}

}  // namespace
}  // namespace eb
