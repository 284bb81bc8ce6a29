/*
 * Connects the destination boxes of the window with the unpacker and passes the unpacker's reports
 * on to the page pane, the message display and the status line. The unpacker is created by the
 * first OpenArchive and kept for later ones; until then a request to extract does nothing. Pane
 * and status line are looked up in Owners() at each use, so either may be absent.
 */
#include "install/Extractor.h"

#include <QDir>
#include <QFileInfo>

#include "skin/StatusWidgets.h"

#include "platform/qtext.h"
#include "install/InstallMessage.h"

namespace eb {

// The lambda reads home_ whenever it is called, so home_ has to stay declared before boxes_, which
// is built with it.
TExtractor::TExtractor(QWidget* window, const std::vector<RPathInput>& boxes, SettingsStore* settings,
                       std::function<int()> currentScreen, const QString& privateFolder, const QString& home)
    : QObject(window), home_(home.isEmpty() ? QDir::homePath() : home),
      boxes_(window, boxes, settings, [this](const QString& text) { return ShownDestination(text, home_); }),
      currentScreen_(std::move(currentScreen)), privateFolder_(privateFolder) {
    Owners().extractor = this;
}

TExtractor::~TExtractor() {
    // Clears the registration only if it is still this object's, so a later extractor stays
    // registered.
    if (Owners().extractor == this) Owners().extractor = nullptr;
}

void TExtractor::OpenArchive(const std::string& archive, const std::string& page) {
    if (!unrar_) unrar_ = std::make_unique<TUnRar>(static_cast<TUnRarHost&>(*this), privateFolder_);
    unrar_->OpenArchive(archive, page);
}

// Empty when the screen has no box or the box holds only white space. currentScreen_ must be
// callable.
QString TExtractor::NativeDestinationOfBox() const {
    const TPathInputBox* box = boxes_.FirstOf(currentScreen_());
    if (!box || box->text().trimmed().isEmpty()) return {};
    return NativeDestination(box->text(), home_, QDir::currentPath());
}

void TExtractor::ExtractArchive(bool askDestination, bool intoListingFolder) {
    if (!unrar_) return;
    if (askDestination && boxes_.Empty()) return;
    unrar_->ExtractArchive(intoListingFolder, askDestination ? NativeDestinationOfBox() : QString());
}

std::string TExtractor::DestinationFolder() const {
    const QString folder = NativeDestinationOfBox();
    // The slash is added to a non-empty folder only; otherwise a blank box would turn into "/",
    // the root.
    return folder.isEmpty() ? std::string() : ToCp1251(folder + u'/');
}

void TExtractor::ShowScreenPathBoxes() { boxes_.ShowScreenPathBoxes(currentScreen_()); }

void TExtractor::HidePathBoxes(bool hide) { boxes_.HidePathBoxes(hide, currentScreen_()); }

void TExtractor::UpdateListingFlag(const std::string& file) {
    if (unrar_) unrar_->UpdateListingFlag(file);
    else SetListingFlag(false);
}

bool TExtractor::PaneShowsListing() const {
    const IHtmlPane* pane = Owners().htmlPane;
    return pane && pane->IsArchiveListing();
}

void TExtractor::SetListingFlag(bool listing) {
    if (IHtmlPane* pane = Owners().htmlPane) pane->SetArchiveListing(listing);
}

void TExtractor::NavigateTo(const std::string& page) {
    if (IHtmlPane* pane = Owners().htmlPane) pane->NavigateTo(page);
}

void TExtractor::Message(const std::string& text) {
    ShowInstallMessage(text);
}

// The folder must come without a trailing slash: fileName() gives "b" for "/a/b" but nothing for
// "/a/b/".
void TExtractor::Unpacked(const QString& folder) {
    // The box names the folder already; the reader learns the one made inside it (short: the
    // status lines of books are narrow).
    if (TStatusLine* s = Owners().statusLine) s->ShowStatus(QStringLiteral("Распаковано: ") + QFileInfo(folder).fileName());
}

}  // namespace eb
