// The font dialog: the font and background lists, the colour grids, the size, the reset, and the
// sample page the engine draws in the chosen values.
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "dialogs/FontForm.h"
#include "html/htmlviewer.h"

namespace eb {
namespace {

// For the Cyrillic captions, whose narrow literals are read as UTF-8 bytes.
QString U(const char* s) { return QString::fromUtf8(s); }

// A face that no machine has.
const QString kMissingFace = QStringLiteral("Nonexistent Face 9731");

// Opening values for the dialog. The size of 10 differs from the 12 an unfilled form shows, and
// the link colour is neither black nor white, so a value that was not taken over is noticed.
TPaneFonts Current() {
    TPaneFonts f;
    f.name = kMissingFace;
    f.color = QColor(0, 0, 0);
    f.size = 10;
    f.hotSpot = QColor(0x66, 0x33, 0x00);
    f.background = QColor(255, 255, 255);
    return f;
}

// Clicks the row as a user would. The row is scrolled into view first, since the rectangle of a
// hidden row lies outside the viewport and the click would miss it. A missing text fails the
// assertion and leaves only this helper; the calling test goes on.
void ClickItem(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    list->scrollToItem(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
}

void ClickCell(TColorGrid* grid, int cell) {
    // The click goes to the grid itself, so CellRect has to be in the grid's own coordinates.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(cell).center());
}

// The colour that covers most of the sample's page.
QColor SampleBackground(TFontForm& f) {
    const QImage img = f.Sample()->viewport()->grab().toImage();
    // The point is 4 pixels in from the right and bottom edges, so the result holds only as long
    // as the sample's text does not reach that corner.
    return img.pixelColor(img.width() - 4, img.height() - 4);
}

// One pixel close to the colour is enough. Each channel may be off by up to 11, because smoothed
// letter edges mix text and background: for pure red, (244, 11, 11) still counts and (243, 0, 0)
// does not.
bool SampleHasColour(TFontForm& f, const QColor& c) {
    const QImage img = f.Sample()->viewport()->grab().toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) < 12 && std::abs(p.green() - c.green()) < 12 && std::abs(p.blue() - c.blue()) < 12)
                return true;
        }
    return false;
}

