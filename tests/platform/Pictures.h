#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace corvantis::test {

// The bytes of a PNG picture of that size, filled with one colour.
inline QByteArray pngBytes(int width, int height, QColor fill = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace corvantis::test
