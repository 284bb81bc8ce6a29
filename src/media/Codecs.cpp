/*
 * Turns the decoders in a book's "Resource" folder into installation steps held as plain data,
 * then carries those steps out on Windows. The step builders read an RCodecFolders and only return
 * lists, so the decisions about names, folders and system family stay apart from the code that
 * touches files and the registry. RunCodecSteps passes a list, in order, to an ICodecStepRunner.
 * The Windows installer joins the two by filling in the folders once and running a freshly built
 * list for each request. On other systems the installer does nothing.
 */
#include "media/Codecs.h"

#include <QtGlobal>

#include "platform/media_device.h"

#ifdef Q_OS_WIN
#include <QDir>
#include <QFile>
#include <QProcess>
#include <windows.h>
#endif

namespace eb {

// The search is a case-sensitive substring match, so "indeo5" is found anywhere in the text but
// "Indeo5" is not. The clip setting holds back Indeo only: "indeo5 mpegaudio" with the setting off
// still installs the MP3 codec.
void InstallStartupCodecs(ICodecInstaller& installer, const std::string& codecText, bool clipSetting) {
    if (codecText.find("indeo5") != std::string::npos && clipSetting) installer.InstallIndeo();
    if (codecText.find("mpegaudio") != std::string::npos) installer.InstallMp3Codec();
}

// Works by exclusion: an error number outside these three counts as a possible missing decoder, so
// a new device error asks for the driver unless it is added here.
bool OpenErrorWantsCodecs(int mediaError) {
    return mediaError != kMediaErrFileNotFound && mediaError != kMediaErrInvalidFile && mediaError != kMediaErrFileRead;
}

namespace {

using K = RCodecStep::TKind;
const char* const kHklm = "HKEY_LOCAL_MACHINE\\";
const char* const kHkcr = "HKEY_CLASSES_ROOT\\";
const char* const kNtVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\";
// File extensions tied to the "MpegVideo" device: through Win.ini outside the NT family, through
// the registry within it.
const char* const kMpegExtensions[] = {"dat", "vbs", "mpg", "mpv", "mpa", "mp2", "mpeg", "m1v", "mpe", "mp3"};

// Without a shortPath function the path comes back as it is, so the builders also work where no
// short form exists.
std::string Short(const RCodecFolders& f, const std::string& path) { return f.shortPath ? f.shortPath(path) : path; }
// The program folder brings its own trailing "\", the system folder does not. "C:\Book\" gives
// "C:\Book\Resource\Xmres.dll"; adding another separator here would double it.
std::string Source(const RCodecFolders& f, const char* name) { return f.programFolder + "Resource\\" + name; }
std::string Target(const RCodecFolders& f, const char* name) { return f.systemFolder + "\\" + name; }

}  // namespace

// The copy must come first, because Regsvr32 loads the DLL from the system folder to register it.
// "/s" keeps it from showing message boxes.
std::vector<RCodecStep> IndeoSteps(const RCodecFolders& f) {
    return {{K::CopyIfMissing, Source(f, "Ir50_32.dll"), Target(f, "Ir50_32.dll"), {}},
            {K::RunHidden, Source(f, "Regsvr32.exe"), "/s", Target(f, "Ir50_32.dll")}};
}

std::vector<RCodecStep> Mp3CodecSteps(const RCodecFolders& f) {
    // These two steps serve both families. The empty value name in the second one means the key's
    // default value, which receives the codec's full path.
    std::vector<RCodecStep> s{
        {K::CopyIfMissing, Source(f, "L3codecp.acm"), Target(f, "L3codecp.acm"), {}},
        {K::RegistryString, std::string(kHkcr) + "CLSID\\{7D8EA000-731E-11d0-AC50-00AA00BF35C4}\\InProcServer32", "",
         Target(f, "l3codecp.acm")}};
    // The NT family lists its codec drivers in the registry, the older one in the [drivers32]
    // section of System.ini. Both name the file without a folder.
    if (f.ntFamily) {
        s.push_back({K::RegistryString, std::string(kHklm) + kNtVersion + "drivers.desc", "l3codecp.acm",
                     "Fraunhofer IIS MPEG Layer-3 Codec"});
        s.push_back({K::RegistryString, std::string(kHklm) + kNtVersion + "Drivers32", "msacm.l3codec", "l3codecp.acm"});
    } else {
        s.push_back({K::IniString, f.windowsFolder + "\\System.ini", "drivers32/msacm.l3codec", "l3codecp.acm"});
    }
    return s;
}

std::vector<RCodecStep> MpegDriverSteps(const RCodecFolders& f) {
    std::vector<RCodecStep> s;
    // The NT build of the driver is stored under the common name Xmdriver.dll, so the later steps
    // can refer to one target name in either family.
    s.push_back({K::CopyOverwrite, Source(f, f.ntFamily ? "Xmdrivnt.dll" : "Xmdriver.dll"), Target(f, "Xmdriver.dll"), {}});
    if (!f.ntFamily) s.push_back({K::CopyOverwrite, Source(f, "Xmdrv95.dll"), Target(f, "Xmdrv95.dll"), {}});
    for (const char* n : {"Xmres.dll", "Xmsound.dll", "Xmvideo.dll"}) s.push_back({K::CopyOverwrite, Source(f, n), Target(f, n), {}});
    // The file registered as the MCI driver depends on the family: xmdriver.dll for NT,
    // xmdrv95.dll otherwise. One string serves all the entries below, so they cannot disagree.
    const std::string shortDriver = Short(f, Target(f, f.ntFamily ? "xmdriver.dll" : "xmdrv95.dll"));
    if (!f.ntFamily) {
        // The part before "/" is the INI section and the rest the entry: "mci extensions/mpg"
        // becomes mpg=MpegVideo under [mci extensions].
        for (const char* e : kMpegExtensions)
            s.push_back({K::IniString, f.windowsFolder + "\\Win.ini", std::string("mci extensions/") + e, "MpegVideo"});
        for (const char* n : {"ReelMagic", "MpegVideo"})
            s.push_back({K::IniString, f.windowsFolder + "\\System.ini", std::string("mci/") + n, shortDriver});
    }
    const std::string xing = std::string(kHkcr) + "Software\\Xing\\XingMPEG Player\\";
    s.push_back({K::RegistryString, xing + "XMPDriver", "", Target(f, "xmdriver.dll")});
    if (!f.ntFamily) s.push_back({K::RegistryString, xing + "XMPDrv95", "", Target(f, "xmdrv95.dll")});
    s.push_back({K::RegistryString, xing + "XMPResource", "", Target(f, "xmres.dll")});
    s.push_back({K::RegistryString, xing + "XMPSound32", "", Target(f, "xmsound.dll")});
    s.push_back({K::RegistryString, xing + "XMPVideo", "", Target(f, "xmvideo.dll")});
    // The data stays empty because this kind of step has a fixed value, which the runner supplies
    // as four zero bytes.
    s.push_back({K::RegistryBinaryZero, std::string(kHklm) + "SOFTWARE\\Microsoft\\Multimedia\\ActiveMovie",
                 "CheckExtensions", {}});
    if (f.ntFamily) {
        for (const char* e : kMpegExtensions)
            s.push_back({K::RegistryString, std::string(kHklm) + kNtVersion + "MCI Extensions", e, "MpegVideo"});
        // Here the driver's path is the value name and the description is the data. The name
        // therefore holds "\" characters that must not be taken for key separators.
        s.push_back({K::RegistryString, std::string(kHklm) + kNtVersion + "drivers.desc", shortDriver,
                     "(MCI) XingMPEG Driver"});
        for (const char* n : {"ReelMagic", "MpegVideo"})
            s.push_back({K::RegistryString, std::string(kHklm) + kNtVersion + "MCI32", n, shortDriver});
    }
    return s;
}

// Splits at the first "\" only: "HKEY_CLASSES_ROOT\Software\Xing" gives root "HKEY_CLASSES_ROOT"
// and key "Software\Xing". The value name is passed on untouched. The root's name is not checked
// here; the Windows runner does that.
std::optional<RRegistryWrite> RegistryWriteOf(const RCodecStep& s) {
    if (s.kind != K::RegistryString && s.kind != K::RegistryBinaryZero) return std::nullopt;
    const std::string::size_type cut = s.a.find('\\');
    // Rejects a key without any "\" and one that starts with it, since both leave no root name.
    if (cut == std::string::npos || cut == 0) return std::nullopt;
    RRegistryWrite w{s.a.substr(0, cut), s.a.substr(cut + 1), s.b};
    while (!w.key.empty() && w.key.back() == '\\') w.key.pop_back();
    return w;
}

// The result of Run is not looked at, so stopOnFailure reacts to exceptions alone. A copy that
// returns false is still followed by the registry steps after it, even in the MPEG driver's run.
void RunCodecSteps(ICodecStepRunner& runner, const std::vector<RCodecStep>& steps, bool stopOnFailure) {
    for (const RCodecStep& s : steps) {
        try {
            runner.Run(s);  // a step that fails is skipped
        } catch (...) {
            if (stopOnFailure) return;
        }
    }
}

namespace {

// Systems whose media framework brings its decoders: nothing to install.
class TFrameworkCodecs final : public ICodecInstaller {
public:
    void InstallIndeo() override {}
    void InstallMp3Codec() override {}
    void InstallMpegDriver() override {}
};

#ifdef Q_OS_WIN
class TWindowsStepRunner final : public ICodecStepRunner {
public:
    bool Run(const RCodecStep& s) override {
        // The steps hold text in the system's local 8-bit encoding; it is widened here for Qt and
        // the wide Windows calls.
        const QString a = QString::fromLocal8Bit(s.a), b = QString::fromLocal8Bit(s.b), c = QString::fromLocal8Bit(s.c);
        switch (s.kind) {
            case K::CopyIfMissing:
                // A file already in place counts as success and is kept, whatever its version.
                if (QFile::exists(b)) return true;
                return QFile::copy(a, b);
            case K::CopyOverwrite:
                // QFile::copy refuses to replace an existing file, so the old one has to go first.
                // If it cannot be removed, the copy fails and the step reports false.
                if (QFile::exists(b)) QFile::remove(b);
                return QFile::copy(a, b);
            case K::RegistryString:
            case K::RegistryBinaryZero: {
                // The registry's own calls: a settings layer would read every "\" of a value name
                // that is a path as one more key.
                const auto w = RegistryWriteOf(s);
                if (!w) return false;
                HKEY root = nullptr;
                if (w->root == "HKEY_LOCAL_MACHINE") root = HKEY_LOCAL_MACHINE;
                else if (w->root == "HKEY_CLASSES_ROOT") root = HKEY_CLASSES_ROOT;
                else if (w->root == "HKEY_CURRENT_USER") root = HKEY_CURRENT_USER;
                else return false;
                const QString key = QString::fromLocal8Bit(w->key), name = QString::fromLocal8Bit(w->valueName);
                HKEY k = nullptr;
                // Opens the key or creates it with its missing parents, asking for no more than
                // the right to set values.
                if (RegCreateKeyExW(root, reinterpret_cast<LPCWSTR>(key.utf16()), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k,
                                    nullptr) != ERROR_SUCCESS)
                    return false;
                LONG r;
                if (s.kind == K::RegistryString) {
                    // A null name addresses the key's default value. The size is in bytes and
                    // includes the closing null: "MpegVideo" has 9 characters, so (9 + 1) * 2 =
                    // 20.
                    r = RegSetValueExW(k, name.isEmpty() ? nullptr : reinterpret_cast<LPCWSTR>(name.utf16()), 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(c.utf16()), DWORD((c.size() + 1) * sizeof(wchar_t)));
                } else {
                    const BYTE zero[4] = {0, 0, 0, 0};
                    r = RegSetValueExW(k, reinterpret_cast<LPCWSTR>(name.utf16()), 0, REG_BINARY, zero, DWORD(sizeof zero));
                }
                RegCloseKey(k);
                return r == ERROR_SUCCESS;
            }
            case K::IniString: {
                // Splits at the first "/": "drivers32/msacm.l3codec" gives section "drivers32" and
                // entry "msacm.l3codec".
                const int slash = b.indexOf(QLatin1Char('/'));
                // The second call, with three nulls, makes Windows flush its cached copy of the
                // INI file. It runs only when the write succeeded, and both must succeed for the
                // step to count.
                return WritePrivateProfileStringW(reinterpret_cast<LPCWSTR>(b.left(slash).utf16()),
                                                  reinterpret_cast<LPCWSTR>(b.mid(slash + 1).utf16()),
                                                  reinterpret_cast<LPCWSTR>(c.utf16()),
                                                  reinterpret_cast<LPCWSTR>(a.utf16())) != 0 &&
                       WritePrivateProfileStringW(nullptr, nullptr, nullptr, reinterpret_cast<LPCWSTR>(a.utf16())) != 0;
            }
            // Does not wait for the program: true means that it started, not that the registration
            // worked.
            case K::RunHidden: return QProcess::startDetached(a, {b, c});
        }
        return false;
    }
};

std::string ShortPathOf(const std::string& path) {
    const QString p = QString::fromLocal8Bit(path);
    wchar_t buf[MAX_PATH];
    const DWORD n = GetShortPathNameW(reinterpret_cast<LPCWSTR>(p.utf16()), buf, MAX_PATH);
    // Zero means failure, for example when the file does not exist; a value of MAX_PATH or more
    // means the buffer was too small. Either way the caller gets the path it passed in.
    if (n == 0 || n >= MAX_PATH) return path;
    return QString::fromWCharArray(buf, int(n)).toLocal8Bit().toStdString();
}

class TWindowsCodecs final : public ICodecInstaller {
public:
    explicit TWindowsCodecs(std::string programFolder) {
        f_.programFolder = std::move(programFolder);
        wchar_t buf[MAX_PATH];
        if (UINT n = GetSystemDirectoryW(buf, MAX_PATH)) f_.systemFolder = QString::fromWCharArray(buf, int(n)).toLocal8Bit().toStdString();
        if (UINT n = GetWindowsDirectoryW(buf, MAX_PATH)) f_.windowsFolder = QString::fromWCharArray(buf, int(n)).toLocal8Bit().toStdString();
        // With this set, the builders take their registry branches and produce no INI steps for
        // this installer.
        f_.ntFamily = true;  // every Windows Qt 6 runs on
        f_.shortPath = &ShortPathOf;
    }
    void InstallIndeo() override { RunCodecSteps(runner_, IndeoSteps(f_), false); }
    void InstallMp3Codec() override { RunCodecSteps(runner_, Mp3CodecSteps(f_), false); }
    // Unlike the two codec runs, this one ends at the first step that throws.
    void InstallMpegDriver() override { RunCodecSteps(runner_, MpegDriverSteps(f_), true); }

private:
    RCodecFolders f_;
    TWindowsStepRunner runner_;
};
#endif

}  // namespace

std::unique_ptr<ICodecInstaller> MakeSystemCodecInstaller(const std::string& programFolder) {
#ifdef Q_OS_WIN
    return std::make_unique<TWindowsCodecs>(programFolder);
#else
    (void)programFolder;
    return std::make_unique<TFrameworkCodecs>();
#endif
}

}  // namespace eb
