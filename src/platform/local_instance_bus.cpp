#include "platform/local_instance_bus.h"

#include "platform/runtime_folder.h"

#include "platform/local_windows.h"
#include "platform/nested_loop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QThread>
#include <QTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace eb {

namespace {

// Wire form: every frame is a 32-bit little-endian length followed by that many bytes. A request
// is one frame on a connection of its own; the reply (for sends) is one frame back.
enum Op : quint8 {
  kOpList = 1,
  kOpRecord = 2,
  kOpSendUser = 3,
  kOpPostUser = 4,
  kOpClose = 5,
  kOpActivate = 6,
  kOpReply = 0x80,
};

constexpr quint32 kMaxFrame = 1u << 20;
constexpr int kMaxEndpointBytes = 1024;
constexpr int kListTimeoutMs = 300;
// A peer that did not answer a lookup is not asked again for this long: a closing sequence
// makes many lookups in a row, and each would wait for the same silent copy.
constexpr qint64 kSilentPeerMs = 5000;
// Connections of other copies: each is served at once, so one that stays idle this long is a
// stuck or hostile peer; and no more than this many are held at a time.
constexpr int kIdleConnectionMs = 3000;
constexpr std::size_t kMaxConnections = 64;
// A posted message to a copy whose queue of connections is full is tried again, within a bound.
constexpr int kPostAttempts = 20;

class Writer {
public:
  void U8(quint8 v) { b_.append(static_cast<char>(v)); }
  void U32(quint32 v) {
    for (int i = 0; i < 4; ++i) b_.append(static_cast<char>(v >> (8 * i)));
  }
  void I64(qint64 v) {
    const auto u = static_cast<quint64>(v);
    for (int i = 0; i < 8; ++i) b_.append(static_cast<char>(u >> (8 * i)));
  }
  void Str(const QString& s) {
    const QByteArray u = s.toUtf8();
    U32(static_cast<quint32>(u.size()));
    b_.append(u);
  }
  void Raw(const void* p, qsizetype n) { b_.append(static_cast<const char*>(p), n); }
  void Handle(const WindowHandle& h) {
    Str(h.endpoint);
    U32(h.window);
  }
  QByteArray Frame() const {
    Writer w;
    w.U32(static_cast<quint32>(b_.size()));
    return w.b_ + b_;
  }

private:
  QByteArray b_;
};

// A user message is framed alike whether it is sent (answered) or posted.
QByteArray UserMessageFrame(quint8 op, const WindowHandle& target, quint32 code, qint64 param,
                            const WindowHandle& sender) {
  Writer w;
  w.U8(op);
  w.U32(target.window);
  w.Handle(sender);
  w.U32(code);
  w.I64(param);
  return w.Frame();
}

class Reader {
public:
  explicit Reader(QByteArrayView b) : b_(b) {}
  bool Ok() const { return ok_; }
  bool AtEnd() const { return at_ == b_.size(); }
  quint8 U8() { return Need(1) ? static_cast<quint8>(b_[at_++]) : 0; }
  quint32 U32() {
    if (!Need(4)) return 0;
    quint32 v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<quint32>(static_cast<quint8>(b_[at_++])) << (8 * i);
    return v;
  }
  qint64 I64() {
    if (!Need(8)) return 0;
    quint64 v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<quint64>(static_cast<quint8>(b_[at_++])) << (8 * i);
    return static_cast<qint64>(v);
  }
  QString Str(qsizetype max) {
    const quint32 n = U32();
    if (!ok_ || n > static_cast<quint32>(max) || !Need(n)) {
      ok_ = false;
      return {};
    }
    const QString s = QString::fromUtf8(b_.sliced(at_, n));
    at_ += n;
    return s;
  }
  QByteArrayView Raw(qsizetype n) {
    if (!Need(n)) return {};
    const QByteArrayView v = b_.sliced(at_, n);
    at_ += n;
    return v;
  }
  WindowHandle Handle() {
    WindowHandle h;
    h.endpoint = Str(kMaxEndpointBytes);
    h.window = U32();
    return h;
  }

private:
  bool Need(qsizetype n) {
    if (!ok_ || n < 0 || b_.size() - at_ < n) ok_ = false;
    return ok_;
  }
  QByteArrayView b_;
  qsizetype at_ = 0;
  bool ok_ = true;
};

bool PeerIsSameUser(qintptr fd) {
  if (fd < 0) return false;
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid();
}

// "<pid>-<16 hex digits>.sock": the pid of the copy that made it, or 0 for another name.
long EndpointPid(const QString& fileName) {
  static constexpr QLatin1StringView kSuffix(".sock");
  if (!fileName.endsWith(kSuffix)) return 0;
  const QStringView stem = QStringView(fileName).chopped(kSuffix.size());
  const qsizetype dash = stem.indexOf(QLatin1Char('-'));
  if (dash <= 0 || stem.size() - dash - 1 != 16) return 0;
  long pid = 0;
  for (QChar c : stem.first(dash)) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9') || pid > 100000000L) return 0;
    pid = pid * 10 + (c.unicode() - '0');
  }
  for (QChar c : stem.sliced(dash + 1))
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')))) return 0;
  return pid > 0 ? pid : 0;
}

