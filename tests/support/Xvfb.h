#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

namespace corvantis::test {

// A private X server for the life of the object: Xvfb picks a free display and tells us which.
class XvfbDisplay {
public:
    XvfbDisplay()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp"),
                                                // Without it the server resets when its last
                                                // client leaves, and a client connecting then fails.
                                                QStringLiteral("-noreset")});
        QElapsedTimer t;
        t.start();
        while (m_name.isEmpty() && t.elapsed() < 10000 && m_server.state() != QProcess::NotRunning) {
            m_server.waitForReadyRead(200);
            const QByteArray out = m_server.readAllStandardOutput().trimmed();
            if (!out.isEmpty())
                m_name = ":" + out;
        }
    }
    ~XvfbDisplay()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(3000))
            m_server.kill();
        m_server.waitForFinished(1000);
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool ok() const { return !m_name.isEmpty(); }
    const QByteArray& name() const { return m_name; }

private:
    QProcess m_server;
    QByteArray m_name;
};

} // namespace corvantis::test
