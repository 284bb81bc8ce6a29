/*
 * Shows an archive as HTML pages and unpacks it. OpenArchive reads the headers, writes the pages
 * into a folder under private_ and sends the host to the main page; ExtractArchive reads the
 * archive again and writes its entries beside those pages or to a chosen place. Both start with
 * Open, which finds the volumes and sets up libarchive. archive_ and listingFolder_ carry the
 * archive from one call to the next, and UpdateListingFlag sets them again when an earlier listing
 * is shown.
 */
#include "install/UnRar.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "install/ArchiveLib.h"
#include "install/ListingPages.h"
#include "install/RarHeaders.h"
#include "platform/book_locale.h"
#include "platform/busy.h"
#include "platform/content_file.h"
#include "platform/qtext.h"
#include "store/bookpath.h"
#include "store/stream.h"
#include "store/text1251.h"
#include "platform/nested_loop.h"

namespace eb {

namespace fs = std::filesystem;

namespace {

// Reached only once an archive has been opened, so the library is bound.
const ArchiveLib& Arc() { return *LoadArchiveLib(); }

// The size of libarchive's reads and of the buffer each entry is copied through.
constexpr std::size_t kBlock = 1 << 16;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Compares byte by byte, which suits a code page of single bytes: "A\b.htm" and "a/B.htm" are the
// same page.
bool SamePage(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] == '\\' ? '/' : a[i], y = b[i] == '\\' ? '/' : b[i];
        if (x != y && !SameText1251(std::string_view(&x, 1), std::string_view(&y, 1))) return false;
    }
    return true;
}

bool Contains(const std::vector<std::string>& pages, const std::string& page) {
    for (const std::string& p : pages)
        if (SamePage(p, page)) return true;
    return false;
}

bool ValidUtf8(const char* s) {
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)dec.decode(QByteArrayView(s));
    return !dec.hasError();
}

// The entry's name: Unicode names of RAR headers through libarchive's wide form, OEM names
// (RAR 4 without Unicode, ZIP without the UTF-8 flag) from code page 866.
QString EntryName(archive_entry* e, const RRarFileHeader* rar) {
    if (rar && rar->unicodeName) {
        // Without a wide form the name falls through to the raw bytes below.
        if (const wchar_t* w = Arc().archive_entry_pathname_w(e)) return QString::fromWCharArray(w);
    }
    const char* raw = Arc().archive_entry_pathname(e);
    if (!raw) {
        if (const wchar_t* w = Arc().archive_entry_pathname_w(e)) return QString::fromWCharArray(w);
        return {};
    }
    // ASCII names read the same in all the encodings tried below, so nothing has to be guessed.
    bool ascii = true;
    for (const char* p = raw; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return QString::fromLatin1(raw);
    // Bytes that form valid UTF-8 are taken as such. A RAR 4 header without a Unicode name has
    // already settled the matter, so its names skip this test.
    if (!rar && ValidUtf8(raw)) return QString::fromUtf8(raw);
    static QStringDecoder oem("IBM866", QStringConverter::Flag::Stateless);
    // Latin-1 gives each byte some character when Qt has no converter for code page 866.
    return oem.isValid() ? oem.decode(QByteArrayView(raw)) : QString::fromLatin1(raw);
}

// The name as the archive shows it, for messages.
QString ShownName(const QString& name) {
    QString s = name;
    s.replace(u'/', u'\\');
    return s;
}

std::uint32_t EntryTime(archive_entry* e) {
    // 0 is shown as an empty time.
    if (!Arc().archive_entry_mtime_is_set(e)) return 0;
    return DosTimeOf(Arc().archive_entry_mtime(e));
}

int OpenCode(archive* a) {
    const int err = Arc().archive_errno(a);
    if (err == ENOMEM) return kArcNoMemory;
    // libarchive's "file format" errors are EILSEQ on this system (its ARCHIVE_ERRNO_FILE_FORMAT).
    if (err == EILSEQ) return kArcBadArchive;
    return kArcOpen;
}

// Call it before another libarchive call on the same reader, since it asks for the last error. An
// error it does not recognise counts as damaged data.
int DataCode(archive* a) {
    const int err = Arc().archive_errno(a);
    if (err == ENOMEM) return kArcNoMemory;
    if (err == EIO) return kArcRead;
    const char* text = Arc().archive_error_string(a);
    // The first letters are left out so that the words match with a capital or without.
    if (text && (QByteArray(text).contains("ncrypt") || QByteArray(text).contains("nsupported")))
        return kArcUnknownFormat;
    return kArcBadData;
}

bool WriteFile(const QString& file, const std::string& bytes) {
    const QByteArray path = QFile::encodeName(file);
    // An existing file is emptied and written anew, but a link as the last step of the path makes
    // the open fail. Only the owner may read the result.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write may take part of the bytes, so the loop goes on from done; one broken off by a
        // signal is tried again.
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on closing, so that counts as failure too.
    return ::close(fd) == 0;
}

}  // namespace