// A complete frame in the socket's buffer, or nothing yet.
std::optional<QByteArray> TakeFrame(QLocalSocket& s, bool* bad) {
  if (s.bytesAvailable() < 4) return std::nullopt;
  QByteArray head = s.peek(4);
  Reader r(head);
  const quint32 n = r.U32();
  if (n > kMaxFrame) {
    *bad = true;
    return std::nullopt;
  }
  if (s.bytesAvailable() < 4 + static_cast<qint64>(n)) return std::nullopt;
  s.read(4);
  return s.read(n);
}

}  // namespace

struct LocalInstanceBus::Impl {
  LocalInstanceBus* q = nullptr;
  QString folder;
  QString endpoint;
  detail::LocalWindowTable windows;
  QLocalServer server;
  std::vector<QPointer<QLocalSocket>> connections;
  int timeoutMs = 5000;
  QHash<QString, qint64> silentUntil;  // peer endpoint -> when it may be asked again
  QTimer watchdog;
  // The folder held open, for endpoint paths longer than a socket address holds (a long home
  // folder): they are reached through /proc/self/fd/<fd>/<name>, which names the same file.
  int folderFd = -1;

  ~Impl() {
    if (folderFd >= 0) ::close(folderFd);
  }

  // The path a socket is bound or connected by: the endpoint itself when it fits an address.
  QString SocketPath(const QString& e) const {
    if (QFile::encodeName(e).size() < static_cast<qsizetype>(sizeof(sockaddr_un{}.sun_path)) || folderFd < 0) return e;
    return QStringLiteral("/proc/self/fd/%1/%2").arg(folderFd).arg(QFileInfo(e).fileName());
  }

  bool AcceptableEndpoint(const QString& e) const {
    if (e == endpoint) return true;
    const QFileInfo info(e);
    return QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(folder) && EndpointPid(info.fileName()) > 0;
  }

  static bool OwnerAlive(const QString& e) {
    const long pid = EndpointPid(QFileInfo(e).fileName());
    if (pid <= 0) return true;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
  }

  void RemoveIfStale(const QString& e) {
    if (e != endpoint && !OwnerAlive(e)) QFile::remove(e);
  }

  QStringList Peers() const {
    QStringList peers;
    const QDir dir(folder);
    // No name filter: Qt matches one with a regular expression (its engine is loaded for it).
    for (const QString& name : dir.entryList(QDir::System | QDir::Files)) {
      const QString e = dir.filePath(name);
      if (e != endpoint && EndpointPid(name) > 0) peers.append(e);
    }
    return peers;
  }

  // --- receiving ---------------------------------------------------------------------------

  void OnNewConnection() {
    while (QLocalSocket* s = server.nextPendingConnection()) {
      if (!PeerIsSameUser(s->socketDescriptor())) {
        s->abort();
        DeleteWhenUnwound(s);
        continue;
      }
      std::erase_if(connections, [](const QPointer<QLocalSocket>& p) { return p.isNull(); });
      // At the cap the oldest idle connection makes room: a flood of idle ones must not keep
      // out the copy that asks something now.
      if (connections.size() >= kMaxConnections) {
        auto idle = std::find_if(connections.begin(), connections.end(),
                                 [](const QPointer<QLocalSocket>& c) { return !c->property("eb_busy").toBool(); });
        if (idle == connections.end()) {
          s->abort();
          DeleteWhenUnwound(s);
          continue;
        }
        QLocalSocket* old = *idle;
        connections.erase(idle);
        old->abort();
      }
      connections.emplace_back(s);
      QObject::connect(s, &QLocalSocket::readyRead, q, [this, s] { OnReadable(s); });
      // A request's handler may wait (a sound played to its end): the socket stays until it returns.
      QObject::connect(s, &QLocalSocket::disconnected, s, [s] { DeleteWhenUnwound(s); });
      // The timer dies with the socket; it only fires for a connection that is still open.
      QTimer::singleShot(kIdleConnectionMs, s, [s] {
        if (!s->property("eb_busy").toBool()) s->abort();
      });
      if (s->bytesAvailable() > 0) OnReadable(s);
    }
    std::erase_if(connections, [](const QPointer<QLocalSocket>& p) { return p.isNull(); });
  }

