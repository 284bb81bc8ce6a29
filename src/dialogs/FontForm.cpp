/*
 * Runs a modal dialog that picks a font, its size, text and link colours and a page background,
 * redrawing a sample page as the choices change. RunFontForm fills the form through its setters,
 * runs it, and reads the values back only after OK. A setter updates its control or field, writes
 * the value into the sample's settings and then calls Refresh; clicks mostly end in the same
 * setters. The font name and background live in the current items of their lists, the colours and
 * size in fields. showEvent takes the snapshot that Reset returns to, so the form is filled before
 * it is shown.
 */
#include "dialogs/FontForm.h"

#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>

#include "html/htmlviewer.h"
#include "platform/nested_loop.h"

namespace eb {

namespace {

QString T(const char* utf8) { return QString::fromUtf8(utf8); }

// Red sits in the lowest byte: 0x000080 is red 128 with no green or blue. ColorName and
// GetBackground turn colours into text and back through this pair, so both must keep the same byte
// order.
quint32 ToBgr(const QColor& c) { return static_cast<quint32>(TColorFromColor(c)); }
QColor FromBgr(quint32 v) { return ColorFromTColor(static_cast<qint32>(v)); }

// The shown text is also a key: the background click handler and GetBackground find a colour by
// comparing an item's text with it, so the names must stay unique. The grids take the first
// sixteen entries by position, so new colours belong after those.
struct RNamedColor {
    const char* shown;  // what the reader reads in the list
    quint32 bgr;
};

// The sixteen fixed colours of the grids, then four more of the list (money green, sky blue,
// cream, medium grey), named in Russian as the rest of the book speaks.
const RNamedColor kNamed[] = {
    {"Чёрный", 0x000000},
    {"Бордовый", 0x000080},
    {"Зелёный", 0x008000},
    {"Оливковый", 0x008080},
    {"Тёмно-синий", 0x800000},
    {"Пурпурный", 0x800080},
    {"Бирюзовый", 0x808000},
    {"Серый", 0x808080},
    {"Серебристый", 0xC0C0C0},
    {"Красный", 0x0000FF},
    {"Салатовый", 0x00FF00},
    {"Жёлтый", 0x00FFFF},
    {"Синий", 0xFF0000},
    {"Фуксия", 0xFF00FF},
    {"Голубой", 0xFFFF00},
    {"Белый", 0xFFFFFF},
    {"Мятный", 0xC0DCC0},
    {"Небесный", 0xF0CAA6},
    {"Кремовый", 0xF0FBFF},
    {"Пепельный", 0xA4A0A0},
};
// Two names that stand for no colour of their own: the pane's default background.
const char* const kSpecial[] = {"Обычный", "Без цвета"};
const QColor kPaneDefaultBackground(255, 255, 255);
constexpr int kMaxColorText = 80;

// Has a heading, plain text, a link, bold, italic and code, so that a change of face, size or
// either colour has something to show on.
const char* const kSamplePage =
    "<center><h1>Заголовок</h1></center><ul>Нормальный текст<li><a href=NoWhere>Ссылка</a><li><b>Жирный текст</b>"
    "<li><i>Наклонный текст</i><li><code>Текст кода</code></ul> <hr>";

// The lists are narrower than many of their names: a name that does not fit ends in "…" and
// shows whole in its hint.
void AddNames(QListWidget* list, const QStringList& names) {
    for (const QString& n : names) {
        auto* item = new QListWidgetItem(n, list);
        item->setToolTip(n);
    }
}

// Caps a row's width at the viewport's. A row as wide as its full text would never be elided, only
// cut off at the edge.
class TNarrowRows : public QStyledItemDelegate {
public:
    explicit TNarrowRows(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setWidth(std::min(s.width(), list_->viewport()->width()));
        return s;
    }

private:
    QListWidget* list_;
};

void NarrowList(QListWidget* list) {
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideRight);
    // setItemDelegate does not take ownership; the delegate is deleted with the list because the
    // list is its parent.
    list->setItemDelegate(new TNarrowRows(list));
}

// The buddy makes the letter after "&" in the text a shortcut that moves the focus to that
// control.
QLabel* Caption(QWidget* parent, const char* text, int x, int y, QWidget* buddy) {
    auto* l = new QLabel(T(text), parent);
    l->setGeometry(x, y, 90, 16);
    l->setBuddy(buddy);
    return l;
}

}  // namespace

