// Archive listings as the reader gets them: pages written on disk, read back, rows parsed.
#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <sys/stat.h>
#include <unistd.h>

#include "archive_fixture.h"
#include "install/ListingPages.h"
#include "platform/book_locale.h"
#include "store/bookpath.h"

namespace eb::test {
namespace {

// One table row as it stands in the page: the name is still escaped HTML and the target still
// percent-encoded. The defaulted comparison lets a test check a whole row at once.
struct Row {
    QString target, name, size, time;
    bool operator==(const Row&) const = default;
};

// Reads the rows back by their exact markup. A row written in any other way is silently passed
// over, which is why the tests check the count before they index. The carriage return is matched
// explicitly, as in multiline mode the dollar sign stands just before the line feed.
std::vector<Row> Rows(const QString& page) {
    static const QRegularExpression row(
        QStringLiteral("^<tr> <td width=\"50%\"><a href=\"([^\"]*)\">(.*)</a></td><td align=\"right\" width=\"25%\">(.*)</td> "
                       "<td width=\"25%\">(.*)</td> </tr>\r$"),
        QRegularExpression::MultilineOption);
    std::vector<Row> rows;
    for (auto it = row.globalMatch(page); it.hasNext();) {
        const auto m = it.next();
        rows.push_back({m.captured(1), m.captured(2), m.captured(3), m.captured(4)});
    }
    return rows;
}

// Gives the file name of the page in the lower frame, relative to the listing folder, or an empty
// string when there is no such frame.
QString FrameTarget(const QString& mainPage) {
    static const QRegularExpression bot(QStringLiteral("<frame src=\"([^\"]*)\" name=\"Bot\">"));
    return bot.match(mainPage).captured(1);
}

// Unlike a fixture that prepares everything, this one leaves unrar_ empty, and each test makes it
// once its files are in place. RootPage and MainPage work from the last page the host was shown,
// so they may be called only after an archive has been listed.
class ListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        priv_ = dir_.filePath("private");
        QDir().mkpath(priv_);
    }
    // The name may contain folders, as in book/files/planets.rar.
    QString Archive(const QString& name, const std::vector<RarItem>& items) {
        const QString file = dir_.filePath(name);
        WriteBytes(file, WriteRar4Store(items));
        return file;
    }
    // The page the main page's lower frame shows.
    QString RootPage() const { return unrar_->ListingFolder() + FrameTarget(ReadPage(MainPage())); }
    // The host gets the path in code page 1251. Calling back() on an empty list is undefined, so a
    // page must have been shown.
    QString MainPage() const { return FromCp1251(host_.pages.back()); }

    QTemporaryDir dir_;
    QString priv_;
    RecordingHost host_;
    std::unique_ptr<TUnRar> unrar_ = nullptr;
};

// Seconds are zero because DOS times count in steps of two and the listing shows minutes at the
// finest.
const std::uint32_t kWhen = DosDateTime(2024, 3, 20, 12, 34, 0);

// The archive has no entry for doc; the listing derives the folder from doc\r.txt and shows it
// with that file's time and an empty size.
TEST_F(ListingTest, AnArchiveWithoutFolderEntriesListsTheFoldersItsFilesName) {
    const QString a = Archive("x.rar", {{"doc\\r.txt", std::string(1500, 'r'), false, kWhen},
                                        {"x.exe", std::string(800, 'x'), false, kWhen}});
    unrar_ = std::make_unique<TUnRar>(host_, priv_);
    unrar_->OpenArchive(ToCp1251(a), "d:\\run\\files\\index.htm");
    ASSERT_EQ(host_.pages.size(), 1u);
    // The main page is named as_, the archive's file name, then .htm.
    EXPECT_EQ(MainPage(), unrar_->ListingFolder() + "as_x.rar.htm");
    // The folder's name comes from the archive's whole path, so archives of one name in different
    // folders get separate listings.
    EXPECT_EQ(unrar_->ListingFolder(), priv_ + "/as_" + TUnRar::FlattenedPath(a) + "/");

    // Dates in Russian whatever the machine's language.
    const QString when = QString::fromUtf8("20 мар. 24 12:34");
    const std::vector<Row> root = Rows(ReadPage(RootPage()));
    // Two rows, because the root page has no .. row to lead upward. The folder comes before the
    // file.
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(root[0].name, "doc");
    EXPECT_EQ(root[0].size, "");
    EXPECT_EQ(root[0].time, when);
    EXPECT_EQ(root[1], (Row{"x.exe", "x.exe", QString::fromUtf8("800 байт"), when}));

    const std::vector<Row> doc = Rows(ReadPage(unrar_->ListingFolder() + root[0].target));
    ASSERT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc[0].name, "..");
    // From a folder at the top, the .. row leads back to the page shown in the lower frame.
    EXPECT_EQ(doc[0].target, FrameTarget(ReadPage(MainPage())));
    // The target is given from the listing folder, not from doc, because the pages of all folders
    // lie side by side there. 1,500 bytes round to 2 Кбайт.
    EXPECT_EQ(doc[1], (Row{"doc/r.txt", "r.txt", QString::fromUtf8("2 Кбайт"), when}));

    // The bar page is the header table alone.
    EXPECT_TRUE(ReadPage(unrar_->ListingFolder() + "as_bar.htm").contains(QString::fromUtf8(">Размер</th>")));
    EXPECT_TRUE(ReadPage(MainPage()).contains(QString::fromUtf8("<title>Содержимое архива: ") + a + "</title>"));
}