  void OnReadable(QLocalSocket* s) {
    if (s->property("eb_busy").toBool() || s->property("eb_done").toBool()) return;
    bool bad = false;
    const auto frame = TakeFrame(*s, &bad);
    if (bad) {
      s->abort();
      return;
    }
    if (!frame) return;
    s->setProperty("eb_busy", true);
    QPointer<QLocalSocket> guard(s);
    const std::optional<QByteArray> reply = Handle(*frame);
    if (!guard) return;
    s->setProperty("eb_busy", false);
    s->setProperty("eb_done", true);
    if (reply) {
      s->write(*reply);
      s->flush();
    }
    s->disconnectFromServer();
  }

  // One request; the reply frame for requests that have one.
  std::optional<QByteArray> Handle(const QByteArray& frame) {
    Reader r(frame);
    const quint8 op = r.U8();
    const quint32 window = r.U32();
    Writer w;
    w.U8(kOpReply);
    switch (op) {
      case kOpList: {
        if (!r.Ok() || !r.AtEnd()) return std::nullopt;
        const auto list = windows.List();
        w.U8(1);
        w.U32(static_cast<quint32>(list.size()));
        for (const WindowInfo& i : list) {
          w.U32(i.handle.window);
          w.U8(i.visible ? 1 : 0);
          w.I64(i.activated);
          w.Str(i.caption);
        }
        return w.Frame();
      }
      case kOpRecord: {
        const WindowHandle sender = r.Handle();
        const QByteArrayView raw = r.Raw(InstanceRecord::kSize);
        if (!r.Ok() || !r.AtEnd()) return std::nullopt;
        const auto record = InstanceRecord::Decode(raw.data(), static_cast<std::size_t>(raw.size()));
        const bool ok = record && windows.DeliverRecord(window, *record, sender);
        w.U8(ok ? 1 : 0);
        return w.Frame();
      }
      case kOpSendUser:
      case kOpPostUser: {
        const WindowHandle sender = r.Handle();
        const quint32 code = r.U32();
        const qint64 param = r.I64();
        if (!r.Ok() || !r.AtEnd()) return std::nullopt;
        if (op == kOpPostUser) {
          windows.PostUser(window, code, param, sender);
          return std::nullopt;
        }
        w.U8(windows.DeliverUser(window, code, param, sender) ? 1 : 0);
        return w.Frame();
      }
      case kOpClose:
      case kOpActivate: {
        if (!r.Ok() || !r.AtEnd()) return std::nullopt;
        const bool ok = op == kOpClose ? windows.DeliverClose(window) : windows.DeliverActivate(window);
        w.U8(ok ? 1 : 0);
        return w.Frame();
      }
      default:
        return std::nullopt;
    }
  }

  // Serves requests to this process's windows while it waits for an answer of its own, so that
  // two copies that send to each other at once, or a receiver that answers with a send, do not
  // wait for each other until the bound runs out.
  void Pump() {
    if (!server.isListening()) return;
    bool timedOut = false;
    if (server.hasPendingConnections() || server.waitForNewConnection(0, &timedOut)) OnNewConnection();
    const auto open = connections;
    for (const QPointer<QLocalSocket>& s : open) {
      if (!s || s->property("eb_busy").toBool() || s->property("eb_done").toBool()) continue;
      if (s->bytesAvailable() > 0 || s->waitForReadyRead(0)) {
        if (s) OnReadable(s);
      }
    }
  }

  // --- sending -----------------------------------------------------------------------------

