#include "ui/kit/PlainText.h"

#include <QTextDocument>

namespace corvantis::PlainText {

QString toolTip(const QString& text)
{
    // Plain text that does not look like markup is shown as it is; the rest is escaped into a
    // paragraph of its own, line breaks kept, which the tooltip then draws letter for letter.
    return drawnAsMarkup(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QString menuText(const QString& text)
{
    QString out = text;
    out.replace(u'&', QStringLiteral("&&"));
    return out;
}

bool drawnAsMarkup(const QString& text, Qt::TextFormat format)
{
    switch (format) {
    case Qt::PlainText:
        return false;
    case Qt::RichText:
    case Qt::MarkdownText:
        return true;
    case Qt::AutoText:
        break;
    }
    return Qt::mightBeRichText(text);
}

} // namespace corvantis::PlainText
