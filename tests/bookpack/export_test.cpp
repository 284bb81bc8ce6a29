// bookpack export, run as a program: the fixture book and the demo book as EPUB files, read back
// as an e-reader reads them (the ZIP's first entry, the package's spine and metadata, the
// navigation document and the NCX), and checked with epubcheck where it is installed.
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QXmlStreamReader>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "export_book.h"
#include "fixture_book.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using eb::testsupport::FixtureBook;
using eb::testsupport::ReadNativeFile;
using eb::testsupport::TempDir;
using Result = eb::testsupport::ProgramResult;

// The static folder is made on the first call and handed to every later run in this process, so
// all runs of a test program share one scratch place. It is kept apart from the TempDir objects in
// which the tests put their EPUB files.
Result Run(const std::string& program, const std::vector<std::string>& args) {
    static TempDir io;
    return eb::testsupport::RunProgram(program, args, io.Path());
}
Result Bookpack(const std::vector<std::string>& args) { return Run(BOOKPACK_EXE, args); }

// One EPUB read back in three views. A name that occurs twice in the ZIP appears twice in names
// but once in files, where the later entry's bytes win.
struct REpub {
    std::vector<std::string> names;  // entries in ZIP order
    std::map<std::string, std::string> files;
    // Kept beside the unpacked entries because the mimetype test looks at header fields by byte
    // offset, which the entry lists do not show.
    std::string raw;  // the file's bytes
};

// Unpacks the whole file in memory with libarchive. A file that cannot be opened as an archive
// gives a result with raw bytes at most and no entries; nothing is asserted here, so the calling
// test has to notice.
REpub ReadEpub(const fs::path& file) {
    REpub epub;
    epub.raw = ReadNativeFile(file);
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    // The archive reads straight out of epub.raw instead of a copy, so raw must not change or move
    // until archive_read_free.
    if (archive_read_open_memory(a, epub.raw.data(), epub.raw.size()) != ARCHIVE_OK) {
        archive_read_free(a);
        return epub;
    }
    archive_entry* e = nullptr;
    // Anything but ARCHIVE_OK ends the loop: the end of the archive, but also a warning or an
    // error. Entries read before that point stay in the result.
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
        const std::string name = archive_entry_pathname(e);
        std::string bytes;
        char buf[8192];
        // archive_read_data gives the number of bytes, 0 at the end of the entry and a negative
        // value on error. The signed type lets one comparison end the loop in both of the last two
        // cases.
        for (la_ssize_t n; (n = archive_read_data(a, buf, sizeof buf)) > 0;) bytes.append(buf, std::size_t(n));
        epub.names.push_back(name);
        epub.files[name] = bytes;
    }
    archive_read_free(a);
    return epub;
}

// The package document reduced to what the tests compare. The first three maps share their keys,
// one per manifest item, while the spine is already resolved from ids to hrefs.
struct RPackage {
    std::map<std::string, std::string> href, type, properties;  // by manifest id
    std::vector<std::string> spine;                             // hrefs, in order
    std::map<std::string, std::string> meta;                    // dc:* element text, meta property text
};

// Walks the OPF once. Spine ids are only collected on the way and turned into hrefs after the
// loop, so the result does not depend on the manifest standing before the spine.
RPackage ReadPackage(const std::string& opf) {
    RPackage p;
    QXmlStreamReader x(QString::fromStdString(opf));
    std::vector<std::string> idrefs;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        // The qualified name keeps the prefix as written, so the title arrives as "dc:title" and
        // serves directly as the key in meta.
        const std::string name = x.qualifiedName().toString().toStdString();
        // A missing attribute comes back as an empty string, so every manifest item gets an entry
        // in all three maps and a later at(id) on properties finds one.
        auto attr = [&](const char* a) { return x.attributes().value(QString::fromLatin1(a)).toString().toStdString(); };
        if (name == "item") {
            p.href[attr("id")] = attr("href");
            p.type[attr("id")] = attr("media-type");
            p.properties[attr("id")] = attr("properties");
        } else if (name == "itemref") {
            idrefs.push_back(attr("idref"));
        } else if (name.rfind("dc:", 0) == 0) {
            // readElementText moves the reader on to the element's end tag. If an element is
            // repeated, the last text replaces the earlier ones.
            p.meta[name] = x.readElementText().toStdString();
        } else if (name == "meta" && !attr("property").empty()) {
            // Only a meta with a property attribute carries its value as element text; the older
            // form with name and content attributes is passed over.
            const std::string property = attr("property");
            p.meta[property] = x.readElementText().toStdString();
        }
    }
    // An XML error also makes atEnd() true, so broken input ends the loop and is reported here. It
    // has to be EXPECT, because the ASSERT macros return without a value and this function returns
    // one.
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    // An idref that no manifest item has yields an empty href, which then shows up as an empty
    // spine entry in the comparison.
    for (const std::string& id : idrefs) p.spine.push_back(p.href[id]);
    return p;
}

