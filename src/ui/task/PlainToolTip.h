#pragma once

#include <QString>
#include <QTextDocument>

namespace corvantis {

// Qt shows a tooltip that looks like markup as rich text; a tooltip carrying a task's words (a
// project name, a file name, a repeat) shows them as they are written.
inline QString plainToolTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

} // namespace corvantis
