#pragma once
// The archive listing as HTML pages: one page per folder of the archive, a frame set on top.
// Names are Unicode here; the pages are written in Windows-1251, names HTML-escaped (characters
// without a Windows-1251 form as numeric references) and link targets percent-encoded.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

class QLocale;

namespace eb {

// A folder of the archive: its path ("/" separators, empty for the root), page and time.
struct RListDir {
    QString path;
    QString page;
    std::uint32_t time = 0;  // MS-DOS date and time; 0: none
};

// A file of the archive.
struct RListFiles {
    QString path;
    std::uint64_t size = 0;
    std::uint32_t time = 0;
};

// One row of a listing page: a shown name, a link target, size and time texts.
struct RListRow {
    QString name;
    QString target;
    QString size;
    QString time;
};

// One listing page: its folder, page name and rows in order ("..", sub-folders, files).
struct RInfoFiles {
    QString folder;
    QString page;
    std::vector<RListRow> rows;
};

// "800 байт", "2 Кбайт" (thousands divided by 1000, halves to even, grouped digits).
QString SizeText(std::uint64_t size, const QLocale& locale);
// "dd mmm yy hh:nn" of an MS-DOS date and time; empty for 0.
QString TimeText(std::uint32_t dosTime, const QLocale& locale);
// The MS-DOS date and time of a moment of local time (0 before 1980 or when unset).
std::uint32_t DosTimeOf(std::int64_t unixTime);

// The pages of a listing. `folders` starts with the root (added when missing). Folders the files
// name but the archive does not list (archives without folder entries, or with some missing) are
// added with the file's time, then the parents of every folder with that folder's time.
// `stamp` goes into every page name ("as_" + number + stamp + ".htm").
std::vector<RInfoFiles> BuildListing(std::vector<RListDir> folders, const std::vector<RListFiles>& files,
                                     std::uint32_t stamp, const QLocale& locale);

// The texts of the pages (Windows-1251 bytes).
// Where an entry lies in the listing folder (and where its link points): beside the listing's own
// pages ("as_….htm"), so a first step that begins with "as_" after any run of "_" (in any case)
// gets one "_" more. No entry then takes a page's place, and no two entries share one.
QString ListingEntryPath(const QString& path);

std::string MainPageText(const QString& archivePath, const QString& rootPage);
std::string BarPageText();
std::string FolderPageText(const QString& archivePath, const RInfoFiles& page);

// Text made safe for a page: &, <, >, " escaped; characters outside Windows-1251 as &#N;.
std::string HtmlText(const QString& text);
// A relative link target: each "/"-separated step percent-encoded in Windows-1251 bytes.
std::string LinkTarget(const QString& path);

}  // namespace eb