// "depth caption -> href" for every entry of the first nav (the table of contents).
std::vector<std::string> ReadNav(const std::string& xhtml) {
    std::vector<std::string> out;
    QXmlStreamReader x(QString::fromStdString(xhtml));
    // Depth starts at -1 so that the entries of the outermost list are at 0. navs counts nav
    // elements, and only while it is 1 is anything recorded.
    int depth = -1, navs = 0;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        const QString name = x.name().toString();
        if (t == QXmlStreamReader::StartElement && name == u"nav") ++navs;
        if (navs != 1) continue;
        if (t == QXmlStreamReader::StartElement && name == u"ol") ++depth;
        if (t == QXmlStreamReader::EndElement && name == u"ol") --depth;
        // Setting the count to 2 at the first end tag shuts out everything after it, including
        // later navs such as a landmarks list.
        if (t == QXmlStreamReader::EndElement && name == u"nav") navs = 2;
        // A span is an entry without a link; its line ends in "-> " with nothing after it.
        if (t == QXmlStreamReader::StartElement && (name == u"a" || name == u"span")) {
            // The href is fetched before the text, because readElementText leaves the reader on
            // the end tag, where there are no attributes.
            const std::string href = x.attributes().value(QStringLiteral("href")).toString().toStdString();
            out.push_back(std::to_string(depth) + " " + x.readElementText().toStdString() + " -> " + href);
        }
    }
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return out;
}

// Writes the NCX in the same "depth caption -> href" form as ReadNav, so that one expected list
// can be held against both tables. Here the depth comes from the nesting of navPoint elements
// themselves.
std::vector<std::string> ReadNcx(const std::string& ncx) {
    std::vector<std::string> out;
    QXmlStreamReader x(QString::fromStdString(ncx));
    int depth = -1;
    std::string label;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        const QString name = x.name().toString();
        if (t == QXmlStreamReader::StartElement && name == u"navPoint") ++depth;
        if (t == QXmlStreamReader::EndElement && name == u"navPoint") --depth;
        // At depth -1 a text element belongs to the document's title and not to an entry, so it is
        // ignored.
        if (t == QXmlStreamReader::StartElement && name == u"text" && depth >= 0) label = x.readElementText().toStdString();
        // The label comes before content within a navPoint, and content before the nested
        // navPoints, so the last label read is the one that belongs to this target.
        if (t == QXmlStreamReader::StartElement && name == u"content")
            out.push_back(std::to_string(depth) + " " + label + " -> " + x.attributes().value(QStringLiteral("src")).toString().toStdString());
    }
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return out;
}

