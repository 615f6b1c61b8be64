#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTextDocument>
#include <QWidget>

namespace corvantis::test {

// Text that would be drawn differently as markup: bold, a picture of a local file, an entity and
// a lone "&" (a menu item's mnemonic). Put into every piece of outside text a screen shows.
inline const QString kMarkup = QStringLiteral("<b>x</b><img src=\"/etc/passwd\"> &amp;");

// Walks a screen's labels, tooltips and menu items and says which of them carry the markup in
// some form (as written, or escaped) and do not show it letter for letter.
class PlainTextProbe {
public:
    explicit PlainTextProbe(QString markup = kMarkup) : m_markup(std::move(markup)) {}

    // Looks at `root` and everything under it; the findings add up over calls.
    void look(QWidget* root, const QString& screen)
    {
        QList<QWidget*> widgets{root};
        widgets += root->findChildren<QWidget*>();
        for (QWidget* w : widgets) {
            if (!w->toolTip().isEmpty())
                check(screen, describe(w) + " tooltip", w->toolTip(), Qt::AutoText);
            if (auto* label = qobject_cast<QLabel*>(w))
                check(screen, describe(w), label->text(), label->textFormat());
            if (auto* menu = qobject_cast<QMenu*>(w)) {
                for (QAction* action : menu->actions())
                    checkMenuItem(screen, action->text());
            }
        }
    }

    // The letters a person reads in a label of that format, or a tooltip (AutoText).
    static QString shownIn(const QString& text, Qt::TextFormat format = Qt::AutoText)
    {
        if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
            return text;
        QTextDocument doc;
        if (format == Qt::MarkdownText)
            doc.setMarkdown(text);
        else
            doc.setHtml(text);
        return doc.toPlainText();
    }

    // The letters a menu item shows: a lone "&" marks the mnemonic and is not drawn; "&&" draws
    // one.
    static QString shownAsMenuItem(const QString& text)
    {
        QString shown;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'&' && i + 1 < text.size())
                ++i;
            shown += text[i];
        }
        return shown;
    }

    // Every place that carried the markup, and where it was drawn as markup.
    int carriers() const { return m_carriers; }
    int carriersOn(const QString& screen) const { return m_byScreen.value(screen); }
    const QStringList& findings() const { return m_findings; }

private:
    bool carries(const QString& text) const
    {
        return text.contains(QStringLiteral("x</b>")) || text.contains(QStringLiteral("x&lt;/b&gt;"));
    }

    void count(const QString& screen)
    {
        ++m_carriers;
        m_byScreen[screen] += 1;
    }

    void check(const QString& screen, const QString& where, const QString& text, Qt::TextFormat format)
    {
        if (!carries(text))
            return;
        count(screen);
        const QString shown = shownIn(text, format);
        if (!shown.contains(m_markup))
            m_findings << QStringLiteral("%1: %2 shows \"%3\" for \"%4\"").arg(screen, where, shown, text);
    }

    void checkMenuItem(const QString& screen, const QString& text)
    {
        if (!carries(text))
            return;
        count(screen);
        const QString shown = shownAsMenuItem(text);
        if (!shown.contains(m_markup))
            m_findings << QStringLiteral("%1: menu item shows \"%2\" for \"%3\"").arg(screen, shown, text);
    }

    static QString describe(const QWidget* w)
    {
        QString name = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty())
            name += u'#' + w->objectName();
        if (!w->accessibleName().isEmpty())
            name += QStringLiteral(" \"") + w->accessibleName() + u'"';
        return name;
    }

    QString m_markup;
    int m_carriers = 0;
    QHash<QString, int> m_byScreen;
    QStringList m_findings;
};

} // namespace corvantis::test
