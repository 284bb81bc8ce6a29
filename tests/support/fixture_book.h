#pragma once
// Fixture books for tests: a book folder in a fresh temporary folder, built from (path, bytes)
// pairs, optionally packed into run/interface.dat with the container writer. Plain C++.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/container_writer.h"

namespace eb::testsupport {

// A fresh folder under the system temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Files of a fixture: path relative to the book root ("run/Struct.txt", UTF-8 on disk; "\" also
// separates), and the bytes.
using FixtureFiles = std::vector<std::pair<std::string, std::string>>;

class FixtureBook {
public:
    FixtureBook() : FixtureBook(FixtureFiles{}) {}
    explicit FixtureBook(const FixtureFiles& files);
    FixtureBook(std::initializer_list<std::pair<std::string, std::string>> files) : FixtureBook(FixtureFiles(files)) {}

    // The book root (holds run/) and the program folder (root/run/, created always).
    const std::filesystem::path& Root() const { return dir_.Path(); }
    std::filesystem::path ProgramFolder() const { return Root() / "run"; }
    std::filesystem::path Native(const std::string& relative) const;

    void Write(const std::string& relative, const std::string& bytes);
    void Remove(const std::string& relative);

    // Packs every file under the root (with the packer bookpack uses) into run/interface.dat,
    // or into out; returns the container's path. With removePlainFiles the packed files are
    // deleted from disk afterwards, so only the container holds them.
    std::filesystem::path Pack(bool removePlainFiles = false, const container::WriterOptions& options = {},
                               std::filesystem::path out = {});

    // Mounts the container, sets the container base to the book root in Windows form ("d:\")
    // and the virtual drive root to the book root, as the shell does at start-up.
    void Mount(const std::filesystem::path& container = {}) const;

private:
    TempDir dir_;
    std::vector<std::string> written_;
};

// UTF-8 source text to the Windows-1251 bytes books hold; throws when a character has no such form.
std::string Win1251(std::string_view utf8);

// Paragraphs "<p>text 0</p>" ... "<p>text n-1</p>": a page long enough to scroll.
std::string NumberedParagraphs(std::string_view text, int n);

// Reads a whole native file; empty when it cannot be read.
std::string ReadNativeFile(const std::filesystem::path& p);
void WriteNativeFile(const std::filesystem::path& p, const std::string& bytes);

}  // namespace eb::testsupport