// Where the archive's bytes come from: the file on disk (with its other volumes), or the
// container's copy written out to a private temporary file (archives may be far too large to
// hold in memory).
struct TUnRar::RSource {
    std::vector<std::string> volumes;  // native file names
    // Held here so that the unpacked copy stays until the caller has freed the reader.
    std::unique_ptr<TContentFile> packed;
    RRarHeaders rar;                   // all volumes' file headers, continuations left out
    bool haveRar = false;
    bool volumeMissing = false;
};

TUnRar::TUnRar(TUnRarHost& host, const QString& privateFolder) : host_(host) {
    // private_ stays empty when no folder could be made; OpenArchive then does nothing.
    private_ = privateFolder.isEmpty() ? MakePrivateFolder(QDir::tempPath()) : privateFolder;
    // Clears what a run that did not end properly may have left.
    CleanListingFolders();
}

TUnRar::~TUnRar() {
    try {
        CleanListingFolders();
    } catch (...) {
    }
}

QString TUnRar::MakePrivateFolder(const QString& tempFolder) {
    const QString folder = QDir(tempFolder).filePath(QStringLiteral("ebook-shell-listings-%1").arg(::geteuid()));
    const QByteArray path = QFile::encodeName(folder);
    // mkdir fails when anything has the name already, so success means that the folder is new and
    // ours.
    if (::mkdir(path.constData(), 0700) == 0) return folder;
    struct stat st {};
    // lstat looks at the entry itself, so a link to a folder is not taken for one. A folder left
    // by an earlier run is used again if it belongs to this user, with its rights set back to the
    // owner alone.
    if (errno == EEXIST && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        ::chmod(path.constData(), 0700) == 0)
        return folder;
    // Taken by someone else (or not a folder): a fresh one of our own.
    QByteArray pattern = QFile::encodeName(QDir(tempFolder).filePath(QStringLiteral("ebook-shell-listings-XXXXXX")));
    // mkdtemp writes the chosen name into pattern and makes the folder with rights for the owner
    // alone.
    if (char* made = ::mkdtemp(pattern.data())) return QFile::decodeName(made);
    return {};
}

void TUnRar::CleanListingFolders() {
    if (private_.isEmpty()) return;
    std::error_code ec;
    const fs::path base(QFile::encodeName(private_).toStdString());
    // The error code forms are used so that a folder that cannot be read ends the loop instead of
    // throwing.
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The listing folders made by OpenArchive start with "as_"; anything else stays.
        if (name.rfind("as_", 0) != 0) continue;
        // remove_all does not follow links: only what lies in our own folder goes.
        std::error_code rm;
        // A folder lacking its owner's rights could not be emptied.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, rm);
        fs::remove_all(it->path(), rm);
    }
}

