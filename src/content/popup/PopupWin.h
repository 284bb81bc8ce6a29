#pragma once
// Skinned popup menus: a background picture with a column of item pictures, each item drawn in
// its normal, pointed-at and pressed look with its caption on it. One controller holds the popups
// of the current screen; choosing an item runs its command. The popup windows never take the
// focus from the main window.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/popup/HtmlFavorite.h"
#include "content/popup/PopupHost.h"
#include "describe/records.h"
#include "owners/Owners.h"

class QVariantAnimation;

namespace eb {

class TControlPopupWindow;
class TPopupWindow;

// Height of a stretched popup background at most: more is never seen on any desktop, and a
// description with thousands of items must not allocate a picture of gigabytes.
inline constexpr int kMaxPopupHeight = 8192;
// Size of an item whose pictures cannot be loaded (its caption still shows).
inline constexpr int kFallbackItemHeight = 20;

// One item of a popup: not a window of its own; its popup paints it and shows its hint.
class TItemsBtn {
public:
    explicit TItemsBtn(TPopupWindow* popup);

    // Loads the three pictures (each on its own; a failure leaves the picture blank in the
    // item's size) and sizes the item to the up picture.
    void LoadLook();
    // Draws the caption into fresh pictures; a caption that does not fit ends in "..." and the
    // full text becomes the hint. Nothing happens when the text is the caption already.
    void SetCaption(const QString& text);
    void SetShown(bool shown);

    const QString& Caption() const { return caption_; }
    const QString& Hint() const { return hint_; }
    const QImage& Up() const { return up_; }
    const QImage& Move() const { return move_; }
    const QImage& Down() const { return down_; }
    QRect Rect() const { return QRect(pos_, size_); }

    std::string command;
    bool shown = false;
    bool placed = false;
    bool hover = false;
    bool pressed = false;
    std::string upFile, moveFile, downFile;
    // Index 0: normal look; 1: pointed at (the pressed look uses it too).
    QString fontName[2];
    int fontSize[2] = {0, 0};
    std::string styleText[2];
    TColor color[2] = {0, 0};

private:
    friend class TPopupWindow;
    void DrawCaption();

    TPopupWindow* popup_;
    QString caption_;
    QString hint_;
    QImage up_, move_, down_;
    QPoint pos_;
    QSize size_;
};

class TPopupWindow : public QWidget {
    Q_OBJECT
public:
    TPopupWindow(TControlPopupWindow* controller, int dataIndex, const RPopupData& data);
    ~TPopupWindow() override;

    // Places the unplaced shown items below the placed ones and fits the height to them (the
    // background stretched from its middle row); a shaped popup keeps its height.
    void Relayout();
    // At the fixed position when the description gives one, kept on the desktop, topmost,
    // without activation.
    void PlaceAndShow(QPoint screenPoint);
    void ChooseItem(const std::string& command, int position);
    void RemoveItem(int position);
    void HidePopup();
    // Chooses the shown item at position as a click on it does (a key, a screen reader).
    void PressItem(int position);
    // Up, Down, Home and End move the keyboard's mark (the item's pointed-at look) among the
    // shown items; Enter and Space choose the marked item. False: no key of the popup.
    bool PopupKey(int key);
    // The item the keyboard marks; -1: none.
    int KeyItem() const { return keyItem_; }
    void MarkItem(int position);

    int DataIndex() const { return dataIndex_; }
    const RPopupData& Data() const { return data_; }
    int Number() const { return data_.type; }
    bool Shaped() const { return shaped_; }
    bool DeleteMode() const { return deleteMode_; }
    void SetDeleteMode(bool on) { deleteMode_ = on; }
    int ItemCount() const { return static_cast<int>(items_.size()); }
    TItemsBtn& Item(int i) { return *items_[static_cast<std::size_t>(i)]; }
    // The background at the popup's height (stretched from the picture as loaded).
    const QImage& Background();
    // The last showing slid in.
    bool SlidIn() const { return slidIn_; }
    bool AnyItemShown() const;

