/*
 * Hands links, files, programs and copies of this program to the system, and tells by a bool
 * whether the hand-over succeeded, not how the thing started fared later. Copies are built from
 * two process-wide values, the self arguments and the self executable; they have no lock, so they
 * are to be set before another thread reads them.
 */
#include "platform/system_shell.h"

#include "platform/starter_watch.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace eb {

namespace {
QStringList g_selfArguments;
QString g_selfExecutable;
}  // namespace

void SetSelfArguments(const QStringList& arguments) { g_selfArguments = arguments; }
QStringList SelfArguments() { return g_selfArguments; }
void SetSelfExecutable(const QString& path) { g_selfExecutable = path; }
QString SelfExecutable() {
  if (!g_selfExecutable.isEmpty()) return g_selfExecutable;
  // Qt knows this path only once the application object exists.
  return QCoreApplication::applicationFilePath();
}

bool IsSystemLink(const QUrl& url) {
  const QString s = url.scheme().toLower();
  return url.isValid() && (s == QLatin1String("http") || s == QLatin1String("https") || s == QLatin1String("mailto"));
}

bool QtSystemShell::OpenUrl(const QUrl& url) {
  if (!url.isValid() || url.isEmpty()) return false;
  return QDesktopServices::openUrl(url);
}

bool QtSystemShell::OpenFile(const QString& nativePath) {
  if (nativePath.isEmpty() || !QFileInfo::exists(nativePath)) return false;
  // The path is made absolute because a file URL has no current folder to resolve it against.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(nativePath).absoluteFilePath()));
}

bool QtSystemShell::StartProgram(const QString& program, const QStringList& arguments,
                                 const QString& workingFolder) {
  if (program.isEmpty()) return false;
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  if (!workingFolder.isEmpty()) process.setWorkingDirectory(workingFolder);
  return process.startDetached();
}

bool QtSystemShell::StartSelf(const QStringList& arguments) {
  QProcess process;
  process.setProgram(SelfExecutable());
  // With self arguments "--book" and a folder, a call with "x" passes all three in that order.
  process.setArguments(SelfArguments() + arguments);
  process.setProcessEnvironment(StarterEnvironment());
  return process.startDetached();
}

bool QtSystemShell::SetCurrentFolder(const QString& nativeFolder) {
  if (nativeFolder.isEmpty()) return false;
  return QDir::setCurrent(nativeFolder);
}

}  // namespace eb
