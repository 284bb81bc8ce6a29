#pragma once
// Archives written into a temporary folder, a host that records what the listing asked for, and
// page texts read back as the reader would see them.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "install/UnRar.h"
#include "platform/qtext.h"
#include "rar4_writer.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace eb::test {

using fixture::DosDateTime;
using fixture::RarItem;
using fixture::WriteRar4Store;

class RecordingHost : public TUnRarHost {
public:
    bool PaneShowsListing() const override { return listing; }
    void SetListingFlag(bool on) override { listing = on; }
    void NavigateTo(const std::string& page) override { pages.push_back(page); }
    void Message(const std::string& text) override { messages.push_back(FromCp1251(text)); }
    void Unpacked(const QString& folder) override { unpacked << folder; }

    bool listing = false;
    QStringList unpacked;
    std::vector<std::string> pages;
    QStringList messages;
};

inline void WriteBytes(const QString& file, const std::string& bytes) {
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

inline QString ReadPage(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return FromCp1251(std::string(b.constData(), static_cast<std::size_t>(b.size())));
}

inline std::string ReadBytes(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// Every file and link below a folder, relative to it, sorted.
inline QStringList Tree(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

}  // namespace eb::test
