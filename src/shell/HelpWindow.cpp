// Copies started with a file (help and picture windows), the book's help at a topic, and the
// records other copies send to this window.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStyle>

#include "content/pane/HtmlFrame.h"
#include "describe/catalogue.h"
#include "html/htmlpath.h"
#include "owners/Owners.h"
#include "platform/instance_bus.h"
#include "platform/qimage_bytes.h"
#include "platform/qtext.h"
#include "platform/system_shell.h"
#include "shell/MainForm.h"
#include "skin/IconPicture.h"
#include "store/bookpath.h"
#include "store/stream.h"
#include "store/text1251.h"

namespace eb {

namespace {

// EnterHelpWindowMode sets this caption and ShowHelpTopic searches for a window by it, so both
// must use the same text or the old help window is not found and closed.
const char* const kHelpCaption = "Помощь";
const char* const kPictureCaption = "Увеличенная картинка";
const char* const kHelpViewerCaptions[] = {
    "Help System: Redadodediv id arudozo z uzedudororud ovarederuv",
    "Справка: Redadodediv id arudozo z uzedudororud ovarederuv",
    "Help Topics: Redadodediv id arudozo z uzedudororud ovarederuv",
    "Redadodediv id arudozo z uzedudororud ovarederuv",
};

// The help switch is an argument of its own ("/h") or " /h" inside the joined command line.
bool TakeHelpSwitch(QStringList& arguments) {
    // A separate "/h" is tried first and only that element goes, so {"a.htm", "/h"} becomes
    // {"a.htm"} and the other arguments stay as they came.
    for (int i = 0; i < arguments.size(); ++i)
        if (arguments[i].trimmed() == QLatin1String("/h")) {
            arguments.remove(i);
            return true;
        }
    // With no separate switch, the arguments are joined and the three characters " /h" cut out.
    // The list then collapses to one string: {"a.htm /h"} gives {"a.htm"}.
    QString joined = arguments.join(QLatin1Char(' '));
    const qsizetype at = joined.indexOf(QLatin1String(" /h"));
    if (at < 0) return false;
    joined.remove(at, 3);
    arguments = QStringList{joined};
    return true;
}

bool IsHtmlFile(const std::string& file) {
    // The fragment is cut before the ending is tested, so "Help.HTM#part" is compared as
    // "help.htm" and counts as HTML.
    const std::string lower = LowerCase1251(html::StripFragment(file));
    return lower.ends_with(".htm") || lower.ends_with(".html");
}

}  // namespace

void TMainForm::EnterHelpWindowMode() {
    runMode_ = TRunMode::HelpWindow;
    QStringList args = startup_.arguments;
    helpFlag_ = TakeHelpSwitch(args);
    QString file = args.join(QLatin1Char(' '));
    file.remove(QLatin1Char('"'));
    file = file.trimmed();

    // Without a description the title stays empty and the window still opens; a damaged book or
    // a description that cannot be read is said, as the book's own window says it.
    if (!openFailure_.isEmpty()) return;
    if (ContentExists(folders_.exeFolder + "Struct.txt") && !ReadStructAndHeader()) return;
    catalogue_.screens.assign(1, RScreen{});
    currentScreen_ = 0;
    bookTitle_ = FromCp1251(catalogue_.header.title);
    helpFile_ = catalogue_.header.helpwinFn;
    for (const std::string& icon : catalogue_.header.icon) {
        try {
            const QImage img = ReadWindowIcon(folders_.exeFolder + icon);
            if (!img.isNull()) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(img)));
        } catch (...) {
        }
    }
    // A picture window and the help window are found by their captions: the closing sequence
    // of the book closes them, and "exit" looks for the book's own window by the book title.
    QString caption = QString::fromUtf8(kPictureCaption);
    if (helpFlag_) {
        QApplication::setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
        caption = QString::fromUtf8(kHelpCaption);
    }
    QApplication::setApplicationDisplayName(caption);
    setWindowTitle(caption);

    RHTML page;
    page.fn = ToCp1251(file);
    catalogue_.htmls.assign(1, page);
    catalogue_.clips.assign(1, RClip{});
    setWindowFlags(Qt::Window);
    CreateHtmlPanes();
    CreateClipAreas();
    RegisterShellOwners();
    shownFile_ = file;
    EnterStandardWindow();
    RegisterOnBus();
    WatchStarter();
}

