/*
 * Lets the user type a page number and brings it into 1 to the page count. The edit lets a number
 * outside the range stand while it is typed; TGoPageForm::accept then clamps the text and stores
 * it as the value before the dialog closes, so a caller reads PageNum()->value() once exec() has
 * returned Accepted.
 */
#include "print/Gopage.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace eb {

namespace {
// Any number may be typed; it is brought into the range when confirmed.
class TPageNumEdit : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    QValidator::State validate(QString& text, int&) const override {
        if (text.isEmpty()) return QValidator::Intermediate;
        bool ok = false;
        const int v = text.toInt(&ok);
        // Text that is no int, a number too big for int included, is refused at the keystroke.
        // With 12 pages, 40 is Intermediate: it may be typed but does not count as a value yet.
        if (!ok || v < 0) return QValidator::Invalid;
        return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    }
    void fixup(QString& text) const override {
        bool ok = false;
        const int v = text.toInt(&ok);
        if (ok) text = QString::number(std::clamp(v, minimum(), maximum()));
    }
};
}  // namespace

TGoPageForm::TGoPageForm(int pageCount, int current, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Переход на страницу"));
    auto* lay = new QVBoxLayout(this);
    pageNum_ = new TPageNumEdit(this);
    pageNum_->setObjectName(QStringLiteral("PageNum"));
    pageNum_->setRange(1, std::max(1, pageCount));
    pageNum_->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    pageNum_->setValue(current + 1);
    lay->addWidget(pageNum_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);  // Enter in the spin edit presses OK; Escape closes (the dialog's own)
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// With 12 pages, 40 becomes 12 and 0 becomes 1. Empty text fails toInt and leaves the value the
// edit already holds.
void TGoPageForm::accept() {
    bool ok = false;
    const int typed = pageNum_->cleanText().toInt(&ok);
    if (ok) pageNum_->setValue(std::clamp(typed, pageNum_->minimum(), pageNum_->maximum()));
    QDialog::accept();
}

void TGoPageForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    pageNum_->setFocus();
    pageNum_->selectAll();
}

}  // namespace eb