// A book names its archives by drive letter; the listing's title and the messages name the file
// where the reader finds it.
TEST_F(ListingTest, TheTitleAndTheMessagesNameTheArchiveByItsNativePath) {
    const QString a = Archive("book/files/planets.rar", {{"inner.txt", "x", false, kWhen}});
    WriteBytes(dir_.filePath("book/files/junk.rar"), "not an archive at all");
    // From here on drive paths in a book are looked up below this folder. That is how
    // d:\FILES\Planets.rar finds files/planets.rar, although the case differs.
    bookpath::SetVirtualRoot(dir_.filePath("book").toStdString());
    unrar_ = std::make_unique<TUnRar>(host_, priv_);
    unrar_->OpenArchive("d:\\FILES\\Planets.rar", "p.htm");
    ASSERT_EQ(host_.pages.size(), 1u);
    const QString title = QString::fromUtf8("<title>Содержимое архива: ") + a + "</title>";
    EXPECT_TRUE(ReadPage(MainPage()).contains(title)) << ReadPage(MainPage()).toStdString();
    // The title stands in the folder page as well as in the frameset.
    EXPECT_TRUE(ReadPage(RootPage()).contains(title));
    unrar_->OpenArchive("d:\\files\\junk.rar", "p.htm");
    // One message in all: opening the good archive before it added none.
    EXPECT_EQ(host_.messages, QStringList{QString::fromUtf8("Файл ") + dir_.filePath("book/files/junk.rar") +
                                          QString::fromUtf8(" не является RAR архивом.")});
}

// Here the folders have entries of their own, with their own times. The walk goes from the root to
// a and then to b, following each row's target as a reader would.
TEST_F(ListingTest, FolderEntriesNestAndATimeOfZeroLeavesTheDateCellEmpty) {
    const QString a = Archive("n.rar", {{"a", "", true, kWhen},
                                        {"a\\b", "", true, 0},
                                        {"a\\b\\deep.txt", "deep", false, 0},
                                        {"top.txt", "top", false, kWhen}});
    unrar_ = std::make_unique<TUnRar>(host_, priv_);
    unrar_->OpenArchive(ToCp1251(a), "p.htm");
    const std::vector<Row> root = Rows(ReadPage(RootPage()));
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(root[0].name, "a");
    EXPECT_EQ(root[1].name, "top.txt");
    const std::vector<Row> pa = Rows(ReadPage(unrar_->ListingFolder() + root[0].target));
    ASSERT_EQ(pa.size(), 2u);
    // Index 0 is the .. row, so the folder's contents start at 1.
    EXPECT_EQ(pa[1].name, "b");
    EXPECT_EQ(pa[1].time, "");
    const QString pageB = ReadPage(unrar_->ListingFolder() + pa[1].target);
    const std::vector<Row> pb = Rows(pageB);
    ASSERT_EQ(pb.size(), 2u);
    EXPECT_EQ(pb[0].target, root[0].target);  // ".." to the parent's page
    // The target carries the whole path from the listing folder, and the time of zero leaves an
    // empty cell for a file just as it does for a folder.
    EXPECT_EQ(pb[1], (Row{"a/b/deep.txt", "deep.txt", QString::fromUtf8("4 байт"), ""}));
}

TEST_F(ListingTest, ReopeningTheArchiveShowsTheListingWithoutReadingItAgain) {
    const QString a = Archive("r.rar", {{"one.txt", "1", false, kWhen}});
    unrar_ = std::make_unique<TUnRar>(host_, priv_);
    unrar_->OpenArchive(ToCp1251(a), "p.htm");
    QFile::remove(a);  // a second reading would fail now
    unrar_->OpenArchive(ToCp1251(a), "p.htm");
    EXPECT_EQ(unrar_->ListingsRead(), 1);
    ASSERT_EQ(host_.pages.size(), 2u);
    // The same main page is shown a second time, not a new listing under another name.
    EXPECT_EQ(host_.pages[0], host_.pages[1]);
    EXPECT_TRUE(host_.messages.isEmpty());
}

