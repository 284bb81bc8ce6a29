// Unpacking as the reader sees it: files on disk below the destination, nothing anywhere else,
// damaged entries reported by name.
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <csignal>
#include <sys/resource.h>

#include "archive_fixture.h"

namespace eb::test {
namespace {

// One time serves for every RAR entry built here, since no expectation in these tests reads it
// back.
const std::uint32_t kWhen = DosDateTime(2024, 3, 20, 12, 0, 0);

// Archives go below books, listings below private and unpacked files below dest, so a tree of dest
// shows nothing but what an extraction made. googletest builds a new fixture for each test, so
// folder numbering and recorded messages start afresh every time. A test first opens an archive
// and then extracts, because ExtractArchive is never told which archive is meant and works on the
// listing that is current.
class ExtractTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test writes to a
        // relative path when the temporary folder could not be made.
        ASSERT_TRUE(dir_.isValid());
        priv_ = dir_.filePath("private");
        dest_ = dir_.filePath("dest");
        QDir().mkpath(priv_);
        QDir().mkpath(dest_);
        unrar_ = std::make_unique<TUnRar>(host_, priv_);
    }
    // The path returned is the native one, which Open converts. SetUp makes no books folder and
    // leaves that to WriteBytes.
    QString Archive(const QString& name, const std::vector<RarItem>& items) {
        const QString file = dir_.filePath("books/" + name);
        WriteBytes(file, WriteRar4Store(items));
        return file;
    }
    // OpenArchive takes its path as bytes in code page 1251, hence the conversion. The second
    // argument is the page the reader came from; it plays no part in unpacking, so one fixed page
    // does for all tests.
    void Open(const QString& archive) { unrar_->OpenArchive(ToCp1251(archive), "d:\\run\\page.htm"); }

    // Members are destroyed in reverse order: unrar_ goes first, while the host and the folders it
    // was given still exist. Keep it declared last.
    QTemporaryDir dir_;
    QString priv_, dest_;
    RecordingHost host_;
    std::unique_ptr<TUnRar> unrar_;
};

// With false as its first argument ExtractArchive unpacks below the given destination, into a
// folder called after the archive. If that name is taken, a number goes in before the extension:
// a.rar, a1.rar, a2.rar.
TEST_F(ExtractTest, UnarcMakesANewSubFolderWhenTheArchiveNameIsTaken) {
    const QString a = Archive("a.rar", {{"docs", "", true, kWhen}, {"docs\\r.txt", "report", false, kWhen},
                                        {"x.exe", "MZ", false, kWhen}});
    Open(a);
    // An empty folder is enough to make the name count as taken.
    QDir(dest_).mkdir("a.rar");
    unrar_->ExtractArchive(false, dest_);
    // LastExtractFolder has no slash at its end, unlike ListingFolder, to which other tests append
    // a file name directly.
    EXPECT_EQ(unrar_->LastExtractFolder(), dest_ + "/a1.rar");
    EXPECT_EQ(ReadBytes(dest_ + "/a1.rar/docs/r.txt"), "report");
    EXPECT_EQ(ReadBytes(dest_ + "/a1.rar/x.exe"), "MZ");
    // The second run finds both a.rar and a1.rar in use and moves on to a2.rar, so earlier results
    // are not overwritten.
    unrar_->ExtractArchive(false, dest_);
    // The whole tree is compared, which also shows that the a.rar folder made by the test stayed
    // empty.
    EXPECT_EQ(Tree(dest_), (QStringList{"a.rar", "a1.rar", "a1.rar/docs", "a1.rar/docs/r.txt", "a1.rar/x.exe",
                                        "a2.rar", "a2.rar/docs", "a2.rar/docs/r.txt", "a2.rar/x.exe"}));
    EXPECT_TRUE(host_.messages.isEmpty()) << host_.messages.join("; ").toStdString();
}

// With true as its first argument ExtractArchive needs no destination and puts the files beside
// the listing's pages. Folder and file names are both lowered: Planets\Inner.TXT becomes
// planets/inner.txt.
TEST_F(ExtractTest, AClickInTheListingUnpacksIntoTheListingFolderUnderLowerCaseNames) {
    const QString a = Archive("Notes.rar", {{"Planets\\Inner.TXT", "inner", false, kWhen}});
    Open(a);
    unrar_->ExtractArchive(true, QString());
    EXPECT_EQ(ReadBytes(unrar_->ListingFolder() + "planets/inner.txt"), "inner");
}

