// The other copy in the two-process tests. Modes:
//   window --bus F --caption C [--shows FILE] [--hang-ms N]   a registered window that answers
//   send --bus F --caption C --text T                         finds C and sends it an open-page record
//   lock --folder F --name N                                  takes a lock and holds it until killed
//   args OUT ARG...                                           writes its arguments to OUT, one per line
#include "peer_io.h"
#include "platform/instance_lock.h"
#include "platform/local_instance_bus.h"

#include <QApplication>
#include <QFile>
#include <QThread>
#include <QWidget>
#include <string>

namespace {

using eb::testsupport::Option;
using eb::testsupport::Say;

// Hex keeps a report on one line of plain ASCII whatever bytes the text holds: "a b" becomes
// 612062.
QString Hex(const std::string& bytes) {
  return QString::fromLatin1(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex());
}

// Serves one registered window from the event loop. The handlers print each thing that arrives, so
// a test can follow along by reading this process's output.
int RunWindow(QApplication& app, const QStringList& args) {
  eb::LocalInstanceBus bus(Option(args, QStringLiteral("--bus")));
  if (!bus.Start()) {
    Say(QStringLiteral("nobus"));
    return 2;
  }
  const QString shows = Option(args, QStringLiteral("--shows"));
  const int hangMs = Option(args, QStringLiteral("--hang-ms")).toInt();
  QWidget window;
  window.setWindowTitle(Option(args, QStringLiteral("--caption")));
  // Declared ahead of the handlers because the record handler captures it by reference;
  // RegisterWindow fills it in later.
  eb::WindowHandle self;
  eb::InstanceHandlers h;
  h.record = [&](const eb::InstanceRecord& r, const eb::WindowHandle& sender) {
    // The sleep comes before the report and the reply, so the sender sees neither until it is
    // over.
    if (hangMs > 0) QThread::msleep(static_cast<unsigned long>(hangMs));
    Say(QStringLiteral("record %1 %2 %3 %4 %5 %6")
            .arg(r.kind)
            .arg(r.count)
            .arg(r.type[0])
            .arg(Hex(r.text[0]), Hex(r.text[1]), Hex(r.text[2])));
    if (r.kind == eb::InstanceRecord::kOpenPage) {
      bus.PostUserMessage(sender, eb::kMsgPageShown, self.window, self);
    } else if (r.kind == eb::InstanceRecord::kPictureQuery) {
      // Yes needs both a first type of 0 and a text that equals the --shows value exactly, upper
      // and lower case included.
      const bool yes = r.type[0] == 0 && QString::fromLatin1(r.text[0].c_str()) == shows;
      const bool sent = bus.SendUserMessage(sender, eb::kMsgPictureReply, yes ? 1 : 0, self);
      Say(QStringLiteral("answered %1").arg(sent ? 1 : 0));
    }
  };
  h.user = [&](quint32 code, qint64 param, const eb::WindowHandle&) {
    Say(QStringLiteral("user %1 %2").arg(code).arg(param));
  };
  h.close = [&] {
    Say(QStringLiteral("closing"));
    // Closing the last visible window ends app.exec() by Qt's default, and the process exits with
    // it.
    window.close();
  };
  self = bus.RegisterWindow(&window, h);
  window.show();
  // Printed after registration, so a test that waits for this line can already look the window up
  // by its caption.
  Say(QStringLiteral("ready ") + bus.EndpointName());
  return app.exec();
}

// Exit code 1 means that no window has the caption. Once one is found the code is 0, and whether
// the record got through is told by the printed 1 or 0.
int RunSend(const QStringList& args) {
  eb::LocalInstanceBus bus(Option(args, QStringLiteral("--bus")));
  bus.Start();
  const auto target = bus.FindWindowByCaption(Option(args, QStringLiteral("--caption")));
  if (!target) {
    Say(QStringLiteral("notfound"));
    return 1;
  }
  eb::InstanceRecord r;
  r.kind = eb::InstanceRecord::kOpenPage;
  r.text[0] = Option(args, QStringLiteral("--text")).toStdString();
  // The sender handle is empty, as this process registers no window that could take an answer.
  Say(QStringLiteral("sent %1").arg(bus.SendRecord(*target, {}, r) ? 1 : 0));
  return 0;
}

int RunLock(const QStringList& args) {
  eb::SingleInstanceLock lock(Option(args, QStringLiteral("--name")),
                              Option(args, QStringLiteral("--folder")));
  if (!lock.TryAcquire()) {
    Say(QStringLiteral("busy"));
    return 1;
  }
  Say(QStringLiteral("locked"));
  // The loop has no exit, so the lock's destructor never runs and the lock is held until the
  // process is killed.
  for (;;) QThread::sleep(1);
}

// The output path is argument 2 and the words to write start at 3. With none given, the file is
// still created, empty.
int RunArgs(const QStringList& args) {
  if (args.size() < 3) return 2;
  QFile out(args[2]);
  if (!out.open(QIODevice::WriteOnly)) return 2;
  for (qsizetype i = 3; i < args.size(); ++i) out.write(args[i].toUtf8() + '\n');
  return 0;
}

}  // namespace

// QApplication comes first because it takes Qt's own options out of the argument list before the
// mode is read. A missing or unknown mode gives exit code 2.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  const QString mode = args.value(1);
  if (mode == QLatin1String("window")) return RunWindow(app, args);
  if (mode == QLatin1String("send")) return RunSend(args);
  if (mode == QLatin1String("lock")) return RunLock(args);
  if (mode == QLatin1String("args")) return RunArgs(args);
  return 2;
}