// epubcheck as Debian ships it (an executable jar), or any epubcheck on the PATH.
std::vector<std::string> EpubcheckCommand() {
    std::vector<std::string> dirs;
    if (const char* path = std::getenv("PATH")) {
        std::string p = path;
        // Splits PATH at the colons. For "a:b" the first pass takes "a" (at 0, c 1), the second
        // "b" (at 2, c 3), and at 4 is past the size of 3. The test is <= so that an empty last
        // part, as in "/bin:", is still added.
        for (std::size_t at = 0, c; at <= p.size(); at = c + 1) {
            c = p.find(':', at);
            if (c == std::string::npos) c = p.size();
            dirs.push_back(p.substr(at, c - at));
        }
    }
    // Returns the first match in PATH order, or an empty string. The error_code overload makes a
    // folder that cannot be examined count as no match instead of throwing.
    auto find = [&](const char* exe) -> std::string {
        for (const std::string& d : dirs) {
            std::error_code ec;
            const fs::path f = fs::path(d) / exe;
            if (fs::is_regular_file(f, ec)) return f.string();
        }
        return {};
    };
    const std::string java = find("java");
    const std::string epubcheck = find("epubcheck");
    if (!java.empty() && fs::exists("/usr/share/java/epubcheck.jar")) return {java, "-jar", "/usr/share/java/epubcheck.jar"};
    // A jar is a ZIP file and starts with "PK". An epubcheck that does not start so is run
    // directly; one that does goes to the next line and needs java. With such a jar and no java,
    // the command stays empty.
    if (!epubcheck.empty() && ReadNativeFile(epubcheck).rfind("PK", 0) != 0) return {epubcheck};
    if (!java.empty() && !epubcheck.empty()) return {java, "-jar", epubcheck};
    return {};
}

// GTEST_SKIP returns from this function only and marks the running test as skipped, so tests with
// checks of their own call this last.
void ExpectEpubcheckClean(const fs::path& epub) {
    std::vector<std::string> cmd = EpubcheckCommand();
    if (cmd.empty()) GTEST_SKIP() << "epubcheck is not installed (scripts/setup installs it); the EPUB is not validated";
    // A copy, taken before the erase shifts the elements. {java, -jar, X} becomes the program java
    // with the arguments -jar, X and the EPUB's path.
    const std::string program = cmd.front();
    cmd.erase(cmd.begin());
    cmd.push_back(epub.string());
    const Result r = Run(program, cmd);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("FATAL"), std::string::npos) << r.err;
    // The closing sentence also rules out warnings, which the two searches above do not look for.
    EXPECT_NE(r.out.find("No errors or warnings detected"), std::string::npos) << r.out << r.err;
}

// Packs the fixture book and exports it once for the whole suite, since each export runs a
// separate program. The tests share the result through the static pointers and only read it, so
// they do not depend on one another's order.
class BookpackExport : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        book_ = new FixtureBook(eb::testsupport::ExportBookFiles());
        book_->Pack(true);  // the container alone, as books ship
        out_ = new TempDir;
        // The order matters: the book must be packed and the output folder must exist before the
        // program runs, and the EPUB can be read only afterwards. The exit code is kept, not
        // checked, so that the tests can report it.
        result_ = new Result(Bookpack({"export", book_->Root().string(), (out_->Path() / "book.epub").string()}));
        epub_ = new REpub(ReadEpub(out_->Path() / "book.epub"));
    }
    static void TearDownTestSuite() {
        // Deleted in the reverse order of creation, the folders after what was read from them.
        delete epub_;
        delete result_;
        delete out_;
        delete book_;
    }
    // Returns a reference that lasts as long as the suite, which lets tests hold it in a local. A
    // missing entry gives the static empty string, on which a search for wanted text fails and a
    // search for unwanted text passes; tests that look for absent markup therefore also look for
    // present text.
    static const std::string& File(const std::string& name) {
        static const std::string none;
        auto it = epub_->files.find(name);
        return it == epub_->files.end() ? none : it->second;
    }
    static FixtureBook* book_;
    static TempDir* out_;
    static Result* result_;
    static REpub* epub_;
};
FixtureBook* BookpackExport::book_ = nullptr;
TempDir* BookpackExport::out_ = nullptr;
Result* BookpackExport::result_ = nullptr;
REpub* BookpackExport::epub_ = nullptr;

