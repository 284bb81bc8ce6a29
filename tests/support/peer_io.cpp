/*
 * Finds option values in an argument list and prints UTF-8 lines that reach the reading process at
 * once.
 */
#include "peer_io.h"

#include <cstdio>

namespace eb::testsupport {

QString Option(const QStringList& args, const QString& name) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

void Say(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

}  // namespace eb::testsupport
