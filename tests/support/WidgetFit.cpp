/*
 * Walks the widgets under a root and describes those that are squeezed, pushed out of their parent
 * or overlapping a sibling. problems() picks the widgets to look at and hands each to check(),
 * which takes the needed size from leastSize() and words its findings with describe(); report()
 * joins them into one message. Size is checked for every picked widget that is not an empty label,
 * position and overlap just for those placed by the parent's layout. Nothing is changed or
 * resized, so the layout must have settled before the call.
 */
#include "support/WidgetFit.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSet>
#include <QVariant>
#include <QWidget>

namespace corvantis::test::WidgetFit {

namespace {

// The widgets a layout places, through its nested layouts; a sibling placed by hand (an overlay,
// a floating toggle, a beat fading out over the next) may overlap on purpose.
void collectPlaced(QLayout* layout, QSet<const QWidget*>& out)
{
    // A parent without a layout leaves the set empty, so its children skip the position and
    // overlap checks.
    if (!layout)
        return;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            out.insert(w);
        else if (QLayout* inner = item->layout())
            collectPlaced(inner, out);
    }
}

QString shownText(const QWidget* w)
{
    QString text;
    // An empty line edit is named by its placeholder, since that is what can be seen in it. Other
    // widgets are asked through the meta-object for a "text" property, which covers labels and
    // buttons without a case for each class.
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    else if (w->metaObject()->indexOfProperty("text") >= 0)
        text = w->property("text").toString();
    if (text.isEmpty())
        text = w->accessibleName();
    text = text.simplified();
    // A text of 41 characters becomes 39 and an ellipsis, so the result is never longer than 40.
    if (text.size() > 40)
        text = text.left(39) + QChar(0x2026);
    return text;
}

QString name(const QWidget* w)
{
    QString out = QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1);
    // Qt gives its internal widgets object names that start with "qt_"; they would tell the reader
    // nothing.
    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
        out += QStringLiteral(" '") + w->objectName() + u'\'';
    return out;
}

// A viewport's children move under it as it scrolls: being past its edge is what scrolling is.
bool scrolls(const QWidget* parent)
{
    // The viewport is the scroll area's child, so the area is looked for one level above the given
    // parent.
    const QWidget* area = parent ? parent->parentWidget() : nullptr;
    auto* scroll = qobject_cast<const QAbstractScrollArea*>(area);
    return scroll && scroll->viewport() == parent;
}

// A label with nothing in it has nothing to clip.
bool empty(const QWidget* w)
{
    auto* label = qobject_cast<const QLabel*>(w);
    return label && label->text().isEmpty() && label->pixmap().isNull();
}

void check(const QWidget* w, QStringList& out)
{
    if (empty(w))
        return;
    const QSize least = leastSize(w);
    const QSize has = w->size();
    int needs = least.height();
    // A wrapping text's height follows its width: it needs what its width asks for, not what
    // its size hint guesses for a width of its own choosing; a container of such texts needs
    // the least its layout can give them at its width.
    if (w->hasHeightForWidth()) {
        // The result replaces the hint's height, it is not added to it: with a hint of 60, a
        // height for this width of 36 and no minimum set, 36 is enough; with a minimum height of
        // 40 set, 40 is needed. A negative answer means there is no such height, and the hint
        // stands.
        const int forWidth = w->layout() ? w->layout()->totalMinimumHeightForWidth(has.width())
                                         : w->heightForWidth(has.width());
        if (forWidth >= 0)
            needs = std::max(forWidth, w->minimumSize().height());
    }
    // An Ignored policy says the size hint does not count, so that direction is not judged, even
    // where a minimum size is set.
    if (w->sizePolicy().verticalPolicy() != QSizePolicy::Ignored && has.height() < needs)
        out << QStringLiteral("%1: %2 px tall, needs %3").arg(describe(w)).arg(has.height()).arg(needs);
    if (w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored && has.width() < least.width())
        out << QStringLiteral("%1: %2 px wide, needs %3").arg(describe(w)).arg(has.width()).arg(least.width());

    QWidget* parent = w->parentWidget();
    // The size findings above still apply to a scroll area's content; only the comparison with the
    // viewport and the siblings is left out.
    if (!parent || scrolls(parent))
        return;
    QSet<const QWidget*> placed;
    collectPlaced(parent->layout(), placed);
    if (!placed.contains(w))
        return;
    // The geometry is in the parent's coordinates, so it is compared with the parent's rect(),
    // which starts at 0,0. Touching the edge is allowed.
    if (!parent->rect().contains(w->geometry()))
        out << QStringLiteral("%1: at %2,%3 %4x%5 runs past its parent's %6x%7")
                   .arg(describe(w))
                   .arg(w->x())
                   .arg(w->y())
                   .arg(w->width())
                   .arg(w->height())
                   .arg(parent->width())
                   .arg(parent->height());
    // Each pair once: only siblings after this one in the parent's child order.
    bool after = false;
    // A pair is reported by whichever of the two comes first among the children. The flag turns on
    // when the loop meets w itself, so earlier siblings, which have already been checked against w
    // in their own turn, are passed over.
    for (QObject* o : parent->children()) {
        if (o == w) {
            after = true;
            continue;
        }
        auto* other = qobject_cast<QWidget*>(o);
        if (!after || !other || other->isHidden() || other->isWindow() || !placed.contains(other))
            continue;
        // Siblings that only share an edge have an empty intersection and are not reported.
        const QRect overlap = w->geometry().intersected(other->geometry());
        if (!overlap.isEmpty())
            out << QStringLiteral("%1 overlaps %2 by %3x%4")
                       .arg(describe(w), describe(other))
                       .arg(overlap.width())
                       .arg(overlap.height());
    }
}

} // namespace

