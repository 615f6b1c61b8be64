#include "platform/DesktopOpen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace corvantis::platform::DesktopOpen {
namespace {

Q_LOGGING_CATEGORY(lcDesktopOpen, "corvantis.platform.open")

// An opener that has not given up by then has found a program; xdg-open on a desktop it
// doesn't know runs that program in its own place and ends only when it closes, maybe with a
// status that says nothing about the opening.
constexpr qint64 kVerdictMs = 20000;

std::optional<QStringList>& overridden()
{
    static std::optional<QStringList> command;
    return command;
}

} // namespace

std::optional<QStringList> command()
{
    if (overridden())
        return overridden()->isEmpty() ? std::nullopt : overridden();
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty())
        return QStringList{xdgOpen};
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!gio.isEmpty())
        return QStringList{gio, QStringLiteral("open")};
    return std::nullopt;
}

void overrideCommandForTesting(const std::optional<QStringList>& command)
{
    overridden() = command;
}

void open(const QUrl& url, const QObject* context, std::function<void()> failed)
{
    const QPointer<const QObject> watched(context);
    const bool hadContext = context != nullptr;
    auto fail = [watched, hadContext, failed = std::move(failed)] {
        if (failed && (!hadContext || watched))
            failed();
    };
    const std::optional<QStringList> asked = command();
    if (!asked) {
        qCInfo(lcDesktopOpen) << "nothing on this desktop opens" << url.toDisplayString();
        // Later, as every other answer comes: the caller finishes what it was doing first.
        QMetaObject::invokeMethod(QCoreApplication::instance(), fail, Qt::QueuedConnection);
        return;
    }
    // The process belongs to the application, not to the screen that asked: closing that screen
    // must not stop an opener halfway.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(asked->first());
    process->setArguments(asked->mid(1) << (url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)));
    // Its words are for a terminal nobody reads; what the person needs to know is said on screen.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    auto answered = std::make_shared<bool>(false);
    QObject::connect(process, &QProcess::errorOccurred, process, [process, fail, answered](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || *answered)
            return;
        *answered = true;
        qCInfo(lcDesktopOpen) << "the opener could not be started:" << process->errorString();
        fail();
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, fail, started, answered, url](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (*answered)
                             return;
                         *answered = true;
                         if (status == QProcess::NormalExit && code == 0)
                             return;
                         if (started->elapsed() > kVerdictMs)
                             return;
                         qCInfo(lcDesktopOpen) << "the opener found nothing for" << url.toDisplayString()
                                               << "(status" << code << ")";
                         fail();
                     });
    process->start();
}

} // namespace corvantis::platform::DesktopOpen