TEST_F(BookpackExport, WritesTheMimetypeFirstStoredWithoutExtraFields) {
    ASSERT_EQ(result_->code, 0) << result_->err;
    const std::string& raw = epub_->raw;
    // 30 bytes of fixed local header, 8 of name and 20 of content make 58, so all offsets read
    // below lie within the file.
    ASSERT_GT(raw.size(), 58u);
    EXPECT_EQ(raw.substr(0, 4), std::string("PK\x03\x04", 4));
    // ZIP numbers are little-endian: the bytes 08 00 give 8. The cast to unsigned char keeps a
    // byte above 7F from being extended with its sign.
    auto u16 = [&](std::size_t at) { return unsigned(static_cast<unsigned char>(raw[at])) | unsigned(static_cast<unsigned char>(raw[at + 1])) << 8; };
    EXPECT_EQ(u16(8), 0u) << "compression method of the first entry";
    EXPECT_EQ(u16(26), 8u) << "name length";
    EXPECT_EQ(u16(28), 0u) << "extra field length";
    EXPECT_EQ(raw.substr(30, 8), "mimetype");
    // With an 8-byte name and no extra field the content starts at 30 + 8 = 38. It is legible
    // there only because the entry is stored uncompressed.
    EXPECT_EQ(raw.substr(38, 20), "application/epub+zip");
    ASSERT_FALSE(epub_->names.empty());
    EXPECT_EQ(epub_->names.front(), "mimetype");
    EXPECT_NE(File("META-INF/container.xml").find("full-path=\"EPUB/package.opf\""), std::string::npos);
}

TEST_F(BookpackExport, ReadingOrderFollowsTheTreeThenLinks) {
    const RPackage p = ReadPackage(File("EPUB/package.opf"));
    // The frame set gives way to its two frames; the thesaurus window's page follows the start
    // pages; the page reached only by a link comes last.
    const std::vector<std::string> expected = {"cover.xhtml",        "pages/start.xhtml",    "pages/menu.xhtml",
                                               "pages/body.xhtml",   "pages/cp.xhtml",       "pages/declared.xhtml",
                                               "pages/terms.xhtml", "pages/extra.xhtml"};
    EXPECT_EQ(p.spine, expected);
    // The frame set page must be gone from the manifest as well, not just from the spine.
    for (const auto& [id, href] : p.href) EXPECT_EQ(href.find("frames"), std::string::npos) << href;
    // Manifest hrefs are relative to the folder of package.opf, hence the "EPUB/" in front.
    for (const auto& [id, href] : p.href) EXPECT_TRUE(epub_->files.count("EPUB/" + href)) << href;
}

TEST_F(BookpackExport, TableOfContentsNestedAsTheTree) {
    // The entry whose page is missing is left out; the frame set's entry opens its first frame.
    const std::vector<std::string> expected = {
        "0 Начало -> pages/start.xhtml",     "0 Рамки -> pages/menu.xhtml", "1 Кириллица -> pages/cp.xhtml",
        "2 Часть -> pages/cp.xhtml#part",    "0 Объявленная -> pages/declared.xhtml",
    };
    // Both tables must agree entry by entry, as a reader may use either the navigation document or
    // the NCX.
    EXPECT_EQ(ReadNav(File("EPUB/nav.xhtml")), expected);
    EXPECT_EQ(ReadNcx(File("EPUB/toc.ncx")), expected);
}

