// Codec installation: what start-up installs, which open failures ask for the MPEG driver, and
// the steps of each installation carried out on folders of a test.
#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

#include "fixture_book.h"
#include "media/Codecs.h"
#include "media_fixture.h"

namespace eb::test {
namespace {

// The two codecs follow different rules. Indeo needs both its name in the description and the clip
// flag, so "indeo5 mpegaudio" without a clip installs only MP3; "mpegaudio" is enough for MP3 with
// or without a clip.
TEST(CodecsTest, StartUpInstallsWhatTheDescriptionNames) {
    struct Case {
        const char* codec;
        bool clip;
        int indeo, mp3;
    } cases[] = {{"indeo5 mpegaudio", false, 0, 1}, {"indeo5 mpegaudio", true, 1, 1}, {"indeo5", true, 1, 0},
                 {"no", true, 0, 0}, {"", true, 0, 0}, {"mpegaudio", false, 0, 1}};
    for (const Case& c : cases) {
        CountingCodecs k;
        InstallStartupCodecs(k, c.codec, c.clip);
        EXPECT_EQ(k.indeo, c.indeo) << c.codec << c.clip;
        EXPECT_EQ(k.mp3, c.mp3) << c.codec << c.clip;
        // The MPEG driver is never part of start-up: it is asked for when an opening fails for
        // want of a driver.
        EXPECT_EQ(k.mpeg, 0);
    }
    EXPECT_FALSE(OpenErrorWantsCodecs(kMediaErrFileNotFound));
    EXPECT_FALSE(OpenErrorWantsCodecs(kMediaErrInvalidFile));
    EXPECT_FALSE(OpenErrorWantsCodecs(kMediaErrFileRead));
    EXPECT_TRUE(OpenErrorWantsCodecs(kMediaErrNoDriver));
}

// Copies for real between test folders ("\" read as "/"); registry and INI writes recorded.
class FolderRunner final : public ICodecStepRunner {
public:
    std::vector<std::string> writes;
    bool throwOnRegistry = false;
    static QString Native(const std::string& p) { return QString::fromStdString(p).replace('\\', '/'); }
    // There are two ways to fail: a copy that does not succeed returns false, while a refused
    // registry write throws. The tests rely on the runs treating them differently.
    bool Run(const RCodecStep& s) override {
        using K = RCodecStep::TKind;
        switch (s.kind) {
            case K::CopyIfMissing:
                // A target that is already there counts as success and keeps its contents.
                if (QFile::exists(Native(s.b))) return true;
                return QFile::copy(Native(s.a), Native(s.b));
            case K::CopyOverwrite:
                // QFile::copy refuses to replace an existing file, so the old one has to go first.
                QFile::remove(Native(s.b));
                return QFile::copy(Native(s.a), Native(s.b));
            case K::RegistryString:
            case K::RegistryBinaryZero:
                // Thrown before the write is recorded, so a refused write leaves no trace in the
                // list.
                if (throwOnRegistry) throw std::runtime_error("access denied");
                [[fallthrough]];
            // INI lines and programs to run end up here too: they are only noted, never carried
            // out.
            default: writes.push_back(s.a + "|" + s.b + "|" + s.c); return true;
        }
    }
};

class CodecFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = QString::fromStdString(dir_.Path().string());
        QDir(root_).mkpath(QStringLiteral("run/Resource"));
        QDir(root_).mkpath(QStringLiteral("system"));
        // The program folder ends with a separator and the system folder does not. The steps are
        // built on that, adding a backslash only after the system folder.
        f_.programFolder = (root_ + "/run/").toStdString();
        f_.systemFolder = (root_ + "/system").toStdString();
        f_.windowsFolder = (root_ + "/windows").toStdString();
    }
    void Put(const QString& rel, const QByteArray& bytes) {
        QFile f(root_ + "/" + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing file reads as empty, so comparing with the expected bytes also shows that the file
    // exists.
    QByteArray Get(const QString& rel) {
        QFile f(root_ + "/" + rel);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    testsupport::TempDir dir_;
    QString root_;
    RCodecFolders f_;
    FolderRunner runner_;
};

TEST_F(CodecFoldersTest, AnInstalledMp3CodecIsKeptButRegisteredAgain) {
    Put("run/Resource/L3codecp.acm", "new codec");
    Put("system/L3codecp.acm", "codec already there");
    RunCodecSteps(runner_, Mp3CodecSteps(f_), false);
    EXPECT_EQ(Get("system/L3codecp.acm"), "codec already there");
    ASSERT_EQ(runner_.writes.size(), 3u);
    // The empty part between the two bars is the value's name, which in the registry stands for
    // the key's default value. The file name is in lower case here and not in the copy, which is
    // the same file to Windows.
    EXPECT_EQ(runner_.writes[0], "HKEY_CLASSES_ROOT\\CLSID\\{7D8EA000-731E-11d0-AC50-00AA00BF35C4}\\InProcServer32||" +
                                     f_.systemFolder + "\\l3codecp.acm");
    EXPECT_EQ(runner_.writes[2],
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32|msacm.l3codec|l3codecp.acm");
    // Missing, it is copied.
    QFile::remove(root_ + "/system/L3codecp.acm");
    RunCodecSteps(runner_, Mp3CodecSteps(f_), false);
    EXPECT_EQ(Get("system/L3codecp.acm"), "new codec");
}

TEST_F(CodecFoldersTest, TheMpegDriverOverwritesGoesOnPastMissingFilesAndStopsAtARaise) {
    Put("run/Resource/Xmdrivnt.dll", "nt driver");
    Put("system/Xmdriver.dll", "old driver");
    Put("run/Resource/Xmvideo.dll", "video");
    RunCodecSteps(runner_, MpegDriverSteps(f_), true);
    // The NT family takes its driver from Xmdrivnt.dll but installs it under the common name
    // Xmdriver.dll.
    EXPECT_EQ(Get("system/Xmdriver.dll"), "nt driver");
    EXPECT_EQ(Get("system/Xmvideo.dll"), "video");  // after the missing Xmres and Xmsound
    // Copies are not recorded, so these eighteen are the registry, INI and program steps of the
    // run.
    EXPECT_EQ(runner_.writes.size(), 4u + 1u + 10u + 1u + 2u);
    // The 95 family writes the INI files and its own driver instead.
    RCodecFolders f95 = f_;
    f95.ntFamily = false;
    const auto steps = MpegDriverSteps(f95);
    int ini = 0;
    // Adds one for every step that writes an INI line, as true counts as 1.
    for (const RCodecStep& s : steps) ini += s.kind == RCodecStep::TKind::IniString;
    EXPECT_EQ(ini, 12);
    // A raise ends the run: nothing after the first registry write.
    runner_.writes.clear();
    runner_.throwOnRegistry = true;
    // Removed so that finding it again proves that the second run did copy before it was stopped.
    QFile::remove(root_ + "/system/Xmvideo.dll");
    RunCodecSteps(runner_, MpegDriverSteps(f_), true);
    EXPECT_TRUE(runner_.writes.empty());
    EXPECT_EQ(Get("system/Xmvideo.dll"), "video");  // the copies before it ran
}

// Compares whole steps without running them: an existing DLL is left alone, but the registration
// carries no such condition.
TEST(CodecsTest, IndeoIsCopiedOnceAndRegisteredEveryTime) {
    RCodecFolders f;
    f.programFolder = "c:\\book\\run\\";
    f.systemFolder = "c:\\windows\\system32";
    const auto steps = IndeoSteps(f);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], (RCodecStep{RCodecStep::TKind::CopyIfMissing, "c:\\book\\run\\Resource\\Ir50_32.dll",
                                    "c:\\windows\\system32\\Ir50_32.dll", ""}));
    // It registers the copy in the system folder, so the copy step has to come first. The /s
    // switch keeps Regsvr32 from showing its message boxes.
    EXPECT_EQ(steps[1], (RCodecStep{RCodecStep::TKind::RunHidden, "c:\\book\\run\\Resource\\Regsvr32.exe", "/s",
                                    "c:\\windows\\system32\\Ir50_32.dll"}));
    // This system's installer has nothing to do and does it quietly.
    auto system = MakeSystemCodecInstaller("c:\\book\\run\\");
    ASSERT_NE(system, nullptr);
    system->InstallIndeo();
    system->InstallMp3Codec();
    system->InstallMpegDriver();
}

TEST(CodecsTest, RegistryValueNamesThatArePathsStayOneName) {
    RCodecFolders f;
    f.programFolder = "D:\\RUN\\";
    f.systemFolder = "C:\\WINDOWS\\SYSTEM32";
    f.windowsFolder = "C:\\WINDOWS";
    // Returns the path unchanged, so the expected names do not depend on how a machine shortens
    // them.
    f.shortPath = [](const std::string& p) { return p; };
    std::vector<RRegistryWrite> writes;
    for (const RCodecStep& s : MpegDriverSteps(f))
        if (auto w = RegistryWriteOf(s)) writes.push_back(*w);
    // The driver's description is named by the driver's path, under the descriptions' key.
    const RRegistryWrite desc{"HKEY_LOCAL_MACHINE", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\drivers.desc",
                              "C:\\WINDOWS\\SYSTEM32\\xmdriver.dll"};
    // The name itself contains backslashes. Splitting the joined text at its last one would push
    // "C:\WINDOWS\SYSTEM32" into the key and leave only "xmdriver.dll" as the name.
    EXPECT_NE(std::find(writes.begin(), writes.end(), desc), writes.end());
    // Here the name is empty and the last part, XMPDriver, still belongs to the key: the write
    // goes to that key's default value.
    const RRegistryWrite player{"HKEY_CLASSES_ROOT", "Software\\Xing\\XingMPEG Player\\XMPDriver", ""};
    EXPECT_NE(std::find(writes.begin(), writes.end(), player), writes.end());
    // Copies, INI lines and programs are no registry writes; a key without its root is none either.
    EXPECT_FALSE(RegistryWriteOf({RCodecStep::TKind::CopyOverwrite, "a", "b", ""}));
    EXPECT_FALSE(RegistryWriteOf({RCodecStep::TKind::RegistryString, "SOFTWARE", "x", "y"}));
}

}  // namespace
}  // namespace eb::test