// UpdateListingFlag is given the page now on show and tells the host whether it belongs to a
// listing. The steps below depend on their order, since each one starts from the flag the one
// before it left.
TEST_F(ListingTest, TheListingFlagFollowsMainAndReturnPages) {
    const QString a = Archive("f.rar", {{"one.txt", "1", false, kWhen}});
    unrar_ = std::make_unique<TUnRar>(host_, priv_);
    // No archive has been opened yet, so no page can be a listing.
    unrar_->UpdateListingFlag("d:\\run\\files\\index.htm");
    EXPECT_FALSE(host_.listing);
    unrar_->OpenArchive(ToCp1251(a), "d:\\run\\files\\index.htm");
    const std::string main = host_.pages.back();
    std::string upper = main;
    // The cast to unsigned char matters: letters of code page 1251 lie above 127, and a negative
    // char must not be passed to toupper.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    unrar_->UpdateListingFlag(upper);  // case does not matter
    EXPECT_TRUE(host_.listing);
    // A page of the listing folder (a folder page, a file unpacked to open it) is the listing.
    const std::string inside = ToCp1251(unrar_->ListingFolder()) + "one.txt";
    unrar_->UpdateListingFlag(inside);
    EXPECT_TRUE(host_.listing);
    // Slashes turned round and capitals make no difference: this is still the page given to
    // OpenArchive.
    unrar_->UpdateListingFlag("D:/RUN/FILES/INDEX.HTM");  // back where the archive was opened
    EXPECT_FALSE(host_.listing);
    // A book page reached from the listing any other way (a button, the tree) is no listing either.
    unrar_->UpdateListingFlag(upper);
    EXPECT_TRUE(host_.listing);
    unrar_->UpdateListingFlag("d:\\run\\other.htm");
    EXPECT_FALSE(host_.listing);
    // Reporting the same book page twice leaves the flag off; it does not toggle.
    unrar_->UpdateListingFlag("d:\\run\\other.htm");
    EXPECT_FALSE(host_.listing);
}

// Going back to a listing page makes its archive the current one again. ListingFolder and
// ExtractArchive then both follow it, although second.rar was opened last.
TEST_F(ListingTest, AListingReachedThroughTheHistoryUnpacksItsOwnArchive) {
    const QString a = Archive("first.rar", {{"one.txt", "1", false, kWhen}});
    const QString b = Archive("second.rar", {{"two.txt", "2", false, kWhen}});
    unrar_ = std::make_unique<TUnRar>(host_, priv_);
    unrar_->OpenArchive(ToCp1251(a), "p.htm");
    const std::string firstMain = host_.pages.back();
    const QString firstFolder = unrar_->ListingFolder();
    unrar_->OpenArchive(ToCp1251(b), "p.htm");
    unrar_->UpdateListingFlag(firstMain);  // back in the first listing
    EXPECT_EQ(unrar_->ListingFolder(), firstFolder);
    // No archive is named in this call, so the result shows which one was current.
    unrar_->ExtractArchive(true, QString());
    EXPECT_EQ(ReadBytes(firstFolder + "one.txt"), "1");
}

TEST_F(ListingTest, NamesAreEscapedConvertedFromOem866AndConfined) {
    // "Привет.txt" in code page 866, a name with markup, one that climbs and a link.
    const std::string oem = "\x8F\xE0\xA8\xA2\xA5\xE2.txt";
    RarItem link{"lnk", "/etc/passwd", false, kWhen};
    link.symlink = true;
    const QString a = Archive("e.rar", {{oem, "hi", false, kWhen},
                                        {"<b>&\"x\".txt", "m", false, kWhen},
                                        {"..\\..\\up.txt", "u", false, kWhen},
                                        link});
    unrar_ = std::make_unique<TUnRar>(host_, priv_);
    unrar_->OpenArchive(ToCp1251(a), "p.htm");
    const QString page = ReadPage(RootPage());
    const std::vector<Row> rows = Rows(page);
    // Four entries give three rows, because the link is left out of the listing.
    ASSERT_EQ(rows.size(), 3u) << page.toStdString();
    EXPECT_EQ(rows[0].name, QString::fromUtf8("Привет.txt"));
    // The name goes from code page 866 to 1251 before it is percent-encoded: the first letter is
    // 8F in the archive and CF in the link.
    EXPECT_EQ(rows[0].target, "%CF%F0%E8%E2%E5%F2.txt");
    EXPECT_EQ(rows[1].name, "&lt;b&gt;&amp;&quot;x&quot;.txt");
    // In a link the markup characters turn into their byte values, %3C, %26 and %22, while the
    // visible name uses HTML entities.
    EXPECT_EQ(rows[1].target, "%3Cb%3E%26%22x%22.txt");
    // The time is copied from the row itself, so this compares the other three cells.
    EXPECT_EQ(rows[2], (Row{"up.txt", "up.txt", QString::fromUtf8("1 байт"), rows[2].time}));
    EXPECT_FALSE(page.contains("<b>"));
}