void TMainForm::ShowHelpTopic(const QString& topic) {
    if (helpFile_.empty()) return;
    // The help window itself shows the topic asked in it: it is the one help window.
    if (runMode_ == TRunMode::HelpWindow && helpFlag_ && IsHtmlFile(helpFile_)) {
        if (htmlPane_ && ContentExists(html::StripFragment(helpFile_)))
            htmlPane_->NavigateTo(html::StripFragment(helpFile_) + "#" + ToCp1251(topic));
        return;
    }
    if (OnOpenHelp) {
        OnOpenHelp(helpFile_, topic);
        return;
    }
    SystemShell* shell = services_.shell;
    if (!shell) return;
    if (const auto folder = bookpath::ToNative(folders_.exeFolder)) shell->SetCurrentFolder(QString::fromStdString(folder->string()));
    InstanceBus* bus = services_.bus;
    if (IsHtmlFile(helpFile_)) {
        if (!ContentExists(html::StripFragment(helpFile_))) return;  // no help shipped: nothing to show
        // One help window at a time: the one open shows the new topic.
        if (bus)
            if (auto w = bus->FindWindowByCaption(QString::fromUtf8(kHelpCaption))) bus->SendClose(*w);
        shell->StartSelf({FromCp1251(html::StripFragment(helpFile_)) + QLatin1Char('#') + topic, QStringLiteral("/h")});
        return;
    }
    if (const auto native = bookpath::ToNative(helpFile_); native && QFileInfo::exists(QString::fromStdString(native->string())))
        shell->OpenFile(QString::fromStdString(native->string()));
    else
        return;
    if (!bus) return;
    for (const char* c : kHelpViewerCaptions)
        if (auto w = bus->FindWindowByCaption(QString::fromUtf8(c))) {
            bus->RestoreAndActivate(*w);
            break;
        }
}

void TMainForm::InstanceRecordReceived(const InstanceRecord& record, const WindowHandle& sender) {
    // A record can arrive before the parts put off by paintEvent exist, so they are created now
    // instead of waiting for the timer.
    CreateLateParts();
    if (!htmlPane_) return;
    InstanceBus* bus = services_.bus;
    switch (record.kind) {
        case InstanceRecord::kOpenPage: {
            const std::string& page = record.text[0];
            if (runMode_ == TRunMode::Thesaurus) {
                htmlPane_->NavigateTo(page);
            } else if (currentScreen_ == 0) {
                const std::string command = "screen2=" + folders_.exeFolder + page;
                // From the first screen the page is opened through the "screen2=" command, as a
                // skin button would do it, so the screen changes along with the page.
                ExecuteCommand(command, command, 0, kKindButton, 1);
            } else if (LowerCase1251(htmlPane_->CurrentFile()) != LowerCase1251(folders_.exeFolder + page) &&
                       LowerCase1251(htmlPane_->CurrentFile()) != LowerCase1251(page)) {
                htmlPane_->NavigateTo(folders_.exeFolder + page);
            }
            // The sender gets its answer even when the page was already showing and nothing was
            // navigated.
            if (bus) {
                const WindowHandle self = bus->HandleOf(this);
                bus->PostUserMessage(sender, kMsgPageShown, self.window, self);
            }
            return;
        }
        case InstanceRecord::kPrintFile: {
            htmlPane_->SetPrintAsPicture(true);
            int width = 0, height = 0;
            // The loop stops at the smaller of the record's own count and kItems, so too large a
            // count does not read past the arrays. Items are told apart by type, not by position:
            // 0 is the file, 1 the width, 2 the height. Text that is not a number gives 0.
            for (int i = 0; i < record.count && i < InstanceRecord::kItems; ++i) {
                const std::string& t = record.text[i];
                if (record.type[i] == 0) printFile_ = t;
                else if (record.type[i] == 1) width = QString::fromLatin1(t.c_str()).trimmed().toInt();
                else if (record.type[i] == 2) height = QString::fromLatin1(t.c_str()).trimmed().toInt();
            }
            htmlPane_->SetPrintSize(width, height);
            // The file name waits in printFile_ until PrintStoredFile takes it; only a message is
            // posted here, and nothing is printed inside this call.
            if (bus) bus->PostUserMessage(bus->HandleOf(this), kMsgPrintStored, 0, bus->HandleOf(this));
            return;
        }
        case InstanceRecord::kPictureQuery: {
            htmlPane_->SetPrintAsPicture(true);
            // The answer is yes only for an exact match, case included, after the shown name is
            // trimmed and converted to the record's code page. A reply of 0 is sent too, so the
            // sender hears from this window either way.
            const bool yes = record.type[0] == 0 && ToCp1251(shownFile_.trimmed()) == record.text[0];
            if (bus) bus->SendUserMessage(sender, kMsgPictureReply, yes ? 1 : 0, bus->HandleOf(this));
            return;
        }
        default: return;  // other kinds are not ours
    }
}

void TMainForm::PrintStoredFile() {
    if (!htmlPane_ || printFile_.empty()) return;
    // The name is taken and cleared before printing: a second call finds nothing to print, and a
    // name stored while PrintPage runs is not wiped afterwards.
    const std::string file = printFile_;
    printFile_.clear();
    htmlPane_->PrintPage(file);
    // The sender hands over a copy made for this print in the temporary folder; a record naming
    // any other file never makes this copy delete it.
    const auto native = bookpath::ToNative(file);
    if (!native) return;
    const QFileInfo printed(QString::fromStdString(native->string()));
    // Both folders are compared in canonical form, so a link to the temporary folder still
    // matches. Only files directly in it qualify: with "/tmp" as that folder, "/tmp/p.htm" is
    // removed and "/tmp/sub/p.htm" stays.
    if (printed.isFile() && QDir(printed.absolutePath()).canonicalPath() == QDir(QDir::tempPath()).canonicalPath())
        QFile::remove(printed.absoluteFilePath());
}

}  // namespace eb