// Makes one folder name out of a whole path, so archives of the same name in different folders get
// different listings. "C:\books\a.rar" becomes "C__books_a_rar": the last dot goes when no
// separator follows it, and earlier dots stay.
QString TUnRar::FlattenedPath(const QString& archive) {
    QString s = archive;
    const qsizetype last = std::max({s.lastIndexOf(u'\\'), s.lastIndexOf(u':'), s.lastIndexOf(u'.'), s.lastIndexOf(u'/')});
    if (last >= 0) s[last] = u'_';
    for (QChar& c : s)
        if (c == u'\\' || c == u':' || c == u'/') c = u'_';
    return s;
}

// Gives a relative path with "/" that cannot climb out of the folder it is joined to. ".." is
// dropped, not resolved: "a/../b" gives "a/b". The result is empty when nothing usable is left,
// and callers must test for that.
QString TUnRar::ConfinedName(const QString& name) {
    // Most names are confined already (steps between single "/", none "." or "..", no drive):
    // one look tells, and the name is handed back as it is.
    bool confined = !name.isEmpty();
    // Runs one place past the end so that the last step, which has no "/" behind it, is looked at
    // too.
    for (qsizetype start = 0, i = 0; confined && i <= name.size(); ++i) {
        if (i < name.size() && name[i] == u'\\') confined = false;
        if (i < name.size() && name[i] != u'/') continue;
        const QStringView step = QStringView(name).mid(start, i - start);
        if (step.isEmpty() || step == u"." || step == u"..") confined = false;
        if (start == 0 && step.size() == 2 && step[1] == u':' && step[0].isLetter()) confined = false;
        start = i + 1;
    }
    if (confined) return name;
    QStringList steps;
    const QStringList parts = QString(name).replace(u'\\', u'/').split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& p = parts[i];
        if (p.isEmpty() || p == u"." || p == u"..") continue;
        // Tests the steps kept so far rather than the position, so a drive behind dropped steps
        // goes as well: "..\C:\a\.\b.txt" gives "a/b.txt".
        if (steps.isEmpty() && p.size() == 2 && p[1] == u':' && p[0].isLetter()) continue;  // a drive
        steps << p;
    }
    return steps.join(u'/');
}

QString NativeDestination(const QString& typed, const QString& home, const QString& current) {
    QString t = typed.trimmed();
    t.replace(u'\\', u'/');
    QString base = current;
    QString rest = t;
    // A drive stands for the home folder: "C:\Books" with home "/h" gives "/h/Books". A path that
    // starts with a separator is taken as typed, and anything else goes below current.
    if (t.size() >= 2 && t[1] == u':' && t[0].isLetter()) {
        base = home;
        rest = t.mid(2);
    } else if (t.startsWith(u'/')) {
        return QDir::cleanPath(t);
    }
    const QString inside = TUnRar::ConfinedName(rest);
    // With nothing left, as for "C:\" alone, the base folder itself is meant.
    return inside.isEmpty() ? QDir::cleanPath(base) : QDir::cleanPath(QDir(base).filePath(inside));
}

QString TUnRar::ShownArchivePath() const {
    // The reader's own file system speaks, not the book's drive letters.
    const auto native = bookpath::ToNative(archive_);
    return native ? QString::fromStdString(native->string()) : FromCp1251(archive_);
}

