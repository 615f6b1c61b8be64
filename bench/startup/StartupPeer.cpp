// The yardstick for the app's start: a minimal Qt Widgets program that shows one empty window
// and says "painted" once it is on screen, measured the same way as the app.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

namespace {
class ExposeReport : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed()) {
            QMetaObject::invokeMethod(qApp, [] {
                // Once the display has taken the frame in, as the app does.
                QGuiApplication::sync();
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                std::_Exit(0);
            }, Qt::QueuedConnection);
        }
        return false;
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ExposeReport report;
    app.installEventFilter(&report);
    QWidget window;
    window.resize(980, 600);
    window.show();
    return app.exec();
}
