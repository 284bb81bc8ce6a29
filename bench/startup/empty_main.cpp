// The yardstick of bench_startup: an empty main window of the book's size, shown.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.resize(800, 560);
    w.show();
    return app.exec();
}
