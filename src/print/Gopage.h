#pragma once
// Asks for a page number: 1 to the page count, the current page proposed and selected.
#include <QDialog>

class QSpinBox;

namespace eb {

class TGoPageForm : public QDialog {
    Q_OBJECT
public:
    // current: 0-based.
    TGoPageForm(int pageCount, int current, QWidget* parent = nullptr);
    QSpinBox* PageNum() const { return pageNum_; }

    // OK takes the number typed, a number above the last page meaning the last page.
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QSpinBox* pageNum_;
};

}  // namespace eb