TEST_F(ListingTest, DamagedOrForeignArchivesReportTheirMessages) {
    const std::vector<RarItem> items = {{"first.txt", "1111", false, kWhen}, {"second.txt", "2222", false, kWhen}};
    std::string broken = WriteRar4Store(items);
    // The second file header: its header CRC no longer matches.
    const auto second = broken.find("second.txt");
    // The byte lies among the four attribute bytes just before the name, so the name stays
    // readable and the header's checksum fails.
    broken[second - 3] ^= 0x5A;
    const QString damaged = dir_.filePath("damaged.rar");
    WriteBytes(damaged, broken);
    const QString text = dir_.filePath("plain.rar");
    WriteBytes(text, "this is not an archive at all, only a text with a .rar name\n");
    const QString missing = dir_.filePath("missing.rar");

    struct Case {
        QString archive;
        QString message;
        // A message does not rule out a page: the damaged archive is listed with what was read up
        // to the damage, the other two show nothing.
        bool listed;
    };
    const std::vector<Case> cases = {
        {damaged, QString::fromUtf8("У файла: first.txt испорчен заголовок."), true},
        {text, QString::fromUtf8("Файл ") + text + QString::fromUtf8(" не является RAR архивом."), false},
        {missing, "Cannot open " + missing, false},
    };
    for (const Case& c : cases) {
        // A fresh host and reader for each case, so that messages and pages of the case before are
        // not counted.
        host_ = RecordingHost{};
        unrar_ = std::make_unique<TUnRar>(host_, priv_);
        unrar_->OpenArchive(ToCp1251(c.archive), "p.htm");
        EXPECT_EQ(host_.messages, QStringList{c.message}) << c.archive.toStdString();
        EXPECT_EQ(host_.pages.size(), c.listed ? 1u : 0u) << c.archive.toStdString();
    }
}

// The entry is marked as continued in the next volume, which does not exist. Its name is worked
// out from the first one, part1 becoming part2, and the message gives the full path.
TEST_F(ListingTest, AMissingVolumeIsNamed) {
    RarItem split{"big.bin", "the first part", false, kWhen};
    split.splitAfter = true;
    const QString first = dir_.filePath("set.part1.rar");
    WriteBytes(first, WriteRar4Store({{"small.txt", "s", false, kWhen}, split}, true));
    unrar_ = std::make_unique<TUnRar>(host_, priv_);
    unrar_->OpenArchive(ToCp1251(first), "p.htm");
    EXPECT_EQ(host_.messages, QStringList{QString::fromUtf8("Том ") + dir_.filePath("set.part2.rar") + QString::fromUtf8(" не найден.")});
}