TEST(FontForm, AFaceThatIsNotInstalledLeavesArialSelected) {
    TPaneFonts chosen;
    // The callback plays the user: it gets the form filled with the opening values, and the code
    // it returns decides the outcome. Accepted yields the chosen values, a cancelled dialog an
    // empty optional.
    auto r = RunFontForm(Current(), nullptr, [&](TFontForm& f) {
        EXPECT_EQ(f.FontList()->currentItem() ? f.FontList()->currentItem()->text() : QString(), QStringLiteral("Arial"));
        EXPECT_EQ(f.GetFontName(), QStringLiteral("Arial"));
        EXPECT_EQ(f.Sample()->Settings().DefFontName, kMissingFace);  // the sample keeps the face
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(r);
    // The result follows the list's selection and not the sample, so accepting without touching
    // anything still turns the missing face into Arial.
    EXPECT_EQ(r->name, QStringLiteral("Arial"));
    EXPECT_EQ(r->size, 10);
    EXPECT_EQ(r->color, QColor(0, 0, 0));
    EXPECT_EQ(r->hotSpot, QColor(0x66, 0x33, 0x00));
    EXPECT_EQ(r->background, QColor(255, 255, 255));
}

TEST(FontForm, FontListHoldsTheInstalledFamiliesSorted) {
    TFontForm f;
    QStringList items;
    for (int i = 0; i < f.FontList()->count(); ++i) items << f.FontList()->item(i)->text();
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    // Checked one way only: each installed family must be in the list, but an extra entry would
    // not fail here.
    for (const QString& fam : families) EXPECT_TRUE(items.contains(fam)) << fam.toStdString();
    QStringList sorted = items;
    // The order is the locale's, not that of the character codes, so the expected list is sorted
    // with the same comparison.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.localeAwareCompare(b) < 0; });
    EXPECT_EQ(items, sorted);
    // A click picks the face for the sample and the result.
    f.show();
    ClickItem(f.FontList(), families.front());
    EXPECT_EQ(f.GetFontName(), families.front());
    EXPECT_EQ(f.Sample()->Settings().DefFontName, families.front());
}

TEST(FontForm, BackgroundNamesInOrderAndUnnamedColoursAsHexText) {
    TFontForm f;
    // Named in Russian (short: the list is narrow), in the order of the platform's fixed colours, then the two names of no colour.
    QStringList names;
    for (const char* n : {"Чёрный", "Бордовый", "Зелёный", "Оливковый", "Тёмно-синий", "Пурпурный", "Бирюзовый",
                          "Серый", "Серебристый", "Красный", "Салатовый", "Жёлтый", "Синий", "Фуксия", "Голубой", "Белый",
                          "Мятный", "Небесный", "Кремовый", "Пепельный", "Обычный", "Без цвета"})
        names << U(n);
    ASSERT_EQ(f.BackgroundList()->count(), names.size());
    for (int i = 0; i < names.size(); ++i) EXPECT_EQ(f.BackgroundList()->item(i)->text(), names[i]);
    // The grids' sixteen colours are the list's first sixteen, in the same order.
    for (int i = 0; i < 16; ++i) {
        f.SetBackground(TColorGrid::Colors()[i]);
        EXPECT_EQ(f.BackgroundList()->currentItem()->text(), names[i]);
    }

    // A named colour is selected by its name.
    f.SetBackground(QColor(0, 0, 0x80));
    EXPECT_EQ(f.BackgroundList()->currentItem()->text(), U("Тёмно-синий"));
    EXPECT_EQ(f.GetBackground(), QColor(0, 0, 0x80));
    EXPECT_EQ(f.BackgroundList()->count(), names.size());

    // One without a name goes to the end as $00BBGGRR and is selected; set twice, it is added once.
    const QColor odd(0x12, 0x34, 0x56);
    f.SetBackground(odd);
    f.SetBackground(odd);
    ASSERT_EQ(f.BackgroundList()->count(), names.size() + 1);
    EXPECT_EQ(f.BackgroundList()->item(names.size())->text(), QStringLiteral("$00563412"));
    EXPECT_EQ(f.BackgroundList()->currentItem()->text(), QStringLiteral("$00563412"));
    EXPECT_EQ(f.GetBackground(), odd);
    f.show();
    f.resize(f.size());
    EXPECT_EQ(SampleBackground(f), odd);

    // A click on a name shows it behind the sample.
    ClickItem(f.BackgroundList(), U("Жёлтый"));
    EXPECT_EQ(f.GetBackground(), QColor(255, 255, 0));
    EXPECT_EQ(SampleBackground(f), QColor(255, 255, 0));
}

// The lists are narrow: a long name ends inside the list (shortened, not cut by its edge) and its
// hint holds it whole.
TEST(FontForm, LongNamesFitTheListsAndShowWholeInTheirHints) {
    TFontForm f;
    f.show();
    const QString longName = U("Очень длинное имя шрифта для проверки");
    f.SetBackground(QColor(0x12, 0x34, 0x56));
    for (QListWidget* list : {f.FontList(), f.BackgroundList()}) {
        ASSERT_GT(list->count(), 0);
        for (int i = 0; i < list->count(); ++i) EXPECT_EQ(list->item(i)->toolTip(), list->item(i)->text());
    }
    auto* item = new QListWidgetItem(longName);
    item->setToolTip(longName);
    f.BackgroundList()->addItem(item);
    f.BackgroundList()->scrollToItem(item);
    QApplication::processEvents();
    const QRect r = f.BackgroundList()->visualItemRect(item);
    EXPECT_LE(r.right(), f.BackgroundList()->viewport()->width());
    // The row shows the shortened text: the viewport's last columns of that row stay background.
    const QImage img = f.BackgroundList()->viewport()->grab().toImage();
    const QColor base = img.pixelColor(img.width() - 2, r.top());
    bool ink = false;
    for (int x = 0; x < img.width(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y) ink = ink || img.pixelColor(x, y) != base;
    EXPECT_TRUE(ink);
    for (int y = r.top(); y <= r.bottom(); ++y) EXPECT_EQ(img.pixelColor(img.width() - 2, y), base) << y;
}

TEST(FontForm, GridsAndSizeDriveTheSampleAndResetRestoresTheOpeningValues) {
    std::optional<TPaneFonts> r = RunFontForm(Current(), nullptr, [&](TFontForm& f) {
        f.show();
        EXPECT_EQ(f.SizeEdit()->value(), 10);
        EXPECT_EQ(f.SizeEdit()->minimum(), 6);
        EXPECT_EQ(f.SizeEdit()->maximum(), 24);
        // Text in red (cell 9), links in lime (cell 10), size 20, background green.
        ClickCell(f.TextGrid(), 9);
        ClickCell(f.LinkGrid(), 10);
        EXPECT_EQ(f.ChosenFontColor(), QColor(255, 0, 0));
        EXPECT_EQ(f.ChosenHotSpotColor(), QColor(0, 255, 0));
        EXPECT_TRUE(SampleHasColour(f, QColor(255, 0, 0)));  // the headline in the text colour
        EXPECT_TRUE(SampleHasColour(f, QColor(0, 255, 0)));  // the link
        f.SizeEdit()->setValue(20);
        EXPECT_EQ(f.ChosenFontSize(), 20);
        EXPECT_EQ(f.Sample()->Settings().DefFontSize, 20);
        ClickItem(f.BackgroundList(), U("Тёмно-синий"));
        ClickItem(f.FontList(), f.FontList()->item(0)->text());
        EXPECT_TRUE(SampleHasColour(f, QColor(255, 0, 0)));
        EXPECT_EQ(SampleBackground(f), QColor(0, 0, 0x80));

        QTest::mouseClick(f.ResetBut(), Qt::LeftButton);
        EXPECT_EQ(f.ResetBut()->text(), U("&Сброс"));
        EXPECT_EQ(f.ResetBut()->toolTip(), U("Вернуть шрифт и цвета, с которыми открылось это окно"));
        EXPECT_EQ(f.GetFontName(), QStringLiteral("Arial"));
        EXPECT_EQ(f.ChosenFontColor(), QColor(0, 0, 0));
        EXPECT_EQ(f.ChosenHotSpotColor(), QColor(0x66, 0x33, 0x00));
        EXPECT_EQ(f.ChosenFontSize(), 10);
        EXPECT_EQ(f.SizeEdit()->value(), 10);
        EXPECT_EQ(f.GetBackground(), QColor(255, 255, 255));
        EXPECT_EQ(SampleBackground(f), QColor(255, 255, 255));
        EXPECT_FALSE(SampleHasColour(f, QColor(255, 0, 0)));
        // Then one change, and OK.
        ClickCell(f.TextGrid(), 12);
        QTest::mouseClick(f.OkBut(), Qt::LeftButton);
        return f.result();
    });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->color, QColor(0, 0, 255));
    EXPECT_EQ(r->size, 10);
    EXPECT_EQ(r->name, QStringLiteral("Arial"));
}

TEST(FontForm, CancelGivesNothingBack) {
    // Colour and size are changed before the cancel, so an empty result shows that edits are
    // dropped and not handed back.
    auto r = RunFontForm(Current(), nullptr, [&](TFontForm& f) {
        f.show();
        ClickCell(f.TextGrid(), 9);
        f.SizeEdit()->setValue(22);
        QTest::mouseClick(f.CancelBut(), Qt::LeftButton);
        EXPECT_EQ(f.CancelBut()->text(), U("Отмена"));
        return f.result();
    });
    EXPECT_FALSE(r);
}

TEST(FontForm, CaptionAndLabels) {
    // Built without RunFontForm, so the face and size checked at the end are the form's own
    // starting values.
    TFontForm f;
    EXPECT_EQ(f.windowTitle(), U("Шрифт"));
    EXPECT_EQ(f.size(), QSize(315, 339));
    EXPECT_TRUE(f.OkBut()->isDefault());
    EXPECT_EQ(f.OkBut()->text(), QStringLiteral("O&K"));
    QStringList labels;
    // findChildren searches all levels below the form, and text() keeps the ampersand that marks
    // the shortcut letter, so the shortcuts are checked along with the words.
    for (QLabel* l : f.findChildren<QLabel*>()) labels << l->text();
    for (const char* t : {"Цвет &текста", "Цвет &ссылки", "&Размер", "&Шрифт", "&Цвет фона"})
        EXPECT_TRUE(labels.contains(U(t))) << t;
    EXPECT_FALSE(f.Sample()->Settings().ViewImages);
    EXPECT_EQ(f.Sample()->Settings().DefFontName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(f.SizeEdit()->value(), 12);
}

}  // namespace
}  // namespace eb
