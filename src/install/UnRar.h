#pragma once
// Archive listing and extraction on libarchive (RAR 4, RAR 5 and ZIP). Opening an archive does
// not unpack it: its table of contents becomes HTML pages, one per folder, in a listing folder
// under a private per-user folder of the temporary folder. A click on a file of the listing
// unpacks the archive there; the "unarc" command unpacks it into the reader's destination.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

struct archive;

namespace eb {

// What the listing drives: the HTML pane's flag and navigation, and the messages.
class TUnRarHost {
public:
    virtual ~TUnRarHost() = default;
    virtual bool PaneShowsListing() const = 0;
    virtual void SetListingFlag(bool listing) = 0;
    // Windows-1251 bytes (a native path for listing pages).
    virtual void NavigateTo(const std::string& page) = 0;
    virtual void Message(const std::string& text) = 0;
    // An archive unpacked whole into that native folder (not the listing's own folder).
    virtual void Unpacked(const QString& /*folder*/) {}
};

// Result codes of archive operations, as the messages know them.
enum TArcResult : int {
    kArcOk = 0,
    kArcEnd = 10,
    kArcNoMemory = 11,
    kArcBadData = 12,
    kArcBadArchive = 13,
    kArcUnknownFormat = 14,
    kArcOpen = 15,
    kArcCreate = 16,
    kArcClose = 17,
    kArcRead = 18,
    kArcWrite = 19,
};

class TUnRar {
public:
    // `privateFolder` empty: the per-user folder in the temporary folder (made 0700). The listing
    // folders already there are removed (a new run), and again when the object goes.
    explicit TUnRar(TUnRarHost& host, const QString& privateFolder = {});
    ~TUnRar();
    TUnRar(const TUnRar&) = delete;
    TUnRar& operator=(const TUnRar&) = delete;

    // archive: Windows-1251 path text (book path or native); page: the page that linked it.
    void OpenArchive(const std::string& archive, const std::string& page);
    // Unpacks the archive last opened: into its listing folder, or into a new sub-folder of
    // `destination` (a native folder; empty: the current folder) named after the archive.
    void ExtractArchive(bool intoListingFolder, const QString& destination);
    void UpdateListingFlag(const std::string& page);

    const QString& PrivateFolder() const { return private_; }
    const QString& ListingFolder() const { return listingFolder_; }
    // The folder of the last unpacking.
    const QString& LastExtractFolder() const { return lastExtract_; }
    // How many times an archive's table of contents was read (a listing reused reads none).
    int ListingsRead() const { return listingsRead_; }
    // Removes the listing folders ("as_…") of the private folder.
    void CleanListingFolders();

    // "D:\books\x.rar" → "D__books_x_rar": the last of "\", ":", "." and then every "\", ":"
    // (and "/") made "_".
    static QString FlattenedPath(const QString& archive);
    // Member name → relative path that stays inside the destination: "..", ".", empty steps,
    // a drive and leading separators removed ("" when nothing is left).
    static QString ConfinedName(const QString& name);
    // The per-user folder in the temporary folder: made with mode 0700, or taken when it is a
    // real folder of this user (mode set to 0700); otherwise a fresh private folder is made.
    static QString MakePrivateFolder(const QString& tempFolder);

private:
    struct RSource;
    bool Open(::archive*& a, RSource& source, bool reportVolumes);
    // The archive as the reader knows it: its native path.
    QString ShownArchivePath() const;
    void ReportOpen(int code);
    void ReportProcess(int code, const QString& name);

    TUnRarHost& host_;
    QString private_;
    std::string archive_;        // path text as given
    QString listingFolder_;
    QString lastExtract_;
    std::vector<std::string> mainPages_;
    // Every listing of the run: its folder (Windows-1251 bytes) and archive.
    std::vector<std::pair<std::string, std::string>> listings_;
    std::vector<std::string> returnPages_;
    bool working_ = false;
    int listingsRead_ = 0;
};

// A destination typed by the reader → native folder. A drive letter means a folder below the
// home folder ("c:\Солнечная система\" → home/"Солнечная система"); a native absolute path is
// taken as it is; other text is relative to `current`. ".." steps never climb out of the base.
// Empty text gives `current`.
QString NativeDestination(const QString& typed, const QString& home, const QString& current);
// A destination as a path box shows it: a drive-letter folder of the book ("c:\Книга\") as the
// native folder it stands for, with a trailing "/"; any other text as it is.
QString ShownDestination(const QString& typed, const QString& home);

}  // namespace eb
