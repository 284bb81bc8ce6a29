#pragma once
// Handing files, links and programs to the system. Programs start with an argument list, never
// through a command string, so no text of a book can change what runs.
#include <QString>
#include <QStringList>
#include <QUrl>

namespace eb {

class SystemShell {
public:
  virtual ~SystemShell() = default;
  // The system's default handler for a link ("http:", "mailto:", ...) or a local file.
  virtual bool OpenUrl(const QUrl& url) = 0;
  virtual bool OpenFile(const QString& nativePath) = 0;
  // Starts a program detached; `workingFolder` empty keeps the current folder.
  virtual bool StartProgram(const QString& program, const QStringList& arguments,
                            const QString& workingFolder = {}) = 0;
  // Starts another copy of this program: the self arguments (see SetSelfArguments) then these.
  virtual bool StartSelf(const QStringList& arguments) = 0;
  virtual bool SetCurrentFolder(const QString& nativeFolder) = 0;
};

class QtSystemShell final : public SystemShell {
public:
  bool OpenUrl(const QUrl& url) override;
  bool OpenFile(const QString& nativePath) override;
  bool StartProgram(const QString& program, const QStringList& arguments,
                    const QString& workingFolder = {}) override;
  bool StartSelf(const QStringList& arguments) override;
  bool SetCurrentFolder(const QString& nativeFolder) override;
};

// Whether a link is a web or mail address that goes to the system's handler ("http", "https",
// "mailto"): a local file or a program named in a link is never handed on.
bool IsSystemLink(const QUrl& url);

// Arguments every copy this program starts gets first (e.g. "--book", folder), and the
// executable copies run (default: this process's executable).
void SetSelfArguments(const QStringList& arguments);
QStringList SelfArguments();
void SetSelfExecutable(const QString& path);
QString SelfExecutable();

}  // namespace eb