// Files unpacked into the listing folder share it with the listing's own as_ pages. An entry at
// the top level whose name starts with as_, in whatever case, gets an underscore in front. One
// that already starts with _as_ gets another, so it cannot fall on the name just given to an as_
// entry. Deeper entries such as docs/as_bar.htm keep their names, as the pages lie at the top.
TEST_F(ExtractTest, EntriesNamedLikeTheListingsOwnPagesTakeNoPagesPlace) {
    const QString a = Archive("L.rar", {{"as_bar.htm", "entry bar", false, kWhen},
                                        {"AS_L.rar.htm", "entry main", false, kWhen},
                                        {"_as_x.txt", "underscored", false, kWhen},
                                        {"docs\\as_bar.htm", "deeper", false, kWhen},
                                        {"plain.txt", "plain", false, kWhen}});
    Open(a);
    const QString folder = unrar_->ListingFolder();
    // Both pages are read before unpacking, to be compared byte for byte afterwards.
    const std::string bar = ReadBytes(folder + "as_bar.htm"), main = ReadBytes(folder + "as_L.rar.htm");
    // Without these two checks, empty reads before and after would compare equal and prove
    // nothing.
    ASSERT_NE(bar.find("<table"), std::string::npos);
    ASSERT_NE(main.find("frameset"), std::string::npos);
    unrar_->ExtractArchive(true, QString());
    EXPECT_EQ(ReadBytes(folder + "as_bar.htm"), bar);
    EXPECT_EQ(ReadBytes(folder + "as_L.rar.htm"), main);
    // Lowered but without its underscore, AS_L.rar.htm would have become this file. Where case
    // counts, it would stand beside as_L.rar.htm, and comparing that page alone would not show it.
    EXPECT_FALSE(QFileInfo::exists(folder + "as_l.rar.htm"));
    EXPECT_EQ(ReadBytes(folder + "_as_bar.htm"), "entry bar");
    EXPECT_EQ(ReadBytes(folder + "_as_l.rar.htm"), "entry main");
    EXPECT_EQ(ReadBytes(folder + "__as_x.txt"), "underscored");
    EXPECT_EQ(ReadBytes(folder + "docs/as_bar.htm"), "deeper");
    EXPECT_EQ(ReadBytes(folder + "plain.txt"), "plain");
    // The listing's links lead to the entries where they were put.
    QString links;
    // The pattern picks up the listing's pages and passes over _as_bar.htm and _as_l.rar.htm, the
    // unpacked entries, whose text must not be searched for links.
    for (const QString& page : QDir(folder).entryList({"as_*.htm"}, QDir::Files)) links += ReadPage(folder + page);
    // Links keep the case of the entry while files on disk are lowered: _AS_L.rar.htm in the page
    // is _as_l.rar.htm in the folder. The two meet only if case is ignored when the link is
    // followed.
    for (const char* target : {"href=\"_as_bar.htm\"", "href=\"_AS_L.rar.htm\"", "href=\"__as_x.txt\"",
                               "href=\"docs/as_bar.htm\"", "href=\"plain.txt\""})
        EXPECT_TRUE(links.contains(target)) << target;
    EXPECT_TRUE(host_.messages.isEmpty()) << host_.messages.join("; ").toStdString();
}

