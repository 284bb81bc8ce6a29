#include "platform/quiet_output.h"

#include <QtGlobal>
#include <QByteArray>
#include <QString>

#include <cstdio>
#include <dlfcn.h>

namespace eb {

namespace {

// libasound prints every failed probe of a missing card through this handler unless it is
// replaced; sounds are then skipped without a word, as a dropped sound is.
extern "C" void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

// GLib's log handler (GStreamer's warnings come through it).
extern "C" void SilentGLog(const char*, int, const char*, void*) {}
using GLogFunc = void (*)(const char*, int, const char*, void*);
using SetGLogDefault = GLogFunc (*)(GLogFunc, void*);

void QtHandler(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
        std::abort();
    }
}

void SilenceAlsa() {
    // Loaded here only when the sound stack is installed at all; never a link dependency.
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return;
    if (auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&SilentAlsaError);
}

void SilenceGLib() {
    void* self = dlopen(nullptr, RTLD_NOW);
    if (!self) return;
    if (auto set = reinterpret_cast<SetGLogDefault>(dlsym(self, "g_log_set_default_handler"))) set(&SilentGLog, nullptr);
}

bool& Quiet() {
    static bool quiet = false;
    return quiet;
}

}  // namespace

void QuietPlatformOutput(bool verbose) {
    if (verbose) return;
    Quiet() = true;
    qInstallMessageHandler(&QtHandler);
    SilenceGLib();
    // The PulseAudio client library logs by this variable only.
    if (qEnvironmentVariableIsEmpty("PULSE_LOG")) qputenv("PULSE_LOG", "0");
    // OpenAL Soft (one of the sinks GStreamer may try) logs by this one.
    if (qEnvironmentVariableIsEmpty("ALSOFT_LOGLEVEL")) qputenv("ALSOFT_LOGLEVEL", "0");
}

void QuietMediaFrameworkOutput() {
    static bool done = false;
    if (done || !Quiet()) return;
    done = true;
    SilenceAlsa();
}

}  // namespace eb
