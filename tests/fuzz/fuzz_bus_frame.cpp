// Arbitrary bytes as a request frame of another copy: decoded, answered or refused; nothing may
// crash, read out of bounds or reach a window with a half-read request.
#include <QCoreApplication>
#include <QWidget>
#include <QApplication>

#include <cstddef>
#include <cstdint>

#include "platform/local_instance_bus.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libfreetype\nleak:libglib\nleak:libgobject\nleak:libdbus\nleak:libxkbcommon\n";
}

namespace {

struct Bus {
    Bus() {
        static int argc = 1;
        static char name[] = "fuzz_bus_frame";
        static char* argv[] = {name, nullptr};
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
        bus = new eb::LocalInstanceBus(QStringLiteral("/nonexistent-fuzz-bus"));
        window = new QWidget;
        window->setWindowTitle(QStringLiteral("Помощь"));
        eb::InstanceHandlers h;
        h.record = [](const eb::InstanceRecord&, const eb::WindowHandle&) {};
        h.user = [](quint32, qint64, const eb::WindowHandle&) {};
        h.close = [] {};
        bus->RegisterWindow(window, h);
    }
    QApplication* app;
    eb::LocalInstanceBus* bus;
    QWidget* window;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Bus b;
    (void)b.bus->HandleFrame(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