// Parent steps, leading slashes and drive letters are dropped from a name, not resolved, so what
// remains always lies below the new folder. Entries that are links are skipped without a message
// being expected.
TEST_F(ExtractTest, HostileNamesStayInsideTheDestinationAndLinksAreNotMade) {
    // For a link the second field, a file's contents elsewhere, holds the path it points to.
    RarItem link{"evil-link", "/etc", false, kWhen};
    link.symlink = true;
    RarItem deepLink{"sub\\to-root", "../../../../../../", false, kWhen};
    deepLink.symlink = true;
    const QString a = Archive("h.rar", {{"..\\..\\escaped.txt", "1", false, kWhen},
                                        {"\\rooted.txt", "2", false, kWhen},
                                        {"c:\\drive.txt", "3", false, kWhen},
                                        {"sub\\..\\..\\..\\up.txt", "4", false, kWhen},
                                        link,
                                        deepLink,
                                        {"evil-link\\through.txt", "5", false, kWhen},
                                        {"..", "", true, kWhen},
                                        {"ok\\fine.txt", "6", false, kWhen}});
    Open(a);
    // Taken after Open, so the listing pages are already in it and any difference comes from the
    // extraction.
    const QStringList outsideBefore = Tree(dir_.path());
    unrar_->ExtractArchive(false, dest_);
    const QString out = dest_ + "/h.rar";
    EXPECT_EQ(Tree(out), (QStringList{"drive.txt", "escaped.txt", "evil-link", "evil-link/through.txt", "ok",
                                      "ok/fine.txt", "rooted.txt", "sub", "sub/up.txt"}));
    // The tree gives names alone; this tells that evil-link is an ordinary folder, made for
    // through.txt.
    EXPECT_FALSE(QFileInfo(out + "/evil-link").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(out + "/sub/to-root"));
    EXPECT_EQ(ReadBytes(out + "/sub/up.txt"), "4");
    // Outside the new folder nothing changed.
    QStringList outsideAfter = Tree(dir_.path());
    // The prefix covers the new folder and everything in it. The dest folder itself was there
    // before and stays in both lists.
    outsideAfter.removeIf([](const QString& p) { return p.startsWith("dest/h.rar"); });
    QStringList before = outsideBefore;
    EXPECT_EQ(outsideAfter, before);
    // The trees reach no further than the temporary folder, so the root of the file system is
    // looked at separately.
    EXPECT_FALSE(QFileInfo::exists("/escaped.txt"));
}

// A ZIP of good.txt, tables/bad.txt (long text, deflated) and after.txt, written by libarchive
// with the options given; "" when it cannot be written.
std::string ZipOfThree(const QString& file, const char* options, const char* passphrase, std::string& badText) {
    // The caller gets the long text back here. It is cleared first because one string may serve
    // several calls.
    badText.clear();
    // A fixed seed gives the same text on every run; the unsigned arithmetic wraps at 32 bits by
    // definition.
    std::uint32_t x = 12345;
    // At ten bytes a word or fewer this makes at least 4,000 words with varying numbers, so the
    // packed stream stays far longer than the stretch that gets damaged later.
    while (badText.size() < 40000) {
        x = x * 1103515245u + 12345u;
        // The number comes from the upper 16 bits, as the low bits of such a generator repeat
        // after a short cycle.
        badText += "word" + std::to_string(x >> 16) + (x & 0x100 ? "\n" : " ");
    }
    archive* w = archive_write_new();
    archive_write_set_format_zip(w);
    // The options are addressed to the zip module, so the format has to be chosen before them, and
    // both come before the file is opened. A libarchive built without an option returns an error
    // here, and the caller sees "".
    if (archive_write_set_options(w, options) != ARCHIVE_OK) return {};
    if (passphrase && archive_write_set_passphrase(w, passphrase) != ARCHIVE_OK) return {};
    if (archive_write_open_filename(w, QFile::encodeName(file).constData()) != ARCHIVE_OK) return {};
    // The long entry stands between two short ones, so a test can see both that earlier files
    // survive and that the run goes on after a failure.
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"good.txt", "good"}, {"tables/bad.txt", badText}, {"after.txt", "after"}}) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        // The size must be known before archive_write_header, which fixes how much data the entry
        // takes.
        archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(w, e);
        archive_write_data(w, bytes.data(), bytes.size());
        archive_entry_free(e);
    }
    // Closing writes the ZIP's central directory, so the file is complete only from here on and
    // must not be read back earlier.
    archive_write_close(w);
    archive_write_free(w);
    return ReadBytes(file);
}