QString ShownDestination(const QString& typed, const QString& home) {
    const QString t = typed.trimmed();
    const bool driveForm = t.size() >= 2 && t[1] == u':' && t[0].isLetter();
    // Text without a drive is handed back untouched, spaces included.
    if (!driveForm) return typed;
    const QString folder = NativeDestination(t, home, home);
    // The closing "/" marks the text as a folder. The result is an absolute path, which
    // NativeDestination later takes as it stands if home is absolute.
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

void TUnRar::ReportOpen(int code) {
    const QString path = ShownArchivePath();
    QString text;
    switch (code) {
        case kArcNoMemory: text = U("Not enough memory to initialize data structures"); break;
        case kArcBadData: text = path + U(": archive header broken"); break;
        case kArcBadArchive: text = U("Файл ") + path + U(" не является RAR архивом."); break;
        case kArcUnknownFormat: text = U("Unknown archive format"); break;
        case kArcOpen: text = U("Cannot open ") + path; break;
        // Other codes have no message here and end silently.
        default: return;
    }
    host_.Message(ToCp1251(text));
}

void TUnRar::ReportProcess(int code, const QString& name) {
    QString text;
    switch (code) {
        case kArcBadData: text = U("У файла ") + name + U(" ошика контрольной суммы."); break;
        case kArcBadArchive: text = U("Volume is not valid RAR archive"); break;
        case kArcUnknownFormat: text = U("Unknown archive format"); break;
        case kArcCreate: text = U("File ") + name + U(" create error"); break;
        case kArcClose: text = U("File ") + name + U(" close error"); break;
        case kArcRead: text = U("Read error"); break;
        case kArcWrite: text = U("Write error"); break;
        default: return;
    }
    host_.Message(ToCp1251(text));
}

// On success the caller owns the reader and must free it, with src still alive. On failure a is
// null, though src may be partly filled.
bool TUnRar::Open(archive*& a, RSource& src, bool reportVolumes) {
    a = nullptr;
    const auto native = bookpath::ToNative(archive_);
    std::error_code ec;
    if (native && fs::is_regular_file(*native, ec)) {
        src.volumes.push_back(native->string());
        std::ifstream in(*native, std::ios::binary);
        RRarHeaders h = ReadRar4Headers(in);
        src.haveRar = h.rar4;
        // The volume chain: the next volume is needed while the last entry goes on past the end.
        const bool newNumbering = h.newNumbering;
        // Goes on only while the last entry of a volume continues in the next. Its parts in later
        // volumes are left out, so the list has one header for each entry libarchive returns.
        for (int v = 1; h.rar4 && h.volume && !h.files.empty() && h.files.back().splitAfter; ++v) {
            for (RRarFileHeader& f : h.files)
                if (!f.splitBefore) src.rar.files.push_back(f);
            // Emptied first: after a missing volume the loop behind this one would otherwise add
            // the same files twice.
            h = RRarHeaders{};
            const std::string next = RarVolumeName(src.volumes.front(), v, newNumbering);
            if (!fs::is_regular_file(next, ec)) {
                // A volume is missing: say which, and stop before it.
                src.volumeMissing = true;
                if (reportVolumes)
                    host_.Message(ToCp1251(U("Том ") + FromCp1251(RarVolumeName(archive_, v, newNumbering)) + U(" не найден.")));
                break;
            }
            src.volumes.push_back(next);
            std::ifstream vin(next, std::ios::binary);
            h = ReadRar4Headers(vin);
        }
        for (RRarFileHeader& f : h.files)
            if (!f.splitBefore) src.rar.files.push_back(f);
    } else {
        // No such file on disk, so the archive is looked for in the book's own content.
        src.packed = TContentFile::Unpack(archive_);
        if (!src.packed) {
            ReportOpen(kArcOpen);
            return false;
        }
        src.volumes.push_back(QFile::encodeName(src.packed->NativePath()).toStdString());
        std::ifstream in(src.volumes.front(), std::ios::binary);
        src.rar = ReadRar4Headers(in);
        src.haveRar = src.rar.rar4;
    }
    std::string why;
    // Must come before the first use of Arc, which follows the pointer without a test.
    if (!LoadArchiveLib(&why)) {
        qWarning("archives cannot be read: %s", why.c_str());
        ReportOpen(kArcOpen);
        return false;
    }
    a = Arc().archive_read_new();
    if (!a) {
        ReportOpen(kArcNoMemory);
        return false;
    }
    Arc().archive_read_support_format_rar(a);
    Arc().archive_read_support_format_rar5(a);
    Arc().archive_read_support_format_zip(a);
    int r;
    if (src.volumes.size() == 1) {
        r = Arc().archive_read_open_filename(a, src.volumes.front().c_str(), kBlock);
    } else {
        std::vector<const char*> names;
        for (const std::string& v : src.volumes) names.push_back(v.c_str());
        // libarchive finds the end of the list by the null pointer.
        names.push_back(nullptr);
        r = Arc().archive_read_open_filenames(a, names.data(), kBlock);
    }
    if (r != ARCHIVE_OK) {
        // The error is read from the reader, so it has to be reported before the reader is freed.
        ReportOpen(OpenCode(a));
        Arc().archive_read_free(a);
        a = nullptr;
        return false;
    }
    return true;
}

void TUnRar::OpenArchive(const std::string& archivePath, const std::string& page) {
    // ExtractArchive lets events run while it works, so a click can arrive here in the middle of
    // it; working_ turns it away before archive_ changes.
    if (archivePath.empty() || private_.isEmpty() || working_) return;
    archive_ = archivePath;
    const QString archiveText = FromCp1251(archivePath);
    // Ends in "/", which UpdateListingFlag relies on when it compares beginnings of paths.
    listingFolder_ = QDir(private_).filePath(QStringLiteral("as_") + FlattenedPath(archiveText)) + u'/';
    const QString fileName = QFileInfo(QString(archiveText).replace(u'\\', u'/')).fileName();
    const QString mainPage = listingFolder_ + QStringLiteral("as_") + fileName + QStringLiteral(".htm");
    const std::string mainPageBytes = ToCp1251(mainPage);
    // A listing already written is shown again without reading the archive. archive_ and
    // listingFolder_ are set by then, so unpacking works from it too.
    if (QFileInfo(mainPage).isFile()) {
        host_.NavigateTo(mainPageBytes);
        return;
    }
    QDir().mkpath(listingFolder_);
    if (!Contains(mainPages_, mainPageBytes)) {
        mainPages_.push_back(mainPageBytes);
        listings_.emplace_back(ToCp1251(listingFolder_), archive_);
    }
    // The page the reader came from, remembered only when no listing is in the pane, so that
    // coming back to it clears the listing flag.
    if (!host_.PaneShowsListing() && !Contains(returnPages_, page)) returnPages_.push_back(page);

    archive* a = nullptr;
    RSource src;
    if (!Open(a, src, true)) return;
    ++listingsRead_;
    std::vector<RListDir> folders{RListDir{}};
    std::vector<RListFiles> files;
    files.reserve(src.rar.files.size());
    QString last;
    int ended = kArcEnd;
    // Counts the entries libarchive returns, left-out ones included, since it is also the index
    // into the RAR headers.
    std::size_t n = 0;
    for (;; ++n) {
        archive_entry* e = nullptr;
        const int r = Arc().archive_read_next_header(a, &e);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            // Damage before the first entry speaks against the whole archive; later damage still
            // leaves the entries read so far to be listed.
            ended = Arc().archive_errno(a) == ENOMEM ? kArcNoMemory : (n == 0 ? kArcBadArchive : kArcBadData);
            break;
        }
        const RRarFileHeader* h = src.haveRar && n < src.rar.files.size() ? &src.rar.files[n] : nullptr;
        // Kept outside the loop because the message about a broken header names the last entry
        // that could be read.
        last = EntryName(e, h);
        const QString path = ConfinedName(last);
        const auto type = Arc().archive_entry_filetype(e);
        // Links are never made, so they are not offered either.
        if (!path.isEmpty() && type != AE_IFLNK && !Arc().archive_entry_hardlink(e)) {
            if (type == AE_IFDIR) folders.push_back({path, {}, EntryTime(e)});
            else files.push_back({path, static_cast<std::uint64_t>(Arc().archive_entry_size(e)), EntryTime(e)});
        }
        // Reading the next header skips the data.
    }
    Arc().archive_read_free(a);
    if (ended == kArcBadData) host_.Message(ToCp1251(U("У файла: ") + ShownName(last) + U(" испорчен заголовок.")));
    if (ended == kArcBadArchive) {
        // Not even the first header: the archive as a whole is broken or is not one.
        ReportOpen(src.haveRar ? kArcBadData : kArcBadArchive);
        return;
    }
    // The missing volume has been reported in Open, and an empty listing would add nothing.
    if (src.volumeMissing && files.empty()) return;

    const QLocale locale = BookLocale();
    // The time now serves as the stamp in the page names.
    const std::vector<RInfoFiles> pages =
        BuildListing(std::move(folders), files, DosTimeOf(QDateTime::currentSecsSinceEpoch()), locale);
    const QString shownPath = ShownArchivePath();
    bool written = WriteFile(mainPage, MainPageText(shownPath, pages.front().page));
    // The write stands before "&& written", so the remaining pages are tried even after one has
    // failed.
    written = WriteFile(listingFolder_ + QStringLiteral("as_bar.htm"), BarPageText()) && written;
    for (const RInfoFiles& p : pages) written = WriteFile(listingFolder_ + p.page, FolderPageText(shownPath, p)) && written;
    // The host is sent to the listing only when all its pages could be written.
    if (!written) return;
    host_.NavigateTo(mainPageBytes);
}

