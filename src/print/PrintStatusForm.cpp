#include "print/PrintStatusForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "platform/nested_loop.h"

namespace eb {

TPrnStatusForm::TPrnStatusForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Форматирование текста"));
    setModal(true);
    auto* lay = new QVBoxLayout(this);
    label_ = new QLabel(QStringLiteral("Форматирование ..."), this);
    label_->setMinimumWidth(220);
    label_->setAlignment(Qt::AlignCenter);
    cancelBut_ = new QPushButton(QStringLiteral("Отмена"), this);
    lay->addWidget(label_);
    lay->addWidget(cancelBut_, 0, Qt::AlignCenter);
    connect(cancelBut_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
}

int TPrnStatusForm::Run(TMode mode, TWork work) {
    mode_ = mode;
    work_ = std::move(work);
    cancelled_ = false;
    // The work starts from the window's own event loop, once the window is up.
    QTimer::singleShot(0, this, [this] { RunWork(); });
    const int result = RunNestedLoop([this] { return exec(); });
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return result;
}

void TPrnStatusForm::RunWork() {
    running_ = true;
    bool done = false;
    try {
        done = work_ && work_([this](int page) { return ReportPage(page); });
    } catch (...) {
        // Handed to the caller of Run, outside the window's event loop.
        error_ = std::current_exception();
    }
    running_ = false;
    if (done && !cancelled_) QDialog::accept();
    else QDialog::reject();
}

bool TPrnStatusForm::ReportPage(int page) {
    if (OnReport) OnReport(page);
    label_->setText(page == 0 ? QStringLiteral("Форматирование ...") : QStringLiteral("Номер страницы ") + QString::number(page));
    // The reader's key or click reaches the window between pages.
    RunNestedLoop([] { QApplication::processEvents(); });
    return !cancelled_;
}

void TPrnStatusForm::keyPressEvent(QKeyEvent*) { cancelled_ = true; }

void TPrnStatusForm::reject() {
    // Closing the window while the work runs asks it to stop; the work closes the window.
    cancelled_ = true;
    if (!running_) QDialog::reject();
}

}  // namespace eb