TEST_F(ExtractTest, DamagedEntriesAreReportedByNameLeaveNoFileAndTheOthersStillUnpack) {
    // Stored in a RAR with a CRC that does not match.
    RarItem bad{"tables\\bad.txt", "the stored bytes", false, kWhen};
    // A checksum set by hand takes the place of the right one; the stored bytes themselves are
    // intact.
    bad.crc = 0x12345678;
    const QString rar = Archive("d.rar", {{"good.txt", "good", false, kWhen}, bad, {"after.txt", "after", false, kWhen}});
    // Deflated in a ZIP, a run of its packed bytes damaged.
    std::string text;
    const QString damaged = dir_.filePath("books/damaged.zip");
    std::string zip = ZipOfThree(damaged, "zip:compression=deflate", nullptr, text);
    ASSERT_FALSE(zip.empty());
    // The search stops at the local header, since the central directory with its second copy of
    // the name comes last. 14 is the length of the name, and 200 more bytes lead past the header's
    // extra field.
    const std::size_t data = zip.find("tables/bad.txt") + 14 + 200;  // inside the packed stream
    // XOR with a value other than zero changes every one of the 64 bytes. The length stays the
    // same, so the offsets in the central directory still hold.
    for (std::size_t i = 0; i < 64; ++i) zip[data + i] = static_cast<char>(zip[data + i] ^ 0x5A);
    WriteBytes(damaged, zip);
    // Encrypted, and no password to read it with.
    const QString secret = dir_.filePath("books/secret.zip");
    ASSERT_FALSE(ZipOfThree(secret, "zip:compression=deflate,zip:encryption=zipcrypt", "secret", text).empty());

    // Messages give names with backslashes even for a ZIP, where the entry was written as
    // tables/bad.txt.
    const auto sum = [](const char* name) { return QString::fromUtf8("У файла %1 ошика контрольной суммы.").arg(name); };
    struct Case {
        QString archive;
        QStringList messages;  // every entry of the encrypted archive fails
    } cases[] = {
        {rar, {sum("tables\\bad.txt")}},
        {damaged, {sum("tables\\bad.txt")}},
        {secret, {sum("good.txt"), sum("tables\\bad.txt"), sum("after.txt")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        // Cleared before Open, so a message from making the listing would count as a failure too.
        host_.messages.clear();
        Open(c.archive);
        unrar_->ExtractArchive(false, dest_);
        const QString out = dest_ + "/" + QFileInfo(c.archive).fileName();
        EXPECT_EQ(host_.messages, c.messages);
        // Part of the long text may have been unpacked before the checksum failed; no such
        // remainder may stay on disk.
        EXPECT_FALSE(QFileInfo::exists(out + "/tables/bad.txt")) << ReadBytes(out + "/tables/bad.txt").size() << " bytes left";
        // Good entries come out whole; failed ones leave nothing.
        for (const auto& [name, bytes] : {std::pair<QString, std::string>{"good.txt", "good"}, {"after.txt", "after"}}) {
            // A single message means that only the bad entry failed and its neighbours must be
            // whole. Three messages mean the encrypted archive, where no file may exist.
            if (c.messages.size() == 1) EXPECT_EQ(ReadBytes(out + "/" + name), bytes);
            else EXPECT_FALSE(QFileInfo::exists(out + "/" + name));
        }
    }
}

TEST_F(ExtractTest, ACorruptedHeaderEndsTheRunWithItsMessage) {
    std::string bytes = WriteRar4Store({{"first.txt", "1111", false, kWhen}, {"second.txt", "2222", false, kWhen}});
    const QString a = dir_.filePath("books/c.rar");
    WriteBytes(a, bytes);
    // Opened while still sound, so the listing succeeds and the damage is met by the extraction
    // alone.
    Open(a);
    const auto second = bytes.find("second.txt");
    bytes[second - 3] ^= 0x5A;  // the second file header's attributes: its header CRC fails
    // One byte is changed and none added, and the file is written over in place: unpacking has to
    // read the archive from disk again to notice.
    WriteBytes(a, bytes);
    host_.messages.clear();
    unrar_->ExtractArchive(false, dest_);
    // The message names first.txt, the last entry read whole, and not the one whose header is
    // damaged.
    EXPECT_EQ(host_.messages, QStringList{QString::fromUtf8("У файла: first.txt испорчен заголовок.")});
    EXPECT_EQ(ReadBytes(dest_ + "/c.rar/first.txt"), "1111");
    EXPECT_FALSE(QFileInfo::exists(dest_ + "/c.rar/second.txt"));
}

// The folder clash already exists when a file of the same name comes up, so creating it fails.
// Unlike a damaged header or a failed write, this costs one entry and the run continues to z.txt.
TEST_F(ExtractTest, AFileThatCannotBeCreatedIsNamedAndTheRestGoesOn) {
    const QString a = Archive("k.rar", {{"clash", "", true, kWhen}, {"clash\\in.txt", "in", false, kWhen},
                                        {"clash", "a file over the folder", false, kWhen},
                                        {"z.txt", "z", false, kWhen}});
    Open(a);
    unrar_->ExtractArchive(false, dest_);
    EXPECT_EQ(host_.messages, QStringList{"File clash create error"});
    EXPECT_EQ(ReadBytes(dest_ + "/k.rar/z.txt"), "z");
}

TEST_F(ExtractTest, AWriteThatFailsEndsTheRunWithItsMessage) {
    const QString a = Archive("w.rar", {{"big.bin", std::string(200000, 'b'), false, kWhen},
                                        {"small.txt", "s", false, kWhen}});
    Open(a);
    // No room for more than 50,000 bytes a file: the write fails as on a full disk.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered. The hard one is kept, because a process without privileges
    // could not raise it again afterwards.
    rlimit small = old;
    small.rlim_cur = 50000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, so no assertion that returns early may stand between
    // setting it and putting the old one back.
    unrar_->ExtractArchive(false, dest_);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(host_.messages, QStringList{"Write error"});
    // One byte would still have fitted under the limit; the file is absent because the run stopped
    // at big.bin.
    EXPECT_FALSE(QFileInfo::exists(dest_ + "/w.rar/small.txt"));
}

// The archive is written with libarchive directly, as the fixture's Archive helper writes RAR.
// Opening and unpacking then take the same calls as for a RAR.
TEST_F(ExtractTest, ZipArchivesListAndUnpackTheSameWay) {
    const QString zip = dir_.filePath("books/o.zip");
    // libarchive creates the file but not the folder it is to lie in.
    QDir().mkpath(QFileInfo(zip).path());
    archive* w = archive_write_new();
    archive_write_set_format_zip(w);
    ASSERT_EQ(archive_write_open_filename(w, QFile::encodeName(zip).constData()), ARCHIVE_OK);
    for (const char* name : {"tables/orbits.txt", "../../zip-escape.txt"}) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name);
        archive_entry_set_size(e, 5);
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(w, e);
        archive_write_data(w, "orbit", 5);
        archive_entry_free(e);
    }
    archive_write_close(w);
    archive_write_free(w);
    Open(zip);
    ASSERT_EQ(host_.pages.size(), 1u);
    // The host receives page paths in code page 1251, so the path is converted back before the
    // file is read.
    EXPECT_TRUE(ReadPage(FromCp1251(host_.pages[0])).contains("name=\"Bot\""));
    unrar_->ExtractArchive(false, dest_);
    // The parent steps of ../../zip-escape.txt are dropped, which puts the file directly in the
    // new folder.
    EXPECT_EQ(Tree(dest_ + "/o.zip"), (QStringList{"tables", "tables/orbits.txt", "zip-escape.txt"}));
    EXPECT_TRUE(host_.messages.isEmpty()) << host_.messages.join("; ").toStdString();
}

TEST_F(ExtractTest, DestinationsTypedByTheReader) {
    struct Case {
        const char* typed;
        const char* native;
    };
    // A drive letter stands for the home folder, a path starting with a slash is taken as native,
    // and anything else goes below the current folder, which is also the answer to an empty text.
    // Steps upward are dropped, not followed: out\..\..\x gives /work/cur/out/x. A separator at
    // the end is removed.
    const std::vector<Case> cases = {
        {"c:\\Солнечная система\\", "/home/r/Солнечная система"},
        {"D:\\..\\..\\etc", "/home/r/etc"},
        {"/srv/books/", "/srv/books"},
        {"", "/work/cur"},
        {"out\\..\\..\\x", "/work/cur/out/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeDestination(QString::fromUtf8(c.typed), "/home/r", "/work/cur"), QString::fromUtf8(c.native))
            << c.typed;
}

}  // namespace
}  // namespace eb::test