TEST_F(BookpackExport, MetadataCoverAndPictures) {
    const RPackage p = ReadPackage(File("EPUB/package.opf"));
    EXPECT_EQ(p.meta.at("dc:title"), "Тестовая книга");
    EXPECT_EQ(p.meta.at("dc:language"), "ru");
    // The 5 marks a name-based UUID and [89ab] its variant. Being derived from a name and not
    // drawn at random is what allows the same identifier on a second export.
    EXPECT_TRUE(std::regex_match(p.meta.at("dc:identifier"),
                                 std::regex("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << p.meta.at("dc:identifier");
    EXPECT_TRUE(std::regex_match(p.meta.at("dcterms:modified"), std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ")));
    // Turned round to be keyed by href, because the manifest ids are the exporter's own choice and
    // the test does not rely on them.
    std::map<std::string, std::string> typeOf;
    std::string cover;
    for (const auto& [id, href] : p.href) {
        typeOf[href] = p.type.at(id);
        if (p.properties.at(id) == "cover-image") cover = href;
    }
    // BMP pictures become PNG; the cover is the first screen's background.
    EXPECT_EQ(cover, "cover.png");
    EXPECT_EQ(typeOf["img/pic.png"], "image/png");
    // A PNG file starts with the byte 89 (hex) followed by the letters, so the comparison begins
    // at index 1.
    EXPECT_EQ(File("EPUB/img/pic.png").substr(1, 3), "PNG");
    // The cover: the first screen as it opens, its button on the background, cut to the outline.
    QImage coverImage;
    // Loading and size are asserted, not expected, because the pixel reads below need a valid
    // image that contains those coordinates. They sample the background, the button and a corner
    // outside the outline, which must be fully transparent.
    ASSERT_TRUE(coverImage.loadFromData(QByteArray::fromStdString(File("EPUB/cover.png")), "PNG"));
    ASSERT_EQ(coverImage.size(), QSize(64, 48));
    EXPECT_EQ(coverImage.pixelColor(40, 30), QColor(20, 40, 120));
    EXPECT_EQ(coverImage.pixelColor(23, 13), QColor(255, 255, 0));
    EXPECT_EQ(coverImage.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(typeOf["pages/start.xhtml"], "application/xhtml+xml");

    // The same book gives the same identifier (here named by its container, as the shell takes it).
    TempDir again;
    // The suite's export was given the book's root folder; this one gets the path of the container
    // file.
    ASSERT_EQ(Bookpack({"export", (book_->ProgramFolder() / "interface.dat").string(), (again.Path() / "b.epub").string()}).code, 0);
    const REpub second = ReadEpub(again.Path() / "b.epub");
    EXPECT_EQ(ReadPackage(second.files.at("EPUB/package.opf")).meta.at("dc:identifier"), p.meta.at("dc:identifier"));
}

TEST_F(BookpackExport, PagesAreWellFormedUtf8WithOldMarkupAsCss) {
    for (const auto& [name, bytes] : epub_->files) {
        // The length is tested first, since size() - 6 on a shorter name would wrap round to a
        // huge position and substr would throw.
        if (name.size() < 6 || name.substr(name.size() - 6) != ".xhtml") continue;
        // Invalid UTF-8 is replaced here by substitute characters and is not an XML error, so the
        // searches for Russian text below are what prove the conversion.
        QXmlStreamReader x(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
        while (!x.atEnd()) x.readNext();
        EXPECT_FALSE(x.hasError()) << name << ": " << x.errorString().toStdString();
    }
    // Windows-1251 without a charset, Windows-1251 declared, UTF-8 declared: all UTF-8 now.
    EXPECT_NE(File("EPUB/pages/start.xhtml").find("Заголовок"), std::string::npos);
    EXPECT_NE(File("EPUB/pages/cp.xhtml").find("Съешь же ещё этих мягких французских булок."), std::string::npos);
    EXPECT_NE(File("EPUB/pages/body.xhtml").find("Текст в UTF-8: ёжик"), std::string::npos);

    const std::string& start = File("EPUB/pages/start.xhtml");
    // The old attributes must be gone and the next loop must find their CSS counterparts; together
    // the loops show that the look was carried over and not just dropped.
    for (const char* gone : {"<font", "<center", "bgcolor=", "align=", "cellpadding=", "border=", "hspace="})
        EXPECT_EQ(start.find(gone), std::string::npos) << gone;
    for (const char* css : {"font-family:'Arial'", "font-size:x-large", "color:red", "class=\"eb-center\"",
                            "background-color:#ffffee", "color:navy", "text-align:right", "float:left",
                            "margin-left:4px", "padding:4px", "border:1px inset", "width:50%", "background-color:silver"})
        EXPECT_NE(start.find(css), std::string::npos) << css;
    // Links: to a page of the book rewritten; to an archive and a sound kept as text with a note.
    EXPECT_NE(start.find("<a href=\"extra.xhtml\">ещё страница</a>"), std::string::npos);
    EXPECT_NE(start.find("src=\"../img/pic.png\" alt=\"\" width=\"12\" height=\"10\"/>"), std::string::npos) << start;
    EXPECT_NE(start.find("архив</span><span class=\"eb-note\"> [архив «notes.rar»"), std::string::npos) << start;
    EXPECT_NE(start.find("звук</span><span class=\"eb-note\"> [звук «hello.wav»"), std::string::npos) << start;
    // A link to the frame set opens its first frame; frame targets are gone.
    const std::string& menu = File("EPUB/pages/menu.xhtml");
    EXPECT_NE(menu.find("<a href=\"body.xhtml\">Текст</a>"), std::string::npos) << menu;
    EXPECT_NE(menu.find("<a href=\"menu.xhtml\">рамки</a>"), std::string::npos) << menu;
    // A named anchor written twice gives one id.
    const std::string& cp = File("EPUB/pages/cp.xhtml");
    // The first and the last occurrence are at the same place only if the id is not repeated.
    EXPECT_EQ(cp.find("id=\"part\""), cp.rfind("id=\"part\""));
    EXPECT_NE(cp.find("<a href=\"#part\">сюда</a>"), std::string::npos);
    // A missing page is no broken link.
    EXPECT_NE(File("EPUB/pages/extra.xhtml").find("[страницы «nothere.htm» нет в этой книге]"), std::string::npos);
}

TEST_F(BookpackExport, NamesEverySkippedPageWithWhy) {
    // Skipped pages do not fail the export: the exit code stays 0, the reasons go to the error
    // output and the summary to the standard output.
    EXPECT_EQ(result_->code, 0);
    EXPECT_NE(result_->err.find("skipped page run/pages/missing.htm: it is neither in the container nor on disk"),
              std::string::npos)
        << result_->err;
    EXPECT_NE(result_->err.find("skipped page run/pages/nothere.htm: it is neither in the container nor on disk"),
              std::string::npos)
        << result_->err;
    // The spine has eight entries, but cover.xhtml is not counted as a page of the book.
    EXPECT_NE(result_->out.find("7 pages"), std::string::npos) << result_->out;
}

TEST_F(BookpackExport, EpubcheckFindsNoError) { ExpectEpubcheckClean(out_->Path() / "book.epub"); }

TEST(BookpackExportOldMarkup, EveryPageValidatesAndTheLanguageIsThePages) {
    // Pack is not called on this book, unlike on the suite's.
    FixtureBook book(eb::testsupport::OldMarkupBookFiles());
    TempDir out;
    const fs::path file = out.Path() / "old.epub";
    const Result r = Bookpack({"export", book.Root().string(), file.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const REpub epub = ReadEpub(file);
    const RPackage p = ReadPackage(epub.files.at("EPUB/package.opf"));
    EXPECT_EQ(p.meta.at("dc:language"), "en");
    // Three tabs after a top entry make a child; a tree entry that names a picture opens a page
    // that shows it.
    const std::vector<std::string> toc = {"0 A -> pages/a.xhtml", "1 B -> pages/b.xhtml#Глава_1",
                                          "0 Картинка -> pages/pic.xhtml"};
    EXPECT_EQ(ReadNav(epub.files.at("EPUB/nav.xhtml")), toc);
    const std::string& a = epub.files.at("EPUB/pages/a.xhtml");
    EXPECT_NE(a.find("[программа «x.class» запускается только из исходной книги]"), std::string::npos);
    EXPECT_NE(a.find("<a href=\"c.xhtml\">text file</a>"), std::string::npos);
    EXPECT_NE(epub.files.at("EPUB/pages/c.xhtml").find("plain text &lt;file&gt;"), std::string::npos);
    // A picture is known by its bytes, not its name; one that is no picture is left out, its
    // alternative text kept.
    EXPECT_NE(a.find("url(&quot;bg.png&quot;)"), std::string::npos);
    EXPECT_EQ(epub.files.at("EPUB/pages/bg.png").substr(1, 3), "PNG");
    EXPECT_NE(r.err.find("skipped picture run/pages/empty.jpg: the picture cannot be decoded"), std::string::npos) << r.err;
    EXPECT_NE(a.find("пусто"), std::string::npos);
    // The sheet is compared whole. It imports itself, so following its imports has to come to an
    // end.
    EXPECT_EQ(epub.files.at("EPUB/pages/old.css"),
              "@import url(\"old.css\");\nh1 { font-family: \"Заголовок\"; background: url(\"pic.gif\") }\np { color: red }\n");
    ExpectEpubcheckClean(file);
}

TEST(BookpackExportLarge, ConversionIsReportedAsItGoes) {
    // Sixty pages, each linking the next.
    eb::testsupport::FixtureFiles files = {
        {"run/Struct.txt", "_html 2\r\nvx=1 vy=1 vw=9 vh=9\r\nfn=p0.htm\r\nnumber=20\r\n"}};
    // Struct.txt names only p0.htm, so the other pages can be found only by following the chain of
    // links. The last page, p59, links to p60.htm, which does not exist and gives the skipped
    // message expected below.
    for (int i = 0; i < 60; ++i)
        files.push_back({"run/p" + std::to_string(i) + ".htm",
                         "<p>page " + std::to_string(i) + " <a href=p" + std::to_string(i + 1) + ".htm>next</a>"});
    FixtureBook book(files);
    TempDir out;
    const Result r = Bookpack({"export", book.Root().string(), (out.Path() / "big.epub").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    // The total is already 60 when the sixth page is reported, so the chain has been followed to
    // its end before that message.
    EXPECT_NE(r.err.find("converted 6 of 60 pages"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("converted 60 of 60 pages"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("skipped page run/p60.htm"), std::string::npos) << r.err;
    const RPackage p = ReadPackage(ReadEpub(out.Path() / "big.epub").files.at("EPUB/package.opf"));
    // Exactly the sixty pages, with no cover page in front. The assertion also guards the indexes
    // 0 and 59.
    ASSERT_EQ(p.spine.size(), 60u);
    EXPECT_EQ(p.spine[0], "p0.xhtml");
    EXPECT_EQ(p.spine[59], "p59.xhtml");
}

TEST(BookpackExportErrors, ABookThatCannotBeReadWritesNothing) {
    TempDir empty, out;
    // Both failing runs are given this same path, so a file left by either would be seen.
    const fs::path epub = out.Path() / "x.epub";
    Result r = Bookpack({"export", empty.Path().string(), epub.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("not a book folder"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(epub));

    // A container that is no container.
    FixtureBook broken({{"run/interface.dat", "this is not a container"}});
    r = Bookpack({"export", broken.Root().string(), epub.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot read the book"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(epub));
}

TEST(BookpackExportErrors, AnEpubThatCannotBeWrittenFails) {
    FixtureBook book(eb::testsupport::ExportBookFiles());
    TempDir out;
    // The folders "no" and "such" do not exist, and the export is expected to fail instead of
    // creating them.
    const Result r = Bookpack({"export", book.Root().string(), (out.Path() / "no" / "such" / "x.epub").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

#ifdef EB_DEMO_BOOK
// Built only when EB_DEMO_BOOK is defined; the macro is passed to the program as the path of the
// book.
TEST(BookpackExportDemo, DemoBookPassesEpubcheck) {
    TempDir out;
    const fs::path epub = out.Path() / "demo.epub";
    const Result r = Bookpack({"export", EB_DEMO_BOOK, epub.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const REpub e = ReadEpub(epub);
    const std::vector<std::string> toc = ReadNav(e.files.at("EPUB/nav.xhtml"));
    // Asserted because front() on an empty vector is undefined.
    ASSERT_FALSE(toc.empty());
    EXPECT_EQ(toc.front(), "0 О книге -> start.xhtml");
    ExpectEpubcheckClean(epub);
}
#endif

}  // namespace
