/*
 * Keeps the reader's favorite pages, turns them into settings text and back, and builds the back
 * and forward lists of the page history. LoadFavorites reads the stored values, THtmlFavorite
 * holds the list and passes additions to its popup when it has one, and SaveFavorites writes a
 * list out. The class itself never saves, so a change lasts only if a caller hands Favorites() to
 * SaveFavorites. In the history, entry 0 is the newest and larger numbers are older.
 */
#include "content/popup/HtmlFavorite.h"

#include "content/popup/PopupWin.h"
#include "owners/Owners.h"
#include "platform/qtext.h"
#include "platform/settings.h"
#include "skin/StatusWidgets.h"

namespace eb {

namespace {

QString FavoriteName(int position) { return QStringLiteral("Favorite%1").arg(position); }

// The entry must not be negative; both list builders see to that. An entry past the end of titles,
// or one with an empty title, gets the fallback caption.
QString HistoryCaption(const QStringList& titles, int entry) {
    const QString title = entry < titles.size() ? titles[entry].left(kHistoryTitleChars) : QString();
    return title.isEmpty() ? QStringLiteral("Без названия") : title;
}

RHistoryItem HistoryItem(const QStringList& titles, int entry) {
    return {true, HistoryCaption(titles, entry), "history=" + std::to_string(entry)};
}

}  // namespace

RFavoriteCaption ParseFavoriteValue(const QString& value) {
    const qsizetype open = value.indexOf(QLatin1Char('{'));
    qsizetype close = value.indexOf(QLatin1Char('}'));
    const qsizetype start = open + 1;  // without "{" the caption starts at the beginning
    RFavoriteCaption f;
    // False when there is no "}" or the first one stands before the "{"; the caption then stays
    // empty.
    if (close >= start) {
        // A title holding "}" is stored with it doubled; the caption ends at the first single "}".
        // A value that has no single one after its pairs is of the plain form: the first "}" ends it.
        QString caption;
        qsizetype from = start, end = close;
        // Each pair yields one "}". In "{a}}}cmd" the first pass adds "a}" and steps past the
        // pair; the next "}" is single, so the caption is "a}" and the command "cmd".
        while (end >= 0 && end + 1 < value.size() && value[end + 1] == QLatin1Char('}')) {
            caption += value.mid(from, end - from + 1);
            from = end + 2;
            end = value.indexOf(QLatin1Char('}'), from);
        }
        if (end >= 0) {
            f.caption = caption + value.mid(from, end - from);
            close = end;
        } else {
            f.caption = value.mid(start, close - start);
        }
    }
    // A value without "}" is taken whole as the command.
    f.command = ToCp1251(close >= 0 ? value.mid(close + 1) : value);
    return f;
}

// Only "}" needs doubling: the parser stops at the first "{", which is the one added here. The
// command must not begin with "}", or the closing brace would read as half of a pair.
QString FavoriteValue(const RFavoriteCaption& favorite) {
    QString caption = favorite.caption;
    caption.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + caption + QLatin1Char('}') + FromCp1251(favorite.command);
}

TDynamicFavoriteCaption LoadFavorites(const SettingsStore& store) {
    TDynamicFavoriteCaption list;
    for (int n = 0; n < kMaxFavorites; ++n) {
        const std::optional<QString> v = store.ReadString(FavoriteName(n));
        // Skipped positions leave no gap in the list, so later favorites move up and the next save
        // renumbers them.
        if (v && !v->isEmpty()) list.push_back(ParseFavoriteValue(*v));
    }
    return list;
}

bool SaveFavorites(SettingsStore& store, const TDynamicFavoriteCaption& favorites) {
    const int count = std::min<int>(static_cast<int>(favorites.size()), kMaxFavorites);
    bool written = true;
    // The write stands before "&& written", so the remaining favorites are still written after one
    // fails.
    for (int n = 0; n < count; ++n)
        written = store.WriteString(FavoriteName(n), FavoriteValue(favorites[static_cast<std::size_t>(n)])) && written;
    if (!written) return false;
    // A value left behind by a failed removal comes back as one more favorite; nothing is lost.
    for (int n = count; n < kMaxFavorites; ++n) store.Remove(FavoriteName(n));
    return true;
}

std::vector<RHistoryItem> HistoryBackItems(const QStringList& titles, int historySize, int index) {
    std::vector<RHistoryItem> items(kHistoryListItems);
    for (int i = 0; i < kHistoryListItems; ++i) {
        // With index 2 and 5 entries, items 0 and 1 get entries 3 and 4, and the other six stay
        // hidden.
        const int entry = index + 1 + i;
        if (entry >= 0 && entry < historySize) items[static_cast<std::size_t>(i)] = HistoryItem(titles, entry);
    }
    return items;
}

std::vector<RHistoryItem> HistoryForwardItems(const QStringList& titles, int historySize, int index) {
    std::vector<RHistoryItem> items(kHistoryListItems);
    // With index 2, newer is 2: item 6 gets entry 1 and item 7 entry 0. With index 10 it is capped
    // at 8, giving entries 9 down to 2. A negative index gives an empty list.
    const int newer = std::clamp(std::min(index, historySize), 0, kHistoryListItems);
    for (int k = 0; k < newer; ++k)
        items[static_cast<std::size_t>(kHistoryListItems - newer + k)] = HistoryItem(titles, index - 1 - k);
    return items;
}

THtmlFavorite::THtmlFavorite(TPopupWindow* popup, TDynamicFavoriteCaption favorites)
    : popup_(popup), favorites_(std::move(favorites)) {
    // Too long a list loses its end here, whereas Add drops from the front.
    if (favorites_.size() > std::size_t(kMaxFavorites)) favorites_.resize(kMaxFavorites);
    if (popup_)
        for (const RFavoriteCaption& f : favorites_) popup_->AddItem(f.caption, f.command);
}

void THtmlFavorite::AddFavorite() {
    IHtmlPane* pane = Owners().htmlPane;
    if (!pane || !pane->CurrentViewer()) return;
    const std::string file = pane->CurrentFile();
    if (file.empty()) return;
    const QStringList titles = pane->CurrentTitles();
    const int index = pane->CurrentHistoryIndex();
    // The title comes from the history entry now shown; the pane's own title serves when the index
    // lies outside the titles.
    const QString caption = index >= 0 && index < titles.size() ? titles[index] : pane->CurrentTitle();
    const bool added = Add(caption, "htmlpos=" + file + "=" + std::to_string(pane->ScrollPosition()));
    // A sign that the press did something (the list itself is out of sight).
    if (TStatusLine* s = Owners().statusLine)
        s->ShowStatus(added ? QStringLiteral("Добавлено в избранное") : QStringLiteral("Эта страница уже в избранном"));
}

bool THtmlFavorite::Add(const QString& caption, const std::string& command) {
    // Checked before room is made, so a refused caption never costs the oldest favorite.
    for (const RFavoriteCaption& f : favorites_)
        if (f.caption.compare(caption, Qt::CaseInsensitive) == 0) return false;
    if (favorites_.size() >= std::size_t(kMaxFavorites)) {
        // New favorites go to the back, so the oldest is at the front. After the erase, popup
        // items 0 to 15 are rewritten from the shifted list and item 16 takes the new favorite,
        // which keeps the popup at 17 items.
        favorites_.erase(favorites_.begin());
        if (popup_)
            for (std::size_t i = 0; i < favorites_.size(); ++i)
                popup_->SetItem(favorites_[i].caption, favorites_[i].command, static_cast<int>(i));
        favorites_.push_back({caption, command});
        if (popup_) popup_->SetItem(caption, command, kMaxFavorites - 1);
        return true;
    }
    favorites_.push_back({caption, command});
    if (popup_) popup_->AddItem(caption, command);
    return true;
}

void THtmlFavorite::DeleteFavorite(int position) {
    if (position < 0 || std::size_t(position) >= favorites_.size()) return;
    favorites_.erase(favorites_.begin() + position);
}

}  // namespace eb
