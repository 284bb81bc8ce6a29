/*
 * Creates temporary book folders, fills them, packs them and mounts the result for the tests.
 * Files go through Write, which remembers their names so that Pack can delete the plain copies
 * later. Mount changes settings of the whole process and nothing here undoes them, so the test has
 * to close the container itself.
 */
#include "fixture_book.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "store/bookpath.h"
#include "store/container.h"
#include "store/text1251.h"

namespace eb::testsupport {
namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "eb-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string Win1251(std::string_view utf8) {
    auto b = Utf8ToCp1251(utf8);
    if (!b) throw std::invalid_argument("no Windows-1251 form: " + std::string(utf8));
    return *b;
}

std::string NumberedParagraphs(std::string_view text, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "<p>" + std::string(text) + " " + std::to_string(i) + "</p>";
    return s;
}

std::string ReadNativeFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteNativeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream o(p, std::ios::binary | std::ios::trunc);
    o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!o) throw std::runtime_error("cannot write " + p.string());
}

FixtureBook::FixtureBook(const FixtureFiles& files) {
    // Pack puts its container here by default, so run/ must exist even in a book without files.
    fs::create_directories(ProgramFolder());
    for (const auto& [path, bytes] : files) Write(path, bytes);
}

fs::path FixtureBook::Native(const std::string& relative) const {
    std::string r = relative;
    // Leading slashes are then stripped, because joining an absolute path would discard the root:
    // Root() / "/run" is just "/run".
    std::replace(r.begin(), r.end(), '\\', '/');
    while (!r.empty() && r[0] == '/') r.erase(0, 1);
    return Root() / r;
}

void FixtureBook::Write(const std::string& relative, const std::string& bytes) {
    WriteNativeFile(Native(relative), bytes);
    written_.push_back(relative);
}

void FixtureBook::Remove(const std::string& relative) {
    std::error_code ec;
    fs::remove(Native(relative), ec);
}

fs::path FixtureBook::Pack(bool removePlainFiles, const container::WriterOptions& options, fs::path out) {
    if (out.empty()) out = ProgramFolder() / "interface.dat";
    container::PackFolder(Root(), out, options);
    // Reached only if PackFolder did not throw, so a failed pack keeps the plain files.
    if (removePlainFiles)
        for (const auto& w : written_)
            if (Native(w) != out) Remove(w);
    return out;
}

void FixtureBook::Mount(const fs::path& container) const {
    // The virtual root comes first, so that ToBookPath can express the book root as a d: path
    // below.
    bookpath::SetVirtualRoot(Root());
    OpenContainer((container.empty() ? ProgramFolder() / "interface.dat" : container).string());
    SetContainerBase(bookpath::ToBookPath(Root(), true));
}

}  // namespace eb::testsupport