  // Sends one request frame; the reply body (without its length) when `wantReply`.
  std::optional<QByteArray> Request(const QString& target, const QByteArray& frame, bool wantReply,
                                    int timeoutMs) {
    if (!AcceptableEndpoint(target) || target == endpoint) return std::nullopt;
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket s;
    s.connectToServer(SocketPath(target));
    if (!s.waitForConnected(std::max<qint64>(1, deadline.remainingTime()))) {
      RemoveIfStale(target);
      return std::nullopt;
    }
    if (!PeerIsSameUser(s.socketDescriptor())) return std::nullopt;
    s.write(frame);
    while (s.bytesToWrite() > 0) {
      if (deadline.hasExpired() || !s.waitForBytesWritten(10)) {
        if (deadline.hasExpired() || s.state() != QLocalSocket::ConnectedState) return std::nullopt;
      }
    }
    if (!wantReply) {
      s.disconnectFromServer();
      return QByteArray();
    }
    for (;;) {
      bool bad = false;
      if (auto reply = TakeFrame(s, &bad)) return reply;
      if (bad || deadline.hasExpired()) return std::nullopt;
      if (s.state() != QLocalSocket::ConnectedState && s.bytesAvailable() == 0) return std::nullopt;
      s.waitForReadyRead(5);
      Pump();
    }
  }

  bool RequestOk(const WindowHandle& target, const QByteArray& frame) {
    const auto reply = Request(target.endpoint, frame, true, timeoutMs);
    if (!reply) return false;
    Reader r(*reply);
    const bool ok = r.U8() == kOpReply && r.U8() == 1;
    return r.Ok() && r.AtEnd() && ok;
  }

  std::vector<WindowInfo> ListPeer(const QString& peer) {
    Writer w;
    w.U8(kOpList);
    w.U32(0);
    std::vector<WindowInfo> out;
    const auto quiet = silentUntil.constFind(peer);
    if (quiet != silentUntil.constEnd() && QDateTime::currentMSecsSinceEpoch() < *quiet) return out;
    const auto reply = Request(peer, w.Frame(), true, std::min(timeoutMs, kListTimeoutMs));
    if (!reply) {
      if (QFileInfo::exists(peer)) silentUntil.insert(peer, QDateTime::currentMSecsSinceEpoch() + kSilentPeerMs);
      return out;
    }
    silentUntil.remove(peer);
    Reader r(*reply);
    if (r.U8() != kOpReply || r.U8() != 1) return out;
    const quint32 n = r.U32();
    for (quint32 i = 0; i < n && r.Ok(); ++i) {
      WindowInfo info;
      info.handle = {peer, r.U32()};
      info.visible = r.U8() != 0;
      info.activated = r.I64();
      info.caption = r.Str(4 * kCaptionChars).left(kCaptionChars);
      if (r.Ok()) out.push_back(std::move(info));
    }
    return out;
  }
};

LocalInstanceBus::LocalInstanceBus(const QString& folder, QObject* parent)
    : QObject(parent), d_(std::make_unique<Impl>()) {
  d_->q = this;
  d_->folder = folder;
  if (d_->folder.isEmpty()) {
    // No private folder: no endpoint is made, so nothing of ours lies where others can reach it.
    const QString runtime = PrivateRuntimeFolder();
    if (!runtime.isEmpty()) d_->folder = QDir(runtime).filePath(QStringLiteral("quillstone-bus"));
  }
  if (!d_->folder.isEmpty()) d_->folder = QDir::cleanPath(QDir(d_->folder).absolutePath());
  d_->endpoint = QDir(d_->folder).filePath(
      QStringLiteral("%1-%2.sock")
          .arg(QCoreApplication::applicationPid())
          .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')));
  d_->windows.SetEndpoint(d_->endpoint);
  d_->server.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&d_->server, &QLocalServer::newConnection, this, [this] { d_->OnNewConnection(); });
}

LocalInstanceBus::~LocalInstanceBus() {
  if (CurrentInstanceBus() == this) SetCurrentInstanceBus(nullptr);
  // No handler of ours may run for a connection torn down with us.
  d_->server.disconnect();
  for (const QPointer<QLocalSocket>& s : d_->connections) {
    if (s) s->disconnect();
  }
  d_->connections.clear();
  d_->server.close();
  QFile::remove(d_->endpoint);
}

