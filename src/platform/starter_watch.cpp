/*
 * Passes this process's id to child processes through an environment variable and, in a child,
 * watches the process so named. The constructor takes one of three paths: a notifier on a process
 * descriptor, an end queued at once, or a poll. All of them finish in End(), which runs the
 * callback at most once.
 */
#include "platform/starter_watch.h"

#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace eb {

namespace {
// setenv beside a thread in getenv can free the block that thread reads: the name is kept here.
std::atomic<long long> g_namedCopy{0};
}  // namespace

void NameThisCopyForItsChildren() { g_namedCopy = static_cast<long long>(::getpid()); }

QProcessEnvironment StarterEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (const long long pid = g_namedCopy.load()) environment.insert(QString::fromLatin1(kStarterVariable), QString::number(pid));
    return environment;
}

TStarterWatch::TStarterWatch(std::function<void()> ended, QObject* parent) : QObject(parent), ended_(std::move(ended)) {
    bool ok = false;
    pid_ = qEnvironmentVariable(kStarterVariable).toLongLong(&ok);
    if (!ok || pid_ <= 0 || pid_ == ::getpid()) return;
    watching_ = true;
#ifdef SYS_pidfd_open
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid_), 0));
#else
    errno = ENOSYS;
#endif
    if (pidfd_ >= 0) {
        notifier_ = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { End(); });
        return;
    }
    // Already gone: the zero timer holds the callback back until the event loop runs, after
    // construction.
    if (errno == ESRCH) {
        QTimer::singleShot(0, this, [this] { End(); });
        return;
    }
    // No process descriptors: ask once a second whether the process is still there.
    poll_ = new QTimer(this);
    connect(poll_, &QTimer::timeout, this, [this] {
        // Signal 0 only tests existence; another error, such as EPERM, does not mean the process
        // has gone.
        if (::kill(static_cast<pid_t>(pid_), 0) != 0 && errno == ESRCH) End();
    });
    poll_->start(1000);
}

TStarterWatch::~TStarterWatch() {
    // The notifier goes before its descriptor is closed; as a child object it would be deleted
    // only later.
    delete notifier_;
    if (pidfd_ >= 0) ::close(pidfd_);
}

void TStarterWatch::End() {
    if (!watching_) return;
    watching_ = false;
    // The descriptor stays readable, so an enabled notifier would keep firing.
    if (notifier_) notifier_->setEnabled(false);
    if (poll_) poll_->stop();
    if (ended_) ended_();
}

}  // namespace eb