// ---- TColorGrid -----------------------------------------------------------------------------

TColorGrid::TColorGrid(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

const QVector<QColor>& TColorGrid::Colors() {
    // Built once, on the first call, and shared by both grids. The index here is the cell number
    // that CellRect and the mouse handler use.
    static const QVector<QColor> colors = [] {
        QVector<QColor> c;
        for (int i = 0; i < 16; ++i) c << FromBgr(kNamed[i].bgr);
        return c;
    }();
    return colors;
}

// Cells run row by row. In the 72 x 72 grid a cell is 18 x 18, so colour 5 is column 1, row 1, at
// (18, 18). The division drops remainders: if the size were not a multiple of 4, a strip at the
// right or bottom would belong to no cell.
QRect TColorGrid::CellRect(int i) const {
    const int w = width() / 4, h = height() / 4;
    return QRect((i % 4) * w, (i / 4) * h, w, h);
}

void TColorGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int i = 0; i < 16; ++i) {
        const QRect r = CellRect(i);
        p.fillRect(r, Colors()[i]);
        p.setPen(palette().color(QPalette::Mid));
        // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
        // height, so it is shrunk by one to stay inside its own cell.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TColorGrid::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    for (int i = 0; i < 16; ++i)
        if (CellRect(i).contains(e->position().toPoint())) {
            emit colorPicked(Colors()[i]);
            return;
        }
}

// ---- TFontForm ------------------------------------------------------------------------------

