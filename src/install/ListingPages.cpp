/*
 * Turns the folder and file records of an archive into the bytes of HTML pages. BuildListing first
 * settles the full set of folders, then gives each one a page name, and only then makes the rows,
 * because rows link to the pages of other folders by name. The page functions fill the templates
 * from those rows, with shown text passed through HtmlText and links through LinkTarget. The DOS
 * time is the common form of time here: DosTimeOf packs it, TimeText unpacks it, and 0 means none.
 */
#include "install/ListingPages.h"


#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QStringEncoder>
#include <ctime>
#include <string_view>

#include "platform/qtext.h"

namespace eb {
namespace {

// The placeholders must stand in the order in which MainPageText passes them, because Fill never
// searches backwards.
const char* const kTemplate1 =
    "<html> <head> <title>archivename</title> </head> <frameset rows=\"50,*\" frameborder=0> <frame "
    "src=\"as_bar.htm\" name=\"Top\"> <frame src=\"filename\" name=\"Bot\"> </frameset> </head> </html>";
const char* const kTemplate2 =
    "<html> <head> <meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"> "
    "<title>archivename</title> </head> <body bgcolor=\"#FFFFFF\" text=\"#000000\"> <table border=\"0\" "
    "cellpadding=3 width=\"100%\" cols=\"3\">";
// The widths of 50, 25 and 25 percent are those of the row templates below, so the headings in the
// top frame stand over the columns of the folder pages.
const char* const kTemplate3 =
    "<table border cellpadding=3 width=\"100%\" cols=\"3\" bordercolor=\"#37ffcd\"> <tr> <th align=\"left\" "
    "width=\"50%\" nowrap>Имя</th> <th align=\"right\" width=\"25%\" nowrap>Размер</th> <th align=\"left\" "
    "width=\"25%\" nowrap>Дата</th> </tr>";
const char* const kTemplate4 = "<tr> <td width=\"50%\"><a href=\"reffile\">";
const char* const kTemplate5 = "refname</a></td>";
const char* const kTemplate6 = "<td align=\"right\" width=\"25%\">size</td> <td width=\"25%\">time</td> </tr>";
const char* const kTemplate7 = "</table> </body> </html>";
const char* const kEol = "\r\n";

// Templates are UTF-8 in the source; pages are Windows-1251.
std::string T(const char* utf8) { return ToCp1251(QString::fromUtf8(utf8)); }

// Replaces the first occurrence of each placeholder in turn; each search starts after the text
// put in for the one before, so names that happen to contain a placeholder word stay as they are.
std::string Fill(std::string text, std::initializer_list<std::pair<const char*, std::string>> values) {
    std::size_t from = 0;
    for (const auto& [key, value] : values) {
        const auto at = text.find(key, from);
        // A placeholder that is not found leaves the search position alone, so the later ones are
        // still filled.
        if (at == std::string::npos) continue;
        text.replace(at, std::char_traits<char>::length(key), value);
        from = at + value.size();
    }
    return text;
}

// Fill, the result appended to out (the rows of a page: no copy of the template per row).
void AppendFilled(std::string& out, std::string_view text,
                  std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    // Counts in the template, not in the output: the template stays unchanged, and the text
    // between two placeholders is copied when the next one is found.
    std::size_t from = 0;
    for (const auto& [key, value] : values) {
        const auto at = text.find(key, from);
        if (at == std::string_view::npos) continue;
        out.append(text.substr(from, at - from));
        out.append(value);
        from = at + key.size();
    }
    // The tail after the last placeholder, or the whole template when none was found.
    out.append(text.substr(from));
}

// "a/b/c.txt" gives "a/b". A path without "/" lies in the root, whose path is empty, so the result
// for the root is the root again.
QString ParentOf(const QString& path) {
    const auto slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

QString LastStep(const QString& path) {
    const auto slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// Folders whose names differ only in case count as one: "Docs/a" and "docs/b" land on the same
// page.
QString Key(const QString& path) { return path.toCaseFolded(); }

}  // namespace

QString SizeText(std::uint64_t size, const QLocale& locale) {
    if (size < 1000) return QString::number(size) + QStringLiteral(" байт");
    std::uint64_t k = size / 1000;
    const std::uint64_t rest = size % 1000;
    // With 2500 bytes k is 2 and the rest 500, so it stays 2; 3500 gives 4, and 2501 gives 3.
    if (rest > 500 || (rest == 500 && (k & 1))) ++k;
    QLocale grouped = locale;
    // The thousands are grouped even when the caller's locale has grouping switched off.
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(static_cast<qulonglong>(k)) + QStringLiteral(" Кбайт");
}

QString TimeText(std::uint32_t dos, const QLocale& locale) {
    if (dos == 0) return {};
    // The date is the high half: day in bits 16 to 20, month in 21 to 24, years since 1980 in 25
    // to 31. The time is the low half, and its seconds are not shown.
    const int day = dos >> 16 & 0x1F, month = dos >> 21 & 0x0F, year = (dos >> 25 & 0x7F) + 1980;
    const int hour = dos >> 11 & 0x1F, minute = dos >> 5 & 0x3F;
    // The field can hold 0 and 13 to 15, which are no months; the name is then left blank.
    const QString mmm = month >= 1 && month <= 12 ? locale.monthName(month, QLocale::ShortFormat) : QString();
    return QStringLiteral("%1 %2 %3 %4:%5")
        .arg(day, 2, 10, QChar(u'0'))
        .arg(mmm)
        .arg(year % 100, 2, 10, QChar(u'0'))
        .arg(hour, 2, 10, QChar(u'0'))
        .arg(minute, 2, 10, QChar(u'0'));
}

std::uint32_t DosTimeOf(std::int64_t unixTime) {
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 0;
    // tm_year counts from 1900 and the DOS year has seven bits, so 1980 to 2107 can be stored.
    // Other years would run out of the field.
    if (tm.tm_year < 80 || tm.tm_year > 80 + 127) return 0;
    const std::uint32_t date = std::uint32_t((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    // Seconds are kept in steps of two to fit five bits. 14:30:20 gives 14 << 11 | 30 << 5 | 10 =
    // 29642.
    const std::uint32_t time = std::uint32_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    return date << 16 | time;
}

// "as_bar.htm" becomes "_as_bar.htm" and "_as_x" becomes "__as_x", while "_a.txt" stays. Since
// each matching name gets one "_" more, two different names cannot meet. Case is ignored, so the
// lower-case name used when unpacking gets the same "_" as the link.
QString ListingEntryPath(const QString& path) {
    qsizetype i = 0;
    while (i < path.size() && path[i] == u'_') ++i;
    return path.mid(i, 3).compare(QLatin1String("as_"), Qt::CaseInsensitive) == 0 ? u'_' + path : path;
}

std::vector<RInfoFiles> BuildListing(std::vector<RListDir> folders, const std::vector<RListFiles>& files,
                                     std::uint32_t stamp, const QLocale& locale) {
    // The root must be number 0: the loops below give number 0 no parent, and the caller takes the
    // first page as the root page.
    if (folders.empty() || !folders.front().path.isEmpty()) folders.insert(folders.begin(), RListDir{});
    QHash<QString, qsizetype> index;
    std::vector<RListDir> unique;
    unique.reserve(folders.size());
    // The first record of a folder wins, with its spelling and time; later ones are dropped. That
    // is why the archive's own folder entries go in before those guessed from files.
    auto add = [&](const QString& path, std::uint32_t time) {
        const QString key = Key(path);
        if (index.contains(key)) return;
        index.insert(key, static_cast<qsizetype>(unique.size()));
        unique.push_back({path, {}, time});
    };
    for (const RListDir& d : folders) add(d.path, d.time);
    // Folders the archive names only through its files (or not at all: archives without folder
    // entries), then the parents of every folder, walking the list while it grows.
    for (const RListFiles& f : files) add(ParentOf(f.path), f.time);
    // Goes by index because add may move the vector's storage. A lone file "a/b/c.txt" has added
    // "a/b"; this loop adds "a", whose parent, the root, is already there.
    for (std::size_t i = 0; i < unique.size(); ++i)
        if (!unique[i].path.isEmpty()) add(ParentOf(unique[i].path), unique[i].time);

    std::vector<RInfoFiles> pages(unique.size());
    for (std::size_t n = 0; n < unique.size(); ++n) {
        // The stamp is the same on all pages of one listing, so the number in front keeps their
        // names apart.
        unique[n].page = QStringLiteral("as_%1%2.htm").arg(n).arg(stamp);
        pages[n].folder = unique[n].path;
        pages[n].page = unique[n].page;
    }
    // Archives hold few distinct times: each text is made once.
    QHash<std::uint32_t, QString> times;
    auto timeText = [&](std::uint32_t t) {
        auto it = times.find(t);
        if (it == times.end()) it = times.insert(t, TimeText(t, locale));
        return *it;
    };
    // Numbers of sub-folders and files sorted by folder in one pass each, so the row loop need not
    // search the whole archive for each folder. The order of the input is kept.
    std::vector<std::vector<std::size_t>> children(unique.size()), own(unique.size());
    // Starts at 1, because the root's parent path is empty too and the root would become its own
    // child.
    for (std::size_t n = 1; n < unique.size(); ++n) {
        const auto parent = index.find(Key(ParentOf(unique[n].path)));
        if (parent != index.end()) children[static_cast<std::size_t>(*parent)].push_back(n);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto folder = index.find(Key(ParentOf(files[i].path)));
        if (folder != index.end()) own[static_cast<std::size_t>(*folder)].push_back(i);
    }
    for (std::size_t n = 0; n < unique.size(); ++n) {
        std::vector<RListRow>& rows = pages[n].rows;
        // One more for the ".." row.
        rows.reserve(children[n].size() + own[n].size() + 1);
        if (n > 0) {
            const auto parent = index.find(Key(ParentOf(unique[n].path)));
            if (parent != index.end()) rows.push_back({QStringLiteral(".."), unique[static_cast<std::size_t>(*parent)].page, {}, {}});
        }
        for (std::size_t c : children[n])
            rows.push_back({LastStep(unique[c].path), unique[c].page, {}, timeText(unique[c].time)});
        for (std::size_t i : own[n])
            rows.push_back({LastStep(files[i].path), ListingEntryPath(files[i].path), SizeText(files[i].size, locale),
                            timeText(files[i].time)});
    }
    return pages;
}

std::string HtmlText(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u == u'&') out += "&amp;";
        else if (u == u'<') out += "&lt;";
        else if (u == u'>') out += "&gt;";
        else if (u == u'"') out += "&quot;";
        else if (u < 0x80) out.push_back(static_cast<char>(u));
        else {
            char32_t code = u;
            // A character beyond U+FFFF takes two units, which are joined here with the second one
            // skipped: U+1F600 comes out as "&#128512;". A half without its partner is looked up
            // by its own value.
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                code = QChar::surrogateToUcs4(c, text[++i]);
            // The code page's own table: a converter per character cost more than the rest of the page.
            const int b = Cp1251ByteOf(code);
            if (b >= 0) out.push_back(static_cast<char>(b));
            else out += "&#" + std::to_string(static_cast<std::uint32_t>(code)) + ";";
        }
    }
    return out;
}

std::string LinkTarget(const QString& path) {
    static const char* hex = "0123456789ABCDEF";
    static QStringEncoder enc("windows-1251", QStringConverter::Flag::Stateless);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(path.size()));
    // ASCII has the same bytes in Windows-1251, so such paths need no encoder.
    bool ascii = true;
    for (QChar c : path) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
        bytes.push_back(static_cast<char>(c.unicode()));
    }
    if (!ascii) {
        const QByteArray b = enc.encode(path);
        // Replaces the ASCII start gathered before the loop broke off.
        bytes.assign(b.constData(), static_cast<std::size_t>(b.size()));
    }
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) {
        // "/" stays because it separates the steps. A space becomes "%20", "Я" becomes "%DF", and
        // "%" and "#" are encoded as well, so they cannot be read as part of the link's syntax.
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
            b == '_' || b == '~' || b == '/') {
            out.push_back(static_cast<char>(b));
        } else {
            out.push_back('%');
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 15]);
        }
    }
    return out;
}