    // Items of the popup's own record at position i (first entry of a shorter list).
    void TakeLook(TItemsBtn& item, int position) const;
    void SetItemCount(int n);
    void AddItem(const QString& caption, const std::string& command);
    void SetItem(const QString& caption, const std::string& command, int position);
    void SetItemShown(bool shown, int position);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool event(QEvent* e) override;

private:
    friend class TItemsBtn;
    void PointerAt(const QPoint& p);
    // Tells assistive technology which item the keyboard marks (PopupAccess.cpp); and, as the
    // popup goes, that the focus is where it stayed all along, in the main window.
    void TellKeyItem();
    void TellFocusBack();
    void ApplyOutline();
    void StartSlide(bool topDown);
    void UpdateMask();
    // Item pictures, read once per popup (a failed read is kept as a null picture).
    QImage Picture(const std::string& file);

    TControlPopupWindow* controller_;
    int dataIndex_;
    RPopupData data_;
    QImage background_;
    QImage stretched_;
    std::map<std::string, QImage> pictures_;
    int left_ = -1, top_ = -1, itemLeft_ = -1, margin_ = -1;
    bool shaped_ = false;
    QRegion region_;
    std::vector<std::unique_ptr<TItemsBtn>> items_;
    bool deleteMode_ = false;
    std::optional<qint64> lastShown_;
    bool slidIn_ = false;
    bool slideTopDown_ = true;
    QVariantAnimation* slide_ = nullptr;
    int slideOffset_ = 0;  // vertical shift of the face while sliding in
    QRect slideClip_;      // the part revealed so far (empty: all)
    int keyItem_ = -1;
};

// Makes the popups' accessible interfaces known to Qt (once; harmless again): each popup a menu,
// each shown item a menu item named by its caption, with the press action.
void InstallPopupAccessibility();

// The popups of the current screen, and the favorites of its favorites popup.
class TControlPopupWindow : public QObject, public IPopupController, public IFavorites {
    Q_OBJECT
public:
    explicit TControlPopupWindow(std::unique_ptr<TPopupHost> host);
    ~TControlPopupWindow() override;  // saves the favorites

    // IPopupController.
    void ShowPopup(int number, const QPoint& screenPoint) override;
    void RebuildPopups() override;
    void HideAllPopups() override;
    void RefillHistoryPopups() override;
    bool PopupKey(int key, Qt::KeyboardModifiers modifiers) override;
    // IFavorites.
    void AddFavorite() override;

    void SetItemCount(int number, int n);
    void AddItem(const QString& caption, const std::string& command, int number);
    void SetItem(const QString& caption, const std::string& command, int position, int number);
    void SetItemShown(bool shown, int number, int position);

    // The current screen's popup with that number; none on a screen without an entry.
    TPopupWindow* FindPopup(int number) const;
    const std::vector<std::unique_ptr<TPopupWindow>>& Popups() const { return popups_; }
    THtmlFavorite* Favorite() const { return favorite_.get(); }
    TPopupHost& Host() { return *host_; }
    // Whether popups slide in (the style's animations; tests switch it).
    bool AnimationOffered() const { return animationOffered_; }
    void SetAnimationOffered(bool on) { animationOffered_ = on; }

    // An item chosen: its command runs once the event that chose it has been handled (the
    // command may switch screens, which frees the popup that was clicked).
    void RunItemCommand(const std::string& command);
    void DeleteFavorite(int position);

private:
    // Saves the favorites object and frees it; a failed save keeps the list for the next one.
    void ReleaseFavorite();
    void ExecuteItemCommand(const std::string& command);

    std::unique_ptr<TPopupHost> host_;
    std::vector<std::unique_ptr<TPopupWindow>> popups_;
    QPointer<TPopupWindow> lastShown_;  // the popup the keys go to while it is shown
    int builtScreen_ = -1;
    std::unique_ptr<THtmlFavorite> favorite_;
    std::optional<TDynamicFavoriteCaption> unsaved_;
    bool animationOffered_ = true;
};

}  // namespace eb