TFontForm::TFontForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FontForm"));
    setWindowTitle(T("Шрифт"));
    setFixedSize(315, 339);

    sample_ = new html::THTMLViewer(this);
    sample_->setObjectName(QStringLiteral("Sample"));
    sample_->setGeometry(15, 16, 193, 177);
    sample_->setFrameShape(QFrame::Box);
    sample_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sample_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sample_->SetHistoryMaxCount(0);
    // Only a picture of the settings: no selection, no link to follow.
    sample_->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
    sample_->setFocusPolicy(Qt::NoFocus);
    sample_->Settings().ViewImages = false;
    sample_->Settings().DefFontName = QStringLiteral("Times New Roman");

    textGrid_ = new TColorGrid(this);
    textGrid_->setObjectName(QStringLiteral("TextGrid"));
    textGrid_->setGeometry(225, 23, 72, 72);
    Caption(this, "Цвет &текста", 225, 4, textGrid_);
    linkGrid_ = new TColorGrid(this);
    linkGrid_->setObjectName(QStringLiteral("LinkGrid"));
    linkGrid_->setGeometry(225, 114, 72, 72);
    Caption(this, "Цвет &ссылки", 225, 97, linkGrid_);

    size_ = new QSpinBox(this);
    size_->setObjectName(QStringLiteral("SizeEdit"));
    size_->setGeometry(225, 206, 65, 24);
    size_->setRange(6, 24);
    // Set before valueChanged is connected, so SetFontSize does not run here; the value matches
    // the initial fontSize_.
    size_->setValue(12);
    Caption(this, "&Размер", 225, 190, size_);

    fonts_ = new QListWidget(this);
    fonts_->setObjectName(QStringLiteral("FontList"));
    fonts_->setGeometry(11, 217, 87, 115);
    // Sorting applies as each item is inserted, so an added "Arial" lands in its alphabetical
    // place. The background list stays unsorted, which SetBackground relies on.
    fonts_->setSortingEnabled(true);
    NarrowList(fonts_);
    QStringList families = QFontDatabase::families();
    // The pane's default face is always offered; where it is not installed the system's
    // metric-compatible substitute draws it.
    if (!families.contains(QStringLiteral("Arial"))) families << QStringLiteral("Arial");
    families.removeDuplicates();
    AddNames(fonts_, families);
    Caption(this, "&Шрифт", 11, 200, fonts_);

    backgrounds_ = new QListWidget(this);
    backgrounds_->setObjectName(QStringLiteral("BackgroundList"));
    backgrounds_->setGeometry(122, 217, 87, 115);
    NarrowList(backgrounds_);
    AddNames(backgrounds_, BackgroundNames());
    Caption(this, "&Цвет фона", 122, 200, backgrounds_);

    resetBut_ = new QPushButton(T("&Сброс"), this);
    // What the reader saved before stays the starting point: the button undoes this visit only.
    resetBut_->setToolTip(T("Вернуть шрифт и цвета, с которыми открылось это окно"));
    resetBut_->setGeometry(226, 246, 63, 25);
    okBut_ = new QPushButton(T("O&K"), this);
    okBut_->setGeometry(226, 274, 63, 25);
    okBut_->setDefault(true);
    cancelBut_ = new QPushButton(T("Отмена"), this);
    cancelBut_->setGeometry(226, 301, 63, 25);

    connect(fonts_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { SetFontName(item->text()); });
    // Fixed names go through SetBackground, which finds the same row again. The special names must
    // bypass it: it would look up white by its colour and move the selection to "Белый".
    connect(backgrounds_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const QString name = item->text();
        for (const RNamedColor& c : kNamed)
            if (name == T(c.shown)) return SetBackground(FromBgr(c.bgr));
        for (const char* s : kSpecial)
            if (name == T(s)) {
                // The special names stay selected; the sample shows the default they stand for.
                sample_->Settings().DefBackground = kPaneDefaultBackground;
                return Refresh();
            }
        // What remains is a "$" row added earlier by SetBackground. The click has already made it
        // current, so GetBackground can parse the colour out of its text.
        SetBackground(GetBackground());
    });
    connect(size_, &QSpinBox::valueChanged, this, [this](int v) {
        if (!settingSize_) SetFontSize(v);
    });
    connect(textGrid_, &TColorGrid::colorPicked, this, &TFontForm::SetFontColor);
    connect(linkGrid_, &TColorGrid::colorPicked, this, &TFontForm::SetHotSpotColor);
    connect(resetBut_, &QPushButton::clicked, this, &TFontForm::Reset);
    connect(okBut_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelBut_, &QPushButton::clicked, this, &QDialog::reject);

    Refresh();
}

TFontForm::~TFontForm() = default;

QStringList TFontForm::BackgroundNames() {
    QStringList names;
    for (const RNamedColor& c : kNamed) names << T(c.shown);
    for (const char* s : kSpecial) names << T(s);
    return names;
}

// A colour outside the table becomes "$" and eight upper-case hex digits: red 0x12, green 0x34,
// blue 0x56 gives "$00563412". GetBackground reads this form back, so the two must change
// together.
QString TFontForm::ColorName(const QColor& color) {
    const quint32 v = ToBgr(color);
    for (const RNamedColor& c : kNamed)
        if (c.bgr == v) return T(c.shown);
    return QStringLiteral("$%1").arg(v, 8, 16, QLatin1Char('0')).toUpper().left(kMaxColorText);
}

// Reloads the page so that it is laid out with the current settings; callers therefore write to
// Settings() first and call this last.
void TFontForm::Refresh() {
    try {
        sample_->LoadFromString(kSamplePage);
    } catch (...) {
        // the sample stays as it was
    }
}

