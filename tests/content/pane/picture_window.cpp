// Plays a picture window of another copy of the program for the pane's two-process tests:
//   picture_window --bus FOLDER --shows FILE
// registers a minimised window captioned as picture windows are, answers picture queries (yes when
// the text equals FILE), and says on stdout what happened: "ready", "query <text>", "restored".
#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "peer_io.h"
#include "platform/local_instance_bus.h"

namespace {

using eb::testsupport::Option;
using eb::testsupport::Say;

class TPictureWindow : public QWidget {
protected:
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::WindowStateChange && !isMinimized()) Say(QStringLiteral("restored"));
        QWidget::changeEvent(e);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    eb::LocalInstanceBus bus(Option(args, QStringLiteral("--bus")));
    if (!bus.Start()) {
        Say(QStringLiteral("nobus"));
        return 2;
    }
    const std::string shows = Option(args, QStringLiteral("--shows")).toStdString();
    TPictureWindow window;
    window.setWindowTitle(QStringLiteral("Увеличенная картинка"));
    eb::WindowHandle self;
    eb::InstanceHandlers h;
    h.record = [&](const eb::InstanceRecord& r, const eb::WindowHandle& sender) {
        if (r.kind != eb::InstanceRecord::kPictureQuery) return;
        Say(QStringLiteral("query ") + QString::fromStdString(r.text[0]));
        const bool yes = r.type[0] == 0 && r.text[0] == shows;
        bus.SendUserMessage(sender, eb::kMsgPictureReply, yes ? 1 : 0, self);
    };
    self = bus.RegisterWindow(&window, h);
    window.showMinimized();
    Say(QStringLiteral("ready"));
    return app.exec();
}
