#pragma once
// The small modal window shown while pages are formatted or printed: it names the page in work
// and lets the reader cancel (the button or any key).
#include <QDialog>

#include <exception>
#include <functional>

#include "html/htmlprint.h"

class QLabel;
class QPushButton;

namespace eb {

class TPrnStatusForm : public QDialog {
    Q_OBJECT
public:
    enum class TMode { Preview, Print };
    // The work gets the page report to hand to the printer; it returns false when it stopped.
    using TWork = std::function<bool(const html::TMetaFilePrinter::TPageReport& report)>;

    explicit TPrnStatusForm(QWidget* parent = nullptr);

    // Runs the work inside the modal window: Accepted when it ended, Rejected when the reader
    // cancelled or the work failed; an exception of the work comes out of Run.
    int Run(TMode mode, TWork work);
    // The page report: the label follows the page; false once cancelled.
    bool ReportPage(int page);

    bool Cancelled() const { return cancelled_; }
    void Cancel() { cancelled_ = true; }
    QLabel* Label() const { return label_; }
    QPushButton* CancelButton() const { return cancelBut_; }
    TMode Mode() const { return mode_; }

    // Called at every page report before the label changes (tests press keys here).
    std::function<void(int page)> OnReport;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    void RunWork();

    QLabel* label_;
    QPushButton* cancelBut_;
    TWork work_;
    TMode mode_ = TMode::Preview;
    bool cancelled_ = false;
    bool running_ = false;
    std::exception_ptr error_;
};

}  // namespace eb
