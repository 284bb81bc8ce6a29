#pragma once
// Codec installation. Books carry decoders in their "Resource" folder for systems that lack
// them; on Windows they are copied into the system folder and registered. Elsewhere the media
// framework brings its own decoders and there is nothing to install: a clip it cannot decode
// simply fails to open.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eb {

class ICodecInstaller {
public:
    virtual ~ICodecInstaller() = default;
    virtual void InstallIndeo() = 0;
    virtual void InstallMp3Codec() = 0;
    // After a clip failed to open with an error a missing decoder can explain.
    virtual void InstallMpegDriver() = 0;
};

// Start-up: Indeo when the codec text names "indeo5" and the "Clip" setting is on; the MP3
// codec when it names "mpegaudio".
void InstallStartupCodecs(ICodecInstaller& installer, const std::string& codecText, bool clipSetting);

// Whether an open failure with this device error asks for the MPEG driver (not for a missing,
// invalid or unreadable file).
bool OpenErrorWantsCodecs(int mediaError);

// One step of an installation, as data: what is copied where, what is written to the registry
// or an INI file, what is run.
struct RCodecStep {
    enum class TKind { CopyIfMissing, CopyOverwrite, RegistryString, RegistryBinaryZero, IniString, RunHidden } kind;
    std::string a, b, c;  // copy: source, target; registry: key ("HKEY_…\…"), value name ("" = default), data;
                          // ini: file, "section/name", data; run: program, argument 1, argument 2
    bool operator==(const RCodecStep&) const = default;
};

struct RCodecFolders {
    std::string programFolder;  // with a trailing "\"
    std::string systemFolder;   // without
    std::string windowsFolder;  // without
    bool ntFamily = true;
    // The short (8.3) form of a path; the identity where the system has none.
    std::string (*shortPath)(const std::string&) = nullptr;
};

std::vector<RCodecStep> IndeoSteps(const RCodecFolders& f);
std::vector<RCodecStep> Mp3CodecSteps(const RCodecFolders& f);
std::vector<RCodecStep> MpegDriverSteps(const RCodecFolders& f);

// Where a registry step writes: the root key's name ("HKEY_LOCAL_MACHINE"), the key below it, and
// the value name as one name whatever "\" it holds (a driver's path names its description).
struct RRegistryWrite {
    std::string root, key, valueName;
    bool operator==(const RRegistryWrite&) const = default;
};
// nullopt for steps that are no registry writes and for keys without a root.
std::optional<RRegistryWrite> RegistryWriteOf(const RCodecStep& step);

// Carries out steps; a step that fails is skipped; one that raises ends the run when
// stopOnFailure (the MPEG driver's run).
class ICodecStepRunner {
public:
    virtual ~ICodecStepRunner() = default;
    virtual bool Run(const RCodecStep& step) = 0;
};
void RunCodecSteps(ICodecStepRunner& runner, const std::vector<RCodecStep>& steps, bool stopOnFailure);

// The installer of this system: Windows copies and registers, other systems have nothing to do.
std::unique_ptr<ICodecInstaller> MakeSystemCodecInstaller(const std::string& programFolder);

}  // namespace eb