bool LocalInstanceBus::Start() {
  if (d_->server.isListening()) return true;
  if (d_->folder.isEmpty() || !QDir().mkpath(d_->folder)) return false;
  QFileInfo info(d_->folder);
  // Only a folder of our own, open to no one else, may hold the sockets.
  if (info.isSymLink() || info.ownerId() != getuid()) return false;
  QFile::setPermissions(d_->folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
  for (const QString& peer : d_->Peers()) d_->RemoveIfStale(peer);
  d_->server.setMaxPendingConnections(256);
  if (d_->folderFd < 0) d_->folderFd = ::open(QFile::encodeName(d_->folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (!d_->server.listen(d_->SocketPath(d_->endpoint))) return false;
  // A failed accept (out of descriptors) makes the server stop listening: listen again, so this
  // copy stays reachable once descriptors are free.
  d_->watchdog.setInterval(1000);
  QObject::connect(&d_->watchdog, &QTimer::timeout, this, [this] {
    if (d_->server.isListening()) return;
    QLocalServer::removeServer(d_->endpoint);
    d_->server.listen(d_->SocketPath(d_->endpoint));
  });
  d_->watchdog.start();
  return true;
}

std::optional<QByteArray> LocalInstanceBus::HandleFrame(const QByteArray& frame) { return d_->Handle(frame); }

QString LocalInstanceBus::EndpointName() const { return d_->endpoint; }
QString LocalInstanceBus::Folder() const { return d_->folder; }
void LocalInstanceBus::SetSendTimeout(int ms) { d_->timeoutMs = std::max(1, ms); }

WindowHandle LocalInstanceBus::RegisterWindow(QWidget* window, InstanceHandlers handlers) {
  return d_->windows.Register(window, std::move(handlers));
}

void LocalInstanceBus::UnregisterWindow(QWidget* window) { d_->windows.Unregister(window); }

WindowHandle LocalInstanceBus::HandleOf(const QWidget* window) const {
  return d_->windows.HandleOf(window);
}

std::vector<WindowInfo> LocalInstanceBus::ListWindows() {
  std::vector<WindowInfo> all = d_->windows.List();
  for (const QString& peer : d_->Peers()) {
    auto theirs = d_->ListPeer(peer);
    all.insert(all.end(), std::make_move_iterator(theirs.begin()),
               std::make_move_iterator(theirs.end()));
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const WindowInfo& a, const WindowInfo& b) { return a.activated > b.activated; });
  return all;
}

bool LocalInstanceBus::SendRecord(const WindowHandle& target, const WindowHandle& sender,
                                  const InstanceRecord& record) {
  if (target.endpoint == d_->endpoint) return d_->windows.DeliverRecord(target.window, record, sender);
  Writer w;
  w.U8(kOpRecord);
  w.U32(target.window);
  w.Handle(sender);
  const auto bytes = record.Encode();
  w.Raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return d_->RequestOk(target, w.Frame());
}

bool LocalInstanceBus::SendUserMessage(const WindowHandle& target, quint32 code, qint64 param,
                                       const WindowHandle& sender) {
  if (target.endpoint == d_->endpoint) return d_->windows.DeliverUser(target.window, code, param, sender);
  return d_->RequestOk(target, UserMessageFrame(kOpSendUser, target, code, param, sender));
}

bool LocalInstanceBus::PostUserMessage(const WindowHandle& target, quint32 code, qint64 param,
                                       const WindowHandle& sender) {
  if (target.endpoint == d_->endpoint) return d_->windows.PostUser(target.window, code, param, sender);
  const QByteArray frame = UserMessageFrame(kOpPostUser, target, code, param, sender);
  QDeadlineTimer deadline(d_->timeoutMs);
  for (int attempt = 0; attempt < kPostAttempts; ++attempt) {
    if (d_->Request(target.endpoint, frame, false, std::max<int>(1, int(deadline.remainingTime()))).has_value())
      return true;
    // Refused: the receiver's queue is full (a burst) or it is gone. Gone ends the retries.
    if (deadline.hasExpired() || !QFileInfo::exists(target.endpoint)) return false;
    d_->Pump();
    QThread::msleep(static_cast<unsigned long>(2 + 3 * attempt));
  }
  return false;
}

bool LocalInstanceBus::SendClose(const WindowHandle& target) {
  if (target.endpoint == d_->endpoint) return d_->windows.DeliverClose(target.window);
  Writer w;
  w.U8(kOpClose);
  w.U32(target.window);
  return d_->RequestOk(target, w.Frame());
}

bool LocalInstanceBus::RestoreAndActivate(const WindowHandle& target) {
  if (target.endpoint == d_->endpoint) return d_->windows.DeliverActivate(target.window);
  Writer w;
  w.U8(kOpActivate);
  w.U32(target.window);
  return d_->RequestOk(target, w.Frame());
}

}  // namespace eb