void TFontForm::SetFontName(const QString& name) {
    auto found = fonts_->findItems(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // A face that is not in the list selects Arial, and GetFontName then returns Arial, while the
    // sample is still given the name as passed.
    if (found.isEmpty()) found = fonts_->findItems(QStringLiteral("Arial"), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (!found.isEmpty()) fonts_->setCurrentItem(found.front());
    else fonts_->setCurrentItem(nullptr);
    sample_->Settings().DefFontName = name;
    Refresh();
}

void TFontForm::SetFontColor(const QColor& color) {
    fontColor_ = color;
    sample_->Settings().DefFontColor = color;
    Refresh();
}

void TFontForm::SetFontSize(int size) {
    fontSize_ = size;
    // setValue emits valueChanged at once, and its handler would call back into this method. The
    // box also clamps to 6..24: for a size of 30 the nested call would carry 24 and overwrite
    // fontSize_. The flag keeps the value as passed.
    settingSize_ = true;
    size_->setValue(size);
    settingSize_ = false;
    sample_->Settings().DefFontSize = size;
    Refresh();
}

void TFontForm::SetHotSpotColor(const QColor& color) {
    hotSpotColor_ = color;
    sample_->Settings().DefHotSpotColor = color;
    Refresh();
}

// Keeps one row per colour: a colour without a row gets one under its "$" name, and choosing it
// again finds that row instead of adding another.
void TFontForm::SetBackground(const QColor& color) {
    const QString name = ColorName(color);
    auto found = backgrounds_->findItems(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    QListWidgetItem* item = nullptr;
    if (found.isEmpty()) {
        AddNames(backgrounds_, {name});
        // The new row is the last one only because this list is not sorted.
        item = backgrounds_->item(backgrounds_->count() - 1);
    } else {
        item = found.front();
    }
    backgrounds_->setCurrentItem(item);
    sample_->Settings().DefBackground = color;
    Refresh();
}

QString TFontForm::GetFontName() const {
    const QListWidgetItem* item = fonts_->currentItem();
    if (!item || item->text().isEmpty()) return QStringLiteral("Arial");
    return item->text();
}

// Works from the current row's text alone: a fixed name gives its table colour, both special names
// give white, and "$00563412" is parsed as hex. With no current row, or text that fits none of
// these, the result is the palette's button colour.
QColor TFontForm::GetBackground() const {
    const QColor buttonFace = palette().color(QPalette::Button);
    const QListWidgetItem* item = backgrounds_->currentItem();
    if (!item) return buttonFace;
    const QString name = item->text();
    for (const RNamedColor& c : kNamed)
        if (name == T(c.shown)) return FromBgr(c.bgr);
    for (const char* s : kSpecial)
        if (name == T(s)) return kPaneDefaultBackground;
    if (name.startsWith(QLatin1Char('$'))) {
        bool ok = false;
        const quint32 v = name.mid(1).toUInt(&ok, 16);
        if (ok) return FromBgr(v);
    }
    return buttonFace;
}

void TFontForm::showEvent(QShowEvent* e) {
    // Runs after RunFontForm's setters, so it holds the values the form was opened with, read the
    // same way as the final result.
    opened_ = {GetFontName(), fontColor_, hotSpotColor_, GetBackground(), fontSize_};
    QDialog::showEvent(e);
}

// Goes through the setters so that lists, size box, fields and sample all move back together.
void TFontForm::Reset() {
    SetFontName(opened_.name);
    SetFontSize(opened_.size);
    SetFontColor(opened_.color);
    SetHotSpotColor(opened_.hotSpot);
    SetBackground(opened_.background);
}

std::optional<TPaneFonts> RunFontForm(const TPaneFonts& current, QWidget* parent,
                                      const std::function<int(TFontForm&)>& exec) {
    TFontForm form(parent);
    form.SetFontName(current.name);
    form.SetFontColor(current.color);
    form.SetFontSize(current.size);
    form.SetHotSpotColor(current.hotSpot);
    form.SetBackground(current.background);
    // The form lives on this stack frame, so its values can still be read after the loop ends,
    // when the window is already closed.
    const int result = RunNestedLoop([&] { return exec ? exec(form) : form.exec(); });
    if (result != QDialog::Accepted) return std::nullopt;
    return TPaneFonts{form.GetFontName(), form.ChosenFontColor(), form.ChosenFontSize(), form.ChosenHotSpotColor(),
                      form.GetBackground()};
}

}  // namespace eb
