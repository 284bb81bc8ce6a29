// Preloaded into both programs of bench_startup (LD_PRELOAD). When the application object is made
// it watches for the first exposed top-level window; the event loop's next turn after it (the
// window painted) is the "shown" time. After EB_PROBE_SETTLE_MS it reads the peak resident memory,
// clicks at EB_PROBE_CLICK (window coordinates) through the same entry as the platform's pointer
// events, waits EB_PROBE_AFTER_MS, reads the peak again and ends the process. The figures go to
// the file EB_PROBE_OUT as one line of key=value pairs; EB_PROBE_GRAB names a picture file for
// what the window showed at the end, EB_PROBE_SMAPS and EB_PROBE_SMAPS_END copies of the memory
// map at the first and the second reading.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPointF>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

// Qt's own entry for synthetic pointer events (what QTest uses).
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace {

long long NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// VmHWM of this process, KiB.
long PeakKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// Shared objects mapped, and whether the GStreamer stack is among them.
void Libraries(int* count, bool* gst) {
    QFile f(QStringLiteral("/proc/self/maps"));
    *count = 0;
    *gst = false;
    if (!f.open(QIODevice::ReadOnly)) return;
    QList<QByteArray> seen;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0 || !line.contains(".so")) continue;
        const QByteArray path = line.mid(slash);
        if (seen.contains(path)) continue;
        seen.append(path);
        if (path.contains("libgstreamer")) *gst = true;
    }
    *count = static_cast<int>(seen.size());
}

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

class Probe final : public QObject {
public:
    explicit Probe(long long appNs) : appNs_(appNs) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (done_ || e->type() != QEvent::Expose) return false;
        auto* w = qobject_cast<QWindow*>(o);
        if (!w || w->parent() || !w->isExposed()) return false;
        done_ = true;
        window_ = w;
        QTimer::singleShot(0, this, [this] {
            shownNs_ = NowNs();
            QTimer::singleShot(EnvInt("EB_PROBE_SETTLE_MS", 1000), this, [this] { Click(); });
        });
        return false;
    }

private:
    void Click() {
        coverKiB_ = PeakKiB();
        if (const char* smaps = std::getenv("EB_PROBE_SMAPS")) {
            QFile in(QStringLiteral("/proc/self/smaps")), out(QString::fromLocal8Bit(smaps));
            if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) out.write(in.readAll());
        }
        Libraries(&coverLibs_, &coverGst_);
        if (QWindow* w = window_) {
            int x = w->width() / 2, y = w->height() / 2;
            if (const char* c = std::getenv("EB_PROBE_CLICK")) std::sscanf(c, "%d,%d", &x, &y);
            const QPointF local(x, y), global = w->mapToGlobal(QPoint(x, y));
            qt_handleMouseEvent(w, local, global, Qt::NoButton, Qt::NoButton, QEvent::MouseMove, {}, 1);
            qt_handleMouseEvent(w, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, 2);
            qt_handleMouseEvent(w, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {}, 90);
        }
        QTimer::singleShot(EnvInt("EB_PROBE_AFTER_MS", 1500), this, [this] { Finish(); });
    }

    void Finish() {
        if (const char* smaps = std::getenv("EB_PROBE_SMAPS_END")) {
            QFile in(QStringLiteral("/proc/self/smaps")), out(QString::fromLocal8Bit(smaps));
            if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) out.write(in.readAll());
        }
        int libs = 0;
        bool gst = false;
        Libraries(&libs, &gst);
        if (const char* out = std::getenv("EB_PROBE_OUT")) {
            if (FILE* f = std::fopen(out, "w")) {
                std::fprintf(f, "app_ns=%lld shown_ns=%lld cover_kib=%ld cover_libs=%d cover_gst=%d click_kib=%ld click_libs=%d click_gst=%d\n",
                             appNs_, shownNs_, coverKiB_, coverLibs_, coverGst_ ? 1 : 0, PeakKiB(), libs, gst ? 1 : 0);
                std::fclose(f);
            }
        }
        // EB_PROBE_GRAB=file.png: what the window showed at the end, to check the click's effect.
        if (const char* grab = std::getenv("EB_PROBE_GRAB"); grab && window_)
            if (QScreen* s = window_->screen()) s->grabWindow(window_->winId()).save(QString::fromLocal8Bit(grab));
        std::fflush(nullptr);
        _exit(0);  // the shutdown is not what is measured
    }

    long long appNs_ = 0;  // when the application object was made
    bool done_ = false;
    QPointer<QWindow> window_;
    long long shownNs_ = 0;
    long coverKiB_ = 0;
    int coverLibs_ = 0;
    bool coverGst_ = false;
};

void StartProbe() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    auto* probe = new Probe(NowNs());
    probe->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