void TUnRar::ExtractArchive(bool intoListingFolder, const QString& destination) {
    if (archive_.empty() || working_) return;
    working_ = true;
    // Clears working_ on each way out, exceptions included; otherwise no archive could be opened
    // again.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{working_};

    archive* a = nullptr;
    RSource src;
    if (!Open(a, src, true)) return;

    QString target;
    if (intoListingFolder) {
        target = listingFolder_;
    } else {
        const QString base = destination.isEmpty() ? QDir::currentPath() : destination;
        const QString fileName = QFileInfo(FromCp1251(archive_).replace(u'\\', u'/')).fileName();
        QString sub = fileName;
        // The folder is named after the archive. If "a.rar" exists there, which may be the archive
        // itself, "a1.rar" is tried, then "a2.rar", until a name is free.
        if (QFileInfo::exists(QDir(base).filePath(sub))) {
            const QString stem = QFileInfo(fileName).completeBaseName(), suffix = QFileInfo(fileName).suffix();
            for (int i = 1;; ++i) {
                sub = stem + QString::number(i) + (suffix.isEmpty() ? QString() : u'.' + suffix);
                if (!QFileInfo::exists(QDir(base).filePath(sub))) break;
            }
        }
        target = QDir(base).filePath(sub);
    }
    // Set before any entry is written, so it names the folder even if unpacking fails.
    lastExtract_ = target;
    SetBusyCursor(true);
    QDir().mkpath(target);
    std::string buffer(kBlock, '\0');
    QString last;
    int ended = kArcEnd;
    bool failed = false;
    for (std::size_t n = 0;; ++n) {
        archive_entry* e = nullptr;
        const int r = Arc().archive_read_next_header(a, &e);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            ended = Arc().archive_errno(a) == ENOMEM ? kArcNoMemory : kArcBadData;
            break;
        }
        // Lets the window react, first after 63 entries and then after each 64 more. Calls
        // arriving from there find working_ set and return.
        if (n % 64 == 63) RunNestedLoop([] { QCoreApplication::processEvents(); });
        const RRarFileHeader* h = src.haveRar && n < src.rar.files.size() ? &src.rar.files[n] : nullptr;
        last = EntryName(e, h);
        const QString shown = ShownName(last);
        QString rel = ConfinedName(last);
        const auto type = Arc().archive_entry_filetype(e);
        // Names with nothing left and links are passed over, as in the listing. The next header
        // call skips their data.
        if (rel.isEmpty() || type == AE_IFLNK || Arc().archive_entry_hardlink(e)) continue;
        // Lookups of listing links fold case: the listing folder keeps lower-case names.
        if (intoListingFolder) rel = ListingEntryPath(rel.toLower());
        const QString out = QDir(target).filePath(rel);
        if (type == AE_IFDIR) {
            QDir().mkpath(out);
            continue;
        }
        // Done for each file, because an archive may lack entries for its folders or list them
        // after their files.
        QDir().mkpath(QFileInfo(out).path());
        const QByteArray outPath = QFile::encodeName(out);
        const int fd = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            // A file that cannot be made costs only itself; the loop goes on with the next entry.
            ReportProcess(kArcCreate, shown);
            failed = true;
            continue;
        }
        // This call with a null buffer yields the starting value of the checksum.
        uLong crc = ::crc32(0L, Z_NULL, 0);
        int code = kArcOk;
        std::uint64_t written = 0;
        for (;;) {
            // Zero is the end of the entry and a negative count an error; libarchive tells which
            // one through DataCode.
            const la_ssize_t got = Arc().archive_read_data(a, buffer.data(), buffer.size());
            if (got == 0) break;
            if (got < 0) {
                code = DataCode(a);
                break;
            }
            crc = ::crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
            // As in WriteFile, a write may take part of the block, so put marks where to go on.
            std::size_t put = 0;
            while (put < static_cast<std::size_t>(got)) {
                const ssize_t w = ::write(fd, buffer.data() + put, static_cast<std::size_t>(got) - put);
                if (w <= 0) {
                    if (w < 0 && errno == EINTR) continue;
                    code = kArcWrite;
                    break;
                }
                put += static_cast<std::size_t>(w);
            }
            written += put;
            // Leaves the read loop as well; the break above ends only the inner one.
            if (code) break;
        }
        // An earlier error keeps its code. A disk found full on closing counts as a write error,
        // so that it ends the whole run below.
        if (::close(fd) != 0 && !code) code = errno == ENOSPC ? kArcWrite : kArcClose;
        // libarchive checks the CRC of packed entries only: stored RAR entries are checked here.
        if (!code && h && h->method == kRarMethodStore && !h->directory && static_cast<std::uint32_t>(crc) != h->crc)
            code = kArcBadData;
        // A stream that ends early without an error is damaged as well.
        if (!code && Arc().archive_entry_size_is_set(e) && written != static_cast<std::uint64_t>(Arc().archive_entry_size(e)))
            code = kArcBadData;
        if (code) {
            // What came out of a failed entry is not the file: none is left that looks whole.
            ::unlink(outPath.constData());
            ReportProcess(code, shown);
            failed = true;
            // A full disk or a broken reader: the rest would fail the same way.
            if (code == kArcWrite || code == kArcRead || Arc().archive_errno(a) == ENOMEM) break;
        }
    }
    Arc().archive_read_free(a);
    if (ended == kArcBadData) host_.Message(ToCp1251(U("У файла: ") + ShownName(last) + U(" испорчен заголовок.")));
    SetBusyCursor(false);
    // The host hears of success only when all entries came out and the end was reached. Unpacking
    // beside the listing is not announced.
    if (!intoListingFolder && !failed && ended == kArcEnd) host_.Unpacked(target);
}

void TUnRar::UpdateListingFlag(const std::string& page) {
    // A page outside every listing folder (a book page reached from a listing by a button or a
    // link) is no listing, even when it is not the page the archive was opened from.
    bool inside = false;
    // The folder ends in "/", so a listing "as_x/" does not claim pages of "as_xy/".
    for (const auto& entry : listings_)
        if (page.size() > entry.first.size() && SamePage(page.substr(0, entry.first.size()), entry.first)) inside = true;
    // With a listing in the pane, any page inside a listing folder keeps the flag, except one an
    // archive was opened from. Otherwise only a main page switches it on.
    if (host_.PaneShowsListing()) host_.SetListingFlag(inside && !Contains(returnPages_, page));
    else host_.SetListingFlag(Contains(mainPages_, page));
    // A listing reached again through the history unpacks its own archive, not the last one
    // opened.
    for (const auto& [folder, archive] : listings_)
        if (page.size() > folder.size() && SamePage(page.substr(0, folder.size()), folder)) {
            // Both fields change together, so that ExtractArchive unpacks this archive into this
            // folder.
            archive_ = archive;
            listingFolder_ = FromCp1251(folder);
        }
}

}  // namespace eb
