/*
 * Places edit boxes for destination paths on the window and keeps their texts in the settings.
 * TPathBoxes makes one box for each element, fills it, and from then on stores each change at
 * once. Boxes start hidden; ShowScreenPathBoxes shows those of the screen selected and remembers
 * it in previous_, so that the next call can hide them.
 */
#include "install/PathInputBox.h"

#include <QMouseEvent>

#include "platform/qtext.h"
#include "platform/settings.h"

namespace eb {

TPathInputBox::TPathInputBox(QWidget* window, const RPathInput& element) : QLineEdit(window), screen_(element.screen) {
    setFrame(false);
    setMouseTracking(true);
    setToolTip(FromCp1251(element.hint));
    // vw and vh are the right and bottom edges, outside the box, as for every area of the skin.
    const QRect r(element.vx, element.vy, element.vw - element.vx, element.vh - element.vy);
    setGeometry(r);
    QFont f = font();
    // Qt takes no pixel size below 1, which a box of height 0 or 1 would give.
    f.setPixelSize(std::max(1, r.height() - 1));
    setFont(f);
    hide();
}

void TPathInputBox::mouseMoveEvent(QMouseEvent* e) {
    QLineEdit::mouseMoveEvent(e);
    if (onPointerMove) onPointerMove();
}

TPathBoxes::TPathBoxes(QWidget* window, const std::vector<RPathInput>& elements, SettingsStore* settings,
                       const std::function<QString(const QString&)>& shown) {
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // The window owns the boxes as their Qt parent; boxes_ only points to them.
        auto* box = new TPathInputBox(window, elements[i]);
        const QString name = QStringLiteral("PathInstall%1").arg(i);
        std::optional<QString> stored = settings ? settings->ReadString(name) : std::nullopt;
        const QString text = stored && !stored->isEmpty() ? *stored : FromCp1251(elements[i].pathdef);
        box->setText(shown ? shown(text) : text);
        // Connected after setText, so filling the box does not itself write the setting.
        if (settings)
            QObject::connect(box, &QLineEdit::textChanged, box, [settings, name](const QString& text) {
                settings->WriteString(name, text);
            });
        boxes_.push_back(box);
    }
}

void TPathBoxes::ShowScreenPathBoxes(int current) {
    for (TPathInputBox* b : boxes_) {
        if (b->Screen() == current) b->show();
        // The screen's own boxes too when it is selected again, as the picture and clip areas do.
        if (b->Screen() == previous_) b->hide();
    }
    previous_ = current;
}

void TPathBoxes::HidePathBoxes(bool hide, int current) {
    for (TPathInputBox* b : boxes_)
        if (b->Screen() == current) b->setVisible(!hide);
}

const TPathInputBox* TPathBoxes::FirstOf(int current) const {
    for (const TPathInputBox* b : boxes_)
        if (b->Screen() == current) return b;
    return nullptr;
}

}  // namespace eb