std::string MainPageText(const QString& archivePath, const QString& rootPage) {
    return Fill(T(kTemplate1), {{"archivename", HtmlText(QStringLiteral("Содержимое архива: ") + archivePath)},
                                {"filename", LinkTarget(rootPage)}}) + kEol;
}

std::string BarPageText() {
    return T(kTemplate2) + kEol + T(kTemplate3) + kEol + T(kTemplate7) + kEol;
}

std::string FolderPageText(const QString& archivePath, const RInfoFiles& page) {
    // The row templates are converted once, as they are used for each row of each page.
    static const std::string t4 = T(kTemplate4), t5 = T(kTemplate5), t6 = T(kTemplate6);
    std::string out = Fill(T(kTemplate2), {{"archivename", HtmlText(QStringLiteral("Содержимое архива: ") + archivePath)}});
    out += kEol;
    // A rough length per row to spare reallocations; longer rows still fit, as the string grows.
    out.reserve(out.size() + page.rows.size() * 160);
    for (const RListRow& r : page.rows) {
        // The views point into temporary strings, which live until the end of the full statement,
        // so AppendFilled can read them but must not keep them.
        AppendFilled(out, t4, {{"reffile", LinkTarget(r.target)}});
        AppendFilled(out, t5, {{"refname", HtmlText(r.name)}});
        AppendFilled(out, t6, {{"size", HtmlText(r.size)}, {"time", HtmlText(r.time)}});
        out += kEol;
    }
    out += T(kTemplate7);
    out += kEol;
    return out;
}

}  // namespace eb
