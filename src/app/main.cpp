#include "app/AppScreens.h"
#include "app/CorvantisApp.h"
#include "app/DesktopServices.h"
#include "platform/desktop/DesktopAttachmentOpener.h"
#include "platform/shell/FontConfigWarmup.h"
#include "platform/shell/SingleInstance.h"
#include "store/AttachmentService.h"
#include "ui/controls/Accessibility.h"
#include "ui/shell/MainWindow.h"
#include "service/ServiceBase.h"
#include "util/FreedMemory.h"
#include "util/LocalTime.h"

#include <QApplication>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QSettings>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

using namespace corvantis;

namespace {

// For the start-up benchmark: "painted" on standard output once the first main window has
// been painted, then leave at once (what comes after the first paint is not measured).
class FirstPaintReport : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The main window or anything in it: a splash over the whole window is the window's
        // first frame, painted while the window beneath it is left undrawn.
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget
            && widget->window()->objectName().startsWith(QLatin1String(MainWindow::idPrefix))) {
            qApp->removeEventFilter(this);
            // Posted, so it runs as soon as this paint has been put on screen, ahead of any
            // timer that was due.
            QMetaObject::invokeMethod(qApp, [] {
                // Once the display has taken the frame in: leaving at once would hand its work
                // on the frame to whatever is measured next.
                QGuiApplication::sync();
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                std::_Exit(0);
            }, Qt::QueuedConnection);
        }
        return false;
    }
};

// The service is a build setting. A test that starts the built program points it at its own
// fake service instead, and only ever at this machine.
void useLoopbackServiceIfAsked()
{
    const QUrl base(qEnvironmentVariable("CORVANTIS_LOOPBACK_SERVICE"));
    if (base.isValid() && QHostAddress(base.host()).isLoopback())
        ServiceBase::overrideForTesting(base);
}

// A desktop app's terminal is no place a person reads: what they need to know the app says in
// its own windows. Its diagnostics stay in their categories, off unless asked for
// (QT_LOGGING_RULES="corvantis.*=true", or one area: "corvantis.sync.debug=true"); the
// environment's rules are applied after these, so they win.
void quietDiagnostics()
{
    QLoggingCategory::setFilterRules(QStringLiteral("corvantis.*.debug=false\n"
                                                    "corvantis.*.info=false\n"
                                                    "corvantis.*.warning=false"));
}

} // namespace

int main(int argc, char** argv)
{
    // Meanwhile the display is connected and the app is put together.
    platform::FontConfigWarmup fonts;
    quietDiagnostics();
    LocalTime::settleProcessZone();
    FreedMemory::keepForReuse();
    QApplication::setApplicationName(QStringLiteral("Corvantis"));
    QApplication::setOrganizationName(QStringLiteral("Corvantis"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANTIS_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("corvantis"));
    QApplication app(argc, argv);
    // The app lives in the tray; closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = app.arguments().mid(1);
    platform::SingleInstance instance;
    switch (instance.claim(arguments)) {
    case platform::SingleInstance::Outcome::handedOver:
        return 0;
    case platform::SingleInstance::Outcome::alone:
    case platform::SingleInstance::Outcome::primary:
        break;
    }

    FirstPaintReport report;
    if (qEnvironmentVariableIsSet("CORVANTIS_BENCH_FIRST_PAINT"))
        app.installEventFilter(&report);

    installControlAccessibility();
    platform::DesktopAttachmentOpener opener;
    AttachmentService::setOpener(&opener);

    useLoopbackServiceIfAsked();
    const std::unique_ptr<QSettings> settings = appSettings();
    CorvantisApp corvantis(desktopServices(*settings));
    registerAppScreens(corvantis, *settings);
    QObject::connect(&instance, &platform::SingleInstance::received, &corvantis, &CorvantisApp::handleRequest);
    fonts.wait();
    corvantis.launch(arguments);
    const int status = app.exec();
    AttachmentService::setOpener(nullptr);
    return status;
}
