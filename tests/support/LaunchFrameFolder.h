#pragma once

#include "ui/art/LaunchSplash.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>

namespace corvantis::test {

// Launch frames in a folder the splash plays from while this lives: `light` and `dark` numbered
// frames of each look (each small and opaque), plus each look's empty frame. With `gapInLight`
// the light frame 1 is left out. With no numbered frames the splash has nothing to play.
class LaunchFrameFolder {
public:
    LaunchFrameFolder(int light, int dark, bool gapInLight = false)
    {
        write(QStringLiteral("launch-light-empty"));
        write(QStringLiteral("launch-dark-empty"));
        for (int n = 0; n < light; ++n) {
            if (!(gapInLight && n == 1))
                write(QStringLiteral("launch-light-%1").arg(n));
        }
        for (int n = 0; n < dark; ++n)
            write(QStringLiteral("launch-dark-%1").arg(n));
        LaunchFrames::overrideFolderForTesting(m_dir.path());
    }
    ~LaunchFrameFolder() { LaunchFrames::overrideFolderForTesting(QString()); }
    LaunchFrameFolder(const LaunchFrameFolder&) = delete;
    LaunchFrameFolder& operator=(const LaunchFrameFolder&) = delete;

private:
    void write(const QString& name)
    {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(m_dir.path() + "/" + name + ".png", "PNG");
    }
    QTemporaryDir m_dir;
};

} // namespace corvantis::test
