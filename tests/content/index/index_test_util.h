/*
 * Gives the index tests their Windows-1251 bytes, their files on disk and a record of the messages
 * shown. Tests write text as UTF-8 literals, pass it through W on the way into files and lookups,
 * and bring results back with U before comparing, so failures print readably. TempDir owns a
 * folder for as long as it lives and removes it with its contents. MessageRecorder takes over the
 * process-wide message handler in the same scoped way and puts the old one back, so nested
 * recorders must end in reverse order.
 */
#pragma once
// Shared helpers of the index tests: Windows-1251 literals, temporary folders, recorded boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "content/index/IndexMessages.h"
#include "store/text1251.h"

namespace eb::test {

// Windows-1251 bytes of a UTF-8 literal.
inline std::string W(const std::string& utf8) {
    auto bytes = Utf8ToCp1251(utf8);
    // Marks the test as failed but lets it go on with an empty string, because a function that
    // returns a value can't use ASSERT.
    if (!bytes) {
        ADD_FAILURE() << "no Windows-1251 form: " << utf8;
        return {};
    }
    return *bytes;
}

inline std::string U(const std::string& bytes1251) { return Cp1251ToUtf8(bytes1251); }

inline std::vector<std::string> W(const std::vector<std::string>& utf8) {
    std::vector<std::string> out;
    for (const auto& s : utf8) out.push_back(W(s));
    return out;
}

inline std::vector<std::string> U(const std::vector<std::string>& bytes) {
    std::vector<std::string> out;
    for (const auto& s : bytes) out.push_back(U(s));
    return out;
}

// Lines joined with CR LF, the last one ended as well unless told otherwise.
inline std::string CrLfLines(const std::vector<std::string>& lines, bool endLast = true) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        // With endLast false, {"a", "b"} gives "a\r\nb"; with the default there is one more CR LF
        // after the b.
        if (endLast || i + 1 < lines.size()) out += "\r\n";
    }
    return out;
}

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "eb-index-XXXXXX").string();
        // mkdtemp replaces the six X in place and creates the folder, so the string must be
        // writable and holds the real name only after the call.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        // The overload with an error code doesn't throw on a failed removal, which matters in a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder as the readers take it, with a trailing separator.
    std::string folder() const { return path_.string() + "/"; }

    void Write(const std::string& rel, const std::string& bytes) const {
        std::filesystem::path p = path_ / rel;
        std::filesystem::create_directories(p.parent_path());
        // Binary mode keeps the CR and LF bytes exactly as the test gave them.
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string Read(const std::string& rel) const {
        // A file that can't be opened reads as an empty string, not as an error.
        std::ifstream in(path_ / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path_;
};

// Records the boxes the readers show while it lives.
class MessageRecorder {
public:
    struct Box {
        TIndexMessageKind kind;
        std::string text;
    };
    MessageRecorder() {
        // The handler captures this object's address, which is why copying is deleted and why the
        // destructor has to take the handler out again.
        previous_ = SetIndexMessageHandler([this](TIndexMessageKind k, const std::string& t) { boxes.push_back({k, t}); });
    }
    ~MessageRecorder() { SetIndexMessageHandler(std::move(previous_)); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<Box> boxes;

private:
    TIndexMessageHandler previous_;
};

}  // namespace eb::test
