/*
 * Checks how separate copies of a program find each other's windows by caption and exchange
 * records, messages and close requests over local sockets. Each test runs a bus of its own in a
 * temporary folder, and most talk to one or more helper processes started on the same folder. The
 * helper prints what it receives to its standard output, and the tests compare those lines with
 * what they sent. Both sides answer from their event loops, so a test that waits for the other
 * process must keep its own loop running. The later tests cover hung, stopped and flooded peers,
 * malformed input, file permissions, and the order and lifetime of windows.
 */
#include "platform/local_instance_bus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <csignal>

#include <memory>
#include <unistd.h>
#include <vector>

namespace eb {
namespace {

// The other copy: a platform_peer process with one registered window.
class Peer {
public:
  // Returns without waiting for the process, so a failed start shows only later, as an empty
  // Endpoint(). Just the error channel is forwarded; standard output stays with QProcess because
  // WaitLine reads the reports from it.
  Peer(const QString& busFolder, const QStringList& extra) {
    process_.setProgram(QStringLiteral(EB_PEER));
    process_.setArguments(QStringList{QStringLiteral("window"), QStringLiteral("--bus"), busFolder} + extra);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
  }
  // Kills instead of asking, since a test may leave its peer hanging and unable to react to a
  // polite request. The wait collects the process before process_ is destroyed.
  ~Peer() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  // Waits for a line starting with `prefix`, while this process keeps serving its own windows.
  QString WaitLine(const QString& prefix, int ms = 10000) {
    // Reads everything available and keeps the first match. Lines read on the way, even those that
    // arrived after the match, are not looked at by a later call, so waits have to follow the
    // order in which the peer prints.
    QString found;
    const bool done = QTest::qWaitFor(
        [&] {
          while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            lines_.append(line);
            if (found.isEmpty() && line.startsWith(prefix)) found = line;
          }
          // An ended process also stops the wait, or a crashed peer would cost the full timeout.
          // That is why qWaitFor's result says nothing about success and `found` alone decides; it
          // stays empty on failure.
          return !found.isEmpty() || process_.state() == QProcess::NotRunning;
        },
        ms);
    Q_UNUSED(done);
    if (found.isEmpty()) {  // the process may have ended with the line still unread
      while (process_.canReadLine()) {
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        lines_.append(line);
        if (found.isEmpty() && line.startsWith(prefix)) found = line;
      }
    }
    return found;
  }
  QString Endpoint() {
    // Drops the six characters of "ready " and keeps the rest. The line is consumed by the first
    // successful wait, so the answer has to be stored for later calls. If the peer never reports,
    // the result is empty and the next call waits again.
    if (endpoint_.isEmpty()) endpoint_ = WaitLine(QStringLiteral("ready ")).mid(6);
    return endpoint_;
  }
  QProcess& Process() { return process_; }

private:
  QProcess process_;
  QStringList lines_;
  QString endpoint_;
};

// The peer reports record text in hex, so texts are compared byte by byte whatever their encoding.
QString Hex(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

// Gives each test a started bus in a fresh folder, so windows of other tests or of a real running
// copy are not found. Peers and windows made by the helpers are locals of the test body and go
// away before the fixture's members do.
class InstanceBusTest : public testing::Test {
protected:
  void SetUp() override {
    
    ASSERT_TRUE(dir_.isValid());
    bus_ = std::make_unique<LocalInstanceBus>(dir_.path() + QStringLiteral("/bus"));
    ASSERT_TRUE(bus_->Start());
  }
  std::unique_ptr<Peer> StartPeer(const QString& caption, const QStringList& extra = {}) {
    auto p = std::make_unique<Peer>(bus_->Folder(),
                                    QStringList{QStringLiteral("--caption"), caption} + extra);
    // Asking for the endpoint blocks until the peer has said it is ready. Tests look the peer up
    // right after this call and would race with its start otherwise.
    EXPECT_FALSE(p->Endpoint().isEmpty());
    return p;
  }
  // A window of this process that collects the user messages it gets.
  struct Mine {
    QWidget widget;
    WindowHandle handle;
    std::vector<std::pair<quint32, qint64>> user;
    std::vector<InstanceRecord> records;
  };
  std::unique_ptr<Mine> MakeMine(const QString& caption) {
    auto m = std::make_unique<Mine>();
    m->widget.setWindowTitle(caption);
    // The handlers keep this raw address, so the object lives on the heap and does not move when
    // the unique_ptr is returned.
    Mine* raw = m.get();
    InstanceHandlers h;
    h.user = [raw](quint32 code, qint64 param, const WindowHandle&) { raw->user.push_back({code, param}); };
    h.record = [raw](const InstanceRecord& r, const WindowHandle&) { raw->records.push_back(r); };
    m->handle = bus_->RegisterWindow(&m->widget, h);
    // Lookups find visible windows alone, so registering without showing would not be enough.
    m->widget.show();
    return m;
  }
  // Declared before bus_, so it is destroyed after it: the bus shuts down while its folder still
  // exists.
  QTemporaryDir dir_;
  std::unique_ptr<LocalInstanceBus> bus_;
};

TEST_F(InstanceBusTest, FindsAnotherProcessWindowByCaptionIgnoringCase) {
  auto peer = StartPeer(QStringLiteral("Тезаурус"));
  const auto w = bus_->FindWindowByCaption(QStringLiteral("тЕЗАУРУС"));
  ASSERT_TRUE(w);
  EXPECT_EQ(w->endpoint, peer->Endpoint());
  // The whole caption has to match; the peer's caption is only a beginning of this one.
  EXPECT_FALSE(bus_->FindWindowByCaption(QStringLiteral("Тезаурус2")));
  EXPECT_FALSE(bus_->FindWindowByCaption(QStringLiteral("Помощь")));
}

TEST_F(InstanceBusTest, OpenPageRecordIsHandledAndAnsweredWithAPost) {
  auto peer = StartPeer(QStringLiteral("Помощь"));
  auto mine = MakeMine(QStringLiteral("Книга"));
  const auto w = bus_->FindWindowByCaption(QStringLiteral("ПОМОЩЬ"));
  ASSERT_TRUE(w);
  InstanceRecord r;
  r.kind = InstanceRecord::kOpenPage;
  // The bytes after the backslash are not valid UTF-8. Passing them through a Unicode string on
  // the way could change them, and the hex comparison below would show it.
  r.text[0] = "pages\\\xC3\xEB\xE0\xE2\xE0.htm";
  ASSERT_TRUE(bus_->SendRecord(*w, mine->handle, r));
  // The send waited for the handler: its report is already on its way.
  EXPECT_EQ(peer->WaitLine(QStringLiteral("record")).toStdString(),
            QStringLiteral("record 0 1 0 %1").arg(Hex(QByteArray::fromStdString(r.text[0]))).toStdString());
  // The answer is posted, not sent, so it may arrive after SendRecord has returned and needs the
  // event loop to be delivered.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !mine->user.empty(); }, 10000));
  EXPECT_EQ(mine->user[0].first, kMsgPageShown);
  // The reply's parameter carries the number of the peer's window, which ties the answer to the
  // window that was asked.
  EXPECT_EQ(static_cast<quint32>(mine->user[0].second), w->window);
}

TEST_F(InstanceBusTest, PictureQueryIsAnsweredBeforeTheSendReturns) {
  auto peer = StartPeer(QStringLiteral("Увеличенная картинка"), {QStringLiteral("--shows"), QStringLiteral("d:\\run\\a.bmp")});
  auto mine = MakeMine(QStringLiteral("Книга"));
  const auto w = bus_->FindWindowByCaption(QStringLiteral("Увеличенная картинка"));
  ASSERT_TRUE(w);
  // The picture's name is compared exactly: the same path in capitals gets 0, although captions
  // ignore case.
  struct Case { const char* text; qint64 answer; } cases[] = {
      {"d:\\run\\a.bmp", 1}, {"D:\\RUN\\A.BMP", 0}, {"d:\\run\\b.bmp", 0}};
  for (const Case& c : cases) {
    // Emptied for each query, so that a size of 1 below counts this query's answer alone.
    mine->user.clear();
    InstanceRecord q;
    q.kind = InstanceRecord::kPictureQuery;
    q.text[0] = c.text;
    ASSERT_TRUE(bus_->SendRecord(*w, mine->handle, q)) << c.text;
    // The peer answered with a send of its own while this process waited in its send.
    ASSERT_EQ(mine->user.size(), 1u) << c.text;
    EXPECT_EQ(mine->user[0].first, kMsgPictureReply);
    EXPECT_EQ(mine->user[0].second, c.answer) << c.text;
    // The 1 in this line is the same for all three cases, also where the answer was 0, so it is
    // not the result of the comparison.
    EXPECT_EQ(peer->WaitLine(QStringLiteral("answered")), QStringLiteral("answered 1"));
  }
}

TEST_F(InstanceBusTest, AnotherProcessFindsOurWindowAndSendsToIt) {
  auto mine = MakeMine(QStringLiteral("Атлас"));
  QProcess sender;
  sender.start(QStringLiteral(EB_PEER),
               {QStringLiteral("send"), QStringLiteral("--bus"), bus_->Folder(), QStringLiteral("--caption"),
                QStringLiteral("атлас"), QStringLiteral("--text"), QStringLiteral("page2.htm")});
  // Waits through the event loop, because the sender needs answers from this process's bus.
  // QProcess::waitForFinished would block the loop and leave the sender without them.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sender.state() == QProcess::NotRunning; }, 10000));
  EXPECT_EQ(QString::fromUtf8(sender.readAllStandardOutput()).trimmed(), QStringLiteral("sent 1"));
  ASSERT_EQ(mine->records.size(), 1u);
  EXPECT_EQ(mine->records[0].text[0], "page2.htm");
}

// A home folder deep enough that the endpoints' paths pass what a socket address holds (108
// bytes): the copies still find each other and talk, both ways.
TEST_F(InstanceBusTest, CopiesFindEachOtherBelowAFolderWithALongPath) {
  QString deep = dir_.path() + QStringLiteral("/home/a-reader-with-a-rather-long-name/.cache/ebook-shell/run-a-long-host-name");
  deep += QStringLiteral("/quillstone-bus");
  ASSERT_TRUE(QDir().mkpath(deep));
  LocalInstanceBus bus(deep);
  ASSERT_TRUE(bus.Start());
  // Guards the test's own premise: with a shorter path everything below would pass without
  // touching the limit. The size is taken in encoded bytes, as the system counts them, not in
  // characters.
  ASSERT_GT(QFile::encodeName(bus.EndpointName()).size(), 108);
  EXPECT_TRUE(QFileInfo(bus.EndpointName()).exists()) << "the endpoint lies in its folder";
  Peer peer(bus.Folder(), {QStringLiteral("--caption"), QStringLiteral("Увеличенная картинка"), QStringLiteral("--shows"),
                           QStringLiteral("d:\\run\\a.bmp")});
  ASSERT_FALSE(peer.Endpoint().isEmpty()) << "the other copy could not listen";
  QWidget widget;
  widget.setWindowTitle(QStringLiteral("Книга"));
  std::vector<std::pair<quint32, qint64>> user;
  InstanceHandlers h;
  h.user = [&](quint32 code, qint64 param, const WindowHandle&) { user.push_back({code, param}); };
  // Registered by hand, because MakeMine uses the fixture's bus, which lives in another folder.
  const WindowHandle mine = bus.RegisterWindow(&widget, h);
  widget.show();
  const auto w = bus.FindWindowByCaption(QStringLiteral("Увеличенная картинка"));
  ASSERT_TRUE(w);
  InstanceRecord q;
  q.kind = InstanceRecord::kPictureQuery;
  q.text[0] = "d:\\run\\a.bmp";
  ASSERT_TRUE(bus.SendRecord(*w, mine, q));
  ASSERT_EQ(user.size(), 1u) << "the answer came back to this copy";
  EXPECT_EQ(user[0].first, kMsgPictureReply);
  EXPECT_EQ(user[0].second, 1);
}

TEST_F(InstanceBusTest, CloseRequestClosesTheOtherCopy) {
  auto peer = StartPeer(QStringLiteral("Помощь"));
  const auto w = bus_->FindWindowByCaption(QStringLiteral("Помощь"));
  ASSERT_TRUE(w);
  EXPECT_TRUE(bus_->SendClose(*w));
  EXPECT_EQ(peer->WaitLine(QStringLiteral("closing")), QStringLiteral("closing"));
  // The report comes before the process ends, so the exit needs a wait of its own before the exit
  // code can be read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer->Process().state() == QProcess::NotRunning; }, 10000));
  EXPECT_EQ(peer->Process().exitCode(), 0);
  EXPECT_FALSE(bus_->FindWindowByCaption(QStringLiteral("Помощь")));
}

TEST_F(InstanceBusTest, CloseAllByCaptionStopsWhenNoneIsLeft) {
  auto a = StartPeer(QStringLiteral("Электросхема"));
  auto b = StartPeer(QStringLiteral("Электросхема"));
  EXPECT_EQ(bus_->FindAllWindowsByCaption(QStringLiteral("электросхема")).size(), 2u);
  // The result is the number of windows closed: both peers carry the caption, hence 2.
  EXPECT_EQ(bus_->CloseWindowsByCaption(QStringLiteral("Электросхема")), 2);
  EXPECT_TRUE(bus_->FindAllWindowsByCaption(QStringLiteral("Электросхема")).empty());
}

TEST_F(InstanceBusTest, RestoreBringsTheWindowBack) {
  auto mine = MakeMine(QStringLiteral("Книга"));
  mine->widget.showMinimized();
  EXPECT_TRUE(bus_->RestoreAndActivate(mine->handle));
  EXPECT_FALSE(mine->widget.isMinimized());
  EXPECT_TRUE(mine->widget.isVisible());
}

TEST_F(InstanceBusTest, ASendToACopyThatHangsGivesUpAtTheBound) {
  auto peer = StartPeer(QStringLiteral("Помощь"), {QStringLiteral("--hang-ms"), QStringLiteral("3000")});
  const auto w = bus_->FindWindowByCaption(QStringLiteral("Помощь"));
  ASSERT_TRUE(w);
  // Set after the lookup, so the short bound applies to the send alone. 300 ms run out long before
  // the peer's 3000 ms are over, so the send has to return false.
  bus_->SetSendTimeout(300);
  InstanceRecord r;
  r.text[0] = "x.htm";
  EXPECT_FALSE(bus_->SendRecord(*w, {}, r));
}

TEST_F(InstanceBusTest, ASilentCopyCostsOneShortWaitForAWholeRunOfLookups) {
  auto silent = StartPeer(QStringLiteral("Помощь"));
  auto live = StartPeer(QStringLiteral("Тезаурус"));
  // Stopped, it still has its endpoint: connections are accepted by the system, never answered.
  ASSERT_EQ(kill(static_cast<pid_t>(silent->Process().processId()), SIGSTOP), 0);
  QElapsedTimer t;
  t.start();
  // A closing sequence looks for several captions in a row.
  int found = 0;
  // Separate waits would add up: at 250 ms each, nine lookups would take 2250 ms and break the
  // bound of 2000. The bus therefore has to remember that a copy was silent.
  for (int i = 0; i < 9; ++i)
    if (bus_->FindWindowByCaption(QStringLiteral("Тезаурус"))) ++found;
  // Read before the peer is continued, so that only the lookups are measured.
  const qint64 took = t.elapsed();
  kill(static_cast<pid_t>(silent->Process().processId()), SIGCONT);
  EXPECT_EQ(found, 9);
  // One wait of a fraction of a second, not one per lookup.
  EXPECT_LT(took, 2000);
}

TEST_F(InstanceBusTest, AFloodOfIdleConnectionsNeverSilencesACopy) {
  auto peer = StartPeer(QStringLiteral("Помощь"));
  std::vector<std::unique_ptr<QLocalSocket>> idle;
  for (int i = 0; i < 300; ++i) {
    auto s = std::make_unique<QLocalSocket>();
    s->connectToServer(peer->Endpoint());
    // The result is ignored on purpose: with this many connections some may not get through, and
    // the test does not depend on how many do.
    s->waitForConnected(200);
    // Keeps the socket open; destroyed at the end of the loop step, it would disconnect and there
    // would be no flood.
    idle.push_back(std::move(s));
  }
  // Idle connections are dropped after a bounded time; the copy answers again after that.
  EXPECT_TRUE(QTest::qWaitFor([&] { return bus_->FindWindowByCaption(QStringLiteral("Помощь")).has_value(); }, 10000));
  EXPECT_EQ(peer->Process().state(), QProcess::Running);
}

TEST_F(InstanceBusTest, MalformedInputIsIgnoredAndThePeerKeepsServing) {
  auto peer = StartPeer(QStringLiteral("Помощь"));
  const QString endpoint = peer->Endpoint();
  // Sends one byte string over a connection of its own. The short wait for a reply gives the peer
  // time to read before abort() drops the connection; no reply is required.
  auto raw = [&](const QByteArray& bytes) {
    QLocalSocket s;
    s.connectToServer(endpoint);
    ASSERT_TRUE(s.waitForConnected(5000));
    s.write(bytes);
    s.waitForBytesWritten(5000);
    s.waitForReadyRead(300);
    s.abort();
  };
  // Lowest byte first, so le32(5) gives 05 00 00 00. It writes the length in front of each request
  // and the numbers inside it.
  auto le32 = [](quint32 v) {
    QByteArray b;
    for (int i = 0; i < 4; ++i) b.append(static_cast<char>(v >> (8 * i)));
    return b;
  };
  // Taken as a frame, "garb" is the length 0x62726167, with only three bytes behind it.
  raw(QByteArray("garbage"));
  raw(le32(0xFFFFFFF0u) + QByteArray(64, 'x'));              // absurd length
  raw(le32(5) + QByteArray("\x63\x01\x00\x00\x00", 5));       // unknown request
  // A record request whose record is one byte short, then one of kind 2.
  QByteArray shortRecord = QByteArray(1, 2) + le32(1) + le32(0) + le32(0) + QByteArray(839, 0);
  // The length in front is true: 1 + 3 * 4 + 839 = 852 bytes. Only the record inside is too short,
  // so the check of the frame's length alone cannot catch it.
  raw(le32(static_cast<quint32>(shortRecord.size())) + shortRecord);
  InstanceRecord kind2;
  kind2.text[0] = "a";
  auto bytes = kind2.Encode();
  // Everything but the first byte comes from a properly encoded record, so the kind is the sole
  // reason to refuse it.
  bytes[0] = 2;
  QByteArray badKind = QByteArray(1, 2) + le32(1) + le32(0) + le32(0) +
                       QByteArray(reinterpret_cast<const char*>(bytes.data()), 840);
  raw(le32(static_cast<quint32>(badKind.size())) + badKind);
  const auto w = bus_->FindWindowByCaption(QStringLiteral("Помощь"));
  ASSERT_TRUE(w);
  InstanceRecord good;
  good.text[0] = "ok.htm";
  EXPECT_TRUE(bus_->SendRecord(*w, {}, good));
  // WaitLine returns the first record line, so this also shows that neither of the two bad records
  // was handled: a report of one would have come earlier.
  EXPECT_TRUE(peer->WaitLine(QStringLiteral("record")).startsWith(QStringLiteral("record 0 1 0 ") + Hex("ok.htm")));
  EXPECT_EQ(peer->Process().state(), QProcess::Running);
}

TEST_F(InstanceBusTest, SocketsAreOpenToTheOwnerOnly) {
  const QFileInfo socket(bus_->EndpointName());
  ASSERT_TRUE(socket.exists());
  const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  // No bit for group or others may remain. The folder is checked too, since its permissions also
  // decide who reaches the sockets in it.
  EXPECT_EQ(socket.permissions() & others, QFileDevice::Permissions());
  EXPECT_EQ(QFileInfo(bus_->Folder()).permissions() & others, QFileDevice::Permissions());
}

// Needs root to run the other copy as another user.
TEST_F(InstanceBusTest, CopiesOfAnotherUserAreRefusedEvenWhenTheFilesAreOpen) {
  if (getuid() != 0 || !QFileInfo::exists(QStringLiteral("/usr/bin/setpriv"))) {
    GTEST_SKIP() << "needs root and setpriv";
  }
  auto mine = MakeMine(QStringLiteral("Книга"));
  // Open every door that file permissions give, so only the peer check stands in the way.
  const auto open = QFileDevice::Permissions(0x7777);
  ASSERT_TRUE(QFile::setPermissions(dir_.path(), open));
  ASSERT_TRUE(QFile::setPermissions(bus_->Folder(), open));
  ASSERT_TRUE(QFile::setPermissions(bus_->EndpointName(), open));
  QProcess other;
  other.start(QStringLiteral("/usr/bin/setpriv"),
              {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
               QStringLiteral(EB_PEER), QStringLiteral("send"), QStringLiteral("--bus"), bus_->Folder(),
               QStringLiteral("--caption"), QStringLiteral("Книга"), QStringLiteral("--text"), QStringLiteral("x.htm")});
  // The loop keeps running so that this bus can take the other user's connection and refuse it; a
  // blocked bus would also look like "notfound".
  ASSERT_TRUE(QTest::qWaitFor([&] { return other.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(QString::fromUtf8(other.readAllStandardOutput()).trimmed().toStdString(), "notfound");
  EXPECT_TRUE(mine->records.empty());
}

TEST_F(InstanceBusTest, EndpointsOfDeadCopiesAreSweptAndForeignPathsRefused) {
  const QString stale = bus_->Folder() + QStringLiteral("/999999999-0123456789abcdef.sock");
  QFile f(stale);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // Listing is what removes the stale file, so it has to come before the check below. It also has
  // to come before the peer starts, or the list would not be empty.
  EXPECT_TRUE(bus_->ListWindows().empty());
  EXPECT_FALSE(QFileInfo::exists(stale));
  // A handle naming a socket outside the bus folder is not connected to.
  auto peer = StartPeer(QStringLiteral("Помощь"));
  // The link has the same file name and leads to the peer's live socket, so the refusal can only
  // come from where the path lies. The last send, with the same window number and the real path,
  // shows that the peer does answer.
  const QString outside = dir_.path() + QStringLiteral("/") + QFileInfo(peer->Endpoint()).fileName();
  ASSERT_TRUE(QFile::link(peer->Endpoint(), outside));
  InstanceRecord r;
  r.text[0] = "x";
  EXPECT_FALSE(bus_->SendRecord({outside, 1}, {}, r));
  EXPECT_TRUE(bus_->SendRecord({peer->Endpoint(), 1}, {}, r));
}

TEST_F(InstanceBusTest, OwnWindowsAreFoundMostRecentlyShownFirstAndOnlyWhileVisible) {
  auto a = MakeMine(QStringLiteral("Увеличенная картинка"));
  auto b = MakeMine(QStringLiteral("увеличенная КАРТИНКА"));
  EXPECT_EQ(bus_->FindWindowByCaption(QStringLiteral("Увеличенная картинка")), b->handle);
  b->widget.hide();
  EXPECT_EQ(bus_->FindWindowByCaption(QStringLiteral("Увеличенная картинка")), a->handle);
  b->widget.show();
  EXPECT_EQ(bus_->FindWindowByCaption(QStringLiteral("Увеличенная картинка")), b->handle);
  // Activation moves a window to the front as showing does; `a` was not hidden or shown again.
  QApplication::setActiveWindow(&a->widget);
  EXPECT_EQ(bus_->FindWindowByCaption(QStringLiteral("Увеличенная картинка")), a->handle);
  const auto all = bus_->FindAllWindowsByCaption(QStringLiteral("увеличенная картинка"));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], a->handle);
  EXPECT_EQ(all[1], b->handle);
  a.reset();  // a destroyed window is forgotten
  EXPECT_EQ(bus_->FindAllWindowsByCaption(QStringLiteral("Увеличенная картинка")).size(), 1u);
}

TEST_F(InstanceBusTest, CaptionsCompareOnTheirFirst128Characters) {
  // 132 characters, of which a window's caption counts with the first 128.
  const QString longCaption = QString(128, u'ж') + QStringLiteral("tail");
  auto m = MakeMine(longCaption);
  EXPECT_TRUE(bus_->FindWindowByCaption(QString(128, u'Ж')));
  // The text searched for is not cut, so even the window's own full title does not match: 132
  // characters against 128.
  EXPECT_FALSE(bus_->FindWindowByCaption(longCaption));
  EXPECT_FALSE(bus_->FindWindowByCaption(QString(127, u'ж')));
  m->widget.setWindowTitle(QStringLiteral("Ёлка"));  // caption changes are followed
  EXPECT_TRUE(bus_->FindWindowByCaption(QStringLiteral("ёЛКА")));
  EXPECT_FALSE(bus_->FindWindowByCaption(QString()));
}

TEST_F(InstanceBusTest, MessagesToOwnWindowsRunAtOnceOrFromTheEventLoop) {
  auto m = MakeMine(QStringLiteral("Книга"));
  EXPECT_TRUE(bus_->SendUserMessage(m->handle, kMsgPictureReply, 1, m->handle));
  ASSERT_EQ(m->user.size(), 1u);
  // Unlike the send above, a post returns before the handler runs, and the message stays queued
  // until the event loop turns.
  EXPECT_TRUE(bus_->PostUserMessage(m->handle, kMsgPrintStored, 0, m->handle));
  EXPECT_EQ(m->user.size(), 1u);  // not yet: posted
  ASSERT_TRUE(QTest::qWaitFor([&] { return m->user.size() == 2; }, 5000));
  EXPECT_EQ(m->user[1].first, kMsgPrintStored);
  // A handler that throws does not reach the sender.
  InstanceHandlers throwing;
  throwing.record = [](const InstanceRecord&, const WindowHandle&) { throw std::runtime_error("x"); };
  QWidget w;
  const auto h = bus_->RegisterWindow(&w, throwing);
  InstanceRecord r;
  r.text[0] = "a";
  // True means that the record reached the window, not that its handler succeeded.
  EXPECT_TRUE(bus_->SendRecord(h, {}, r));
  // The endpoint is real but has no window of this number, so the send fails instead of going to
  // another window.
  EXPECT_FALSE(bus_->SendRecord({bus_->EndpointName(), 9999}, {}, r));
}

TEST_F(InstanceBusTest, TheFreeFunctionUsesTheCurrentBus) {
  auto m = MakeMine(QStringLiteral("Книга"));
  // The free function asks whichever bus is current; with none it finds nothing, although the
  // window is still registered.
  SetCurrentInstanceBus(nullptr);
  EXPECT_FALSE(FindWindowByCaption(QStringLiteral("Книга")));
  SetCurrentInstanceBus(bus_.get());
  EXPECT_EQ(FindWindowByCaption(QStringLiteral("книга")), m->handle);
  // The window `m` outlives the bus here, so its widget is later destroyed with no bus left to
  // tell.
  bus_.reset();  // a destroyed bus stops being current
  EXPECT_EQ(CurrentInstanceBus(), nullptr);
}

}  // namespace
}  // namespace eb