TEST_F(ListingTest, TheTextsOfSizesPathsAndNames) {
    const QLocale c = QLocale::c();
    struct SizeCase {
        std::uint64_t size;
        const char* text;
    };
    // Below 1,000 the bytes are shown as they are; from there on the size is divided by 1,000 and
    // rounded, with an exact half going to the even number. So 1,500 and 2,500 both give 2, while
    // 2,501 gives 3.
    for (const SizeCase& s : std::vector<SizeCase>{{0, "0 байт"}, {999, "999 байт"}, {1000, "1 Кбайт"},
                                                   {1500, "2 Кбайт"}, {2500, "2 Кбайт"}, {2501, "3 Кбайт"},
                                                   {1234567, "1,235 Кбайт"}})
        EXPECT_EQ(SizeText(s.size, c), QString::fromUtf8(s.text)) << s.size;
    // Zero means that no time is known, so the text is empty and not a date at the start of the
    // DOS calendar.
    EXPECT_EQ(TimeText(0, c), "");
    EXPECT_EQ(TimeText(DosDateTime(2009, 1, 2, 3, 4, 6), c), "02 Jan 09 03:04");
    EXPECT_EQ(TimeText(DosDateTime(2009, 5, 2, 3, 4, 6), BookLocale()), QString::fromUtf8("02 мая 09 03:04"));
    // The Russian grouping mark is a no-break space, written as an escape because it looks like an
    // ordinary one.
    EXPECT_EQ(SizeText(1234567, BookLocale()), QString::fromUtf8("1\u00a0235 Кбайт"));
    // The colon, the backslashes and the dot before the extension all become underscores. The dot
    // in the folder name a.b below stays.
    EXPECT_EQ(TUnRar::FlattenedPath("D:\\books\\x.rar"), "D__books_x_rar");
    EXPECT_EQ(TUnRar::FlattenedPath("/tmp/a.b/x"), "_tmp_a.b_x");
    // Both kinds of slash separate parts, and the parts . and .. are dropped without taking their
    // neighbour along, so a and b both remain.
    EXPECT_EQ(TUnRar::ConfinedName("..\\..\\a\\.\\b/../c.txt"), "a/b/c.txt");
    EXPECT_EQ(TUnRar::ConfinedName("c:\\windows\\x.dll"), "windows/x.dll");
    EXPECT_EQ(TUnRar::ConfinedName("/etc/passwd"), "etc/passwd");
    // Nothing is left of this name. Callers have to expect an empty result and skip such an entry.
    EXPECT_EQ(TUnRar::ConfinedName(".."), "");
    // Names confined already come back as they are; those a step away from it are mended.
    for (const auto& [given, kept] : std::vector<std::pair<const char*, const char*>>{
             {"a/b/c.txt", "a/b/c.txt"}, {"a", "a"}, {"a/c:", "a/c:"}, {"..a/b..", "..a/b.."}, {"a//b", "a/b"},
             {"a/./b", "a/b"}, {"a/b/", "a/b"}, {"x:/y", "y"}, {"a/../b", "a/b"}, {"./a", "a"}, {"", ""}})
        EXPECT_EQ(TUnRar::ConfinedName(QString::fromUtf8(given)), QString::fromUtf8(kept)) << given;
    // The euro sign exists in code page 1251 and becomes byte 88. The Chinese character does not
    // and is written as a number, 4E2D being 20013 in decimal.
    EXPECT_EQ(HtmlText(QString::fromUtf8("a<\"€") + QChar(0x4E2D)), "a&lt;&quot;\x88&#20013;");
}

TEST_F(ListingTest, ListingFoldersLiveInAPrivateFolderThatOthersCannotPlant) {
    const QString temp = dir_.filePath("tmp");
    QDir().mkpath(temp);
    const QString own = TUnRar::MakePrivateFolder(temp);
    struct stat st {};
    // lstat looks at the name itself, so a link would be seen as a link and not as the folder
    // behind it.
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
    // Nobody but the owner may list, enter or change the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(TUnRar::MakePrivateFolder(temp), own);  // ours: taken again

    // A link planted under the name is not followed; a fresh folder is made instead.
    const QString temp2 = dir_.filePath("tmp2");
    QDir().mkpath(temp2);
    const QString elsewhere = dir_.filePath("elsewhere");
    QDir().mkpath(elsewhere);
    // The link sits under the very name MakePrivateFolder would choose first, built from the
    // user's number.
    ASSERT_TRUE(QFile::link(elsewhere, QDir(temp2).filePath(QStringLiteral("ebook-shell-listings-%1").arg(::geteuid()))));
    const QString fresh = TUnRar::MakePrivateFolder(temp2);
    // The fresh folder keeps the usual beginning of the name; what follows is left open.
    EXPECT_TRUE(fresh.startsWith(temp2 + "/ebook-shell-listings-"));
    EXPECT_FALSE(QFileInfo(fresh).isSymLink());
    ASSERT_EQ(::lstat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Cleaning takes the listing folders and nothing else.
    QDir().mkpath(own + "/as_old_rar/sub");
    WriteBytes(own + "/as_old_rar/sub/f.txt", "x");
    WriteBytes(own + "/keep.txt", "k");
    // A link whose name begins like a listing folder's: cleaning must take away the link and leave
    // alone what it points to.
    ASSERT_TRUE(QFile::link(elsewhere, own + "/as_link"));
    WriteBytes(elsewhere + "/victim.txt", "v");
    {
        RecordingHost host;
        // The constructor does the cleaning. The tree is compared while the object still lives, so
        // the result cannot come from its destructor.
        TUnRar cleaning(host, own);
        EXPECT_EQ(Tree(own), QStringList{"keep.txt"});
    }
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/victim.txt"));
}

}  // namespace
}  // namespace eb::test
