#include "print/Gopage.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace eb {

TGoPageForm::TGoPageForm(int pageCount, int current, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Переход на страницу"));
    auto* lay = new QVBoxLayout(this);
    pageNum_ = new QSpinBox(this);
    pageNum_->setObjectName(QStringLiteral("PageNum"));
    pageNum_->setRange(1, std::max(1, pageCount));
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

void TGoPageForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    pageNum_->setFocus();
    pageNum_->selectAll();
}

}  // namespace eb