QSize leastSize(const QWidget* widget)
{
    const QSizePolicy policy = widget->sizePolicy();
    const QSize hint = widget->sizeHint();
    const QSize minHint = widget->minimumSizeHint();
    QSize least(0, 0);
    // ShrinkFlag is set in Preferred, Maximum and Expanding, which may go down to the minimum
    // hint. Fixed, Minimum and MinimumExpanding lack it and need the full size hint.
    if (policy.horizontalPolicy() != QSizePolicy::Ignored)
        least.setWidth(policy.horizontalPolicy() & QSizePolicy::ShrinkFlag ? minHint.width()
                                                                            : std::max(hint.width(), minHint.width()));
    if (policy.verticalPolicy() != QSizePolicy::Ignored)
        least.setHeight(policy.verticalPolicy() & QSizePolicy::ShrinkFlag ? minHint.height()
                                                                          : std::max(hint.height(), minHint.height()));
    // A minimum set by hand wins over the hints in its own direction, even when it is smaller: a
    // hint of 32 with a minimum height of 20 gives 20. Zero means none was set.
    const QSize set = widget->minimumSize();
    if (set.width() > 0)
        least.setWidth(set.width());
    if (set.height() > 0)
        least.setHeight(set.height());
    // The maximum caps the need, as no layout could give more. The floor of 0 is for hints of -1,
    // which Qt returns where a widget has no recommendation.
    return least.boundedTo(widget->maximumSize()).expandedTo(QSize(0, 0));
}

QString describe(const QWidget* widget)
{
    QString out = name(widget);
    const QString text = shownText(widget);
    if (!text.isEmpty())
        out += QStringLiteral(" \"") + text + u'"';
    QStringList chain;
    // The window itself is still named before the walk ends, and a dialog's owner beyond it is
    // not. Prepending puts the outermost ancestor first.
    for (const QWidget* p = widget->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget()) {
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_")))
            chain.prepend(name(p));
    }
    if (!chain.isEmpty())
        out += QStringLiteral(" in ") + chain.join(QStringLiteral(" > "));
    return out;
}

QStringList problems(QWidget* root)
{
    QStringList out;
    QList<QWidget*> all{root};
    all += root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // A dialog or popup owned by a widget under root is a screen of its own, laid out apart
        // from this one.
        if (w->isWindow() && w != root)
            continue;
        // Visibility is asked relative to root, so the check also works when root itself has not
        // been shown.
        if (w != root && !w->isVisibleTo(root))
            continue;
        // This drops the contents of those separate windows, which findChildren() also returns.
        if (w->window() != root->window())
            continue;
        check(w, out);
    }
    return out;
}

QString report(QWidget* root, const QString& where)
{
    const QStringList found = problems(root);
    if (found.isEmpty())
        return {};
    return where + QStringLiteral(": ") + QString::number(found.size()) + QStringLiteral(" not whole\n  ")
           + found.join(QStringLiteral("\n  "));
}

} // namespace corvantis::test::WidgetFit
