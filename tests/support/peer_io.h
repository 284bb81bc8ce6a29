#pragma once
// Command line and output of the helper programs that play another copy in two-process tests.
#include <QString>
#include <QStringList>

namespace eb::testsupport {

// The value after the option name; empty when the option or its value is missing.
QString Option(const QStringList& args, const QString& name);

// One line on stdout, flushed at once: the test reads it while the helper runs on.
void Say(const QString& line);

}  // namespace eb::testsupport
