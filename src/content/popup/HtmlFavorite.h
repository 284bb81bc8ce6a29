#pragma once
// The reader's favorite places (a page with its scroll position) and the lists of the page
// history. Favorites are kept as settings "Favorite0" … "Favorite16", each "{caption}command".
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace eb {

class SettingsStore;
class TPopupWindow;

inline constexpr int kMaxFavorites = 17;
// Items of each history list, and the longest title an item shows.
inline constexpr int kHistoryListItems = 8;
inline constexpr int kHistoryTitleChars = 80;

struct RFavoriteCaption {
    QString caption;      // the page title when the favorite was added
    std::string command;  // "htmlpos=" + file + "=" + vertical scroll position (Windows-1251 bytes)
    bool operator==(const RFavoriteCaption&) const = default;
};
using TDynamicFavoriteCaption = std::vector<RFavoriteCaption>;

// A stored value split into caption (between the first "{" and the first "}") and command
// (after the first "}").
RFavoriteCaption ParseFavoriteValue(const QString& value);
QString FavoriteValue(const RFavoriteCaption& favorite);

// Reads positions 0 to 16; missing and unreadable values are skipped.
TDynamicFavoriteCaption LoadFavorites(const SettingsStore& store);
// Writes positions 0 … n−1 and deletes the values beyond. When a write fails nothing is deleted
// (the old values may be the only copy of a favorite) and false is returned.
bool SaveFavorites(SettingsStore& store, const TDynamicFavoriteCaption& favorites);

// One item of a history list: hidden items have no entry.
struct RHistoryItem {
    bool shown = false;
    QString caption;
    std::string command;
};
// The back list: the entries older than the current one, nearest first. The forward list: the
// newer ones, nearest first, filling the last items.
std::vector<RHistoryItem> HistoryBackItems(const QStringList& titles, int historySize, int index);
std::vector<RHistoryItem> HistoryForwardItems(const QStringList& titles, int historySize, int index);

// The favorites list of the favorites popup: each favorite is one item of its popup.
class THtmlFavorite {
public:
    // Adds one item per favorite to the popup (which may be none).
    THtmlFavorite(TPopupWindow* popup, TDynamicFavoriteCaption favorites);

    // The current page of the HTML pane, unless a favorite has the same caption (ignoring case);
    // the eighteenth drops the oldest.
    void AddFavorite();
    // false when a favorite of that caption is there already.
    bool Add(const QString& caption, const std::string& command);
    // Removes one favorite; a position beyond the last does nothing.
    void DeleteFavorite(int position);
    const TDynamicFavoriteCaption& Favorites() const { return favorites_; }

private:
    TPopupWindow* popup_;
    TDynamicFavoriteCaption favorites_;
};

}  // namespace eb
