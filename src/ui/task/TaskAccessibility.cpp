/*
 * Gives the tick, step and weekday buttons of the task views an accessible interface that reports
 * more than a plain button. Qt passes an object to taskFactory(), which picks the callbacks for
 * its type, and FaceAccessible runs them at each query, so the answers follow the widget's current
 * state without being pushed.
 */
#include "ui/task/TaskAccessibility.h"

#include "ui/controls/Accessibility.h"
#include "ui/task/CardParts.h"
#include "ui/task/DayChip.h"
#include "ui/task/StepLine.h"

#include <QAccessibleWidget>
#include <functional>

namespace corvantis {

namespace {

// A button with an optional checked state and an optional spoken value; pressing it through
// assistive technology clicks it at once.
class FaceAccessible : public QAccessibleWidget {
public:
    // Either function may be empty: the button then reports no checked state, or leaves its value
    // to the base class.
    FaceAccessible(QAbstractButton* button, std::function<bool()> checked, std::function<QString()> value)
        : QAccessibleWidget(button, QAccessible::Button), m_checked(std::move(checked)), m_value(std::move(value))
    {
    }

    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

    // Child widgets, such as the line inside a StepButton, are kept out of the tree, so the button
    // is read as one element.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value && m_value)
            return m_value();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (m_checked) {
            s.checkable = true;
            s.checked = m_checked();
        }
        return s;
    }
    QStringList actionNames() const override
    {
        // A disabled button offers no action, and doAction() checks again because the button may
        // have been disabled since the names were read.
        return button()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && button()->isEnabled())
            button()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    std::function<bool()> m_checked;
    std::function<QString()> m_value;
};

QAccessibleInterface* taskFactory(const QString&, QObject* object)
{
    if (auto* tick = qobject_cast<TickButton*>(object))
        return new FaceAccessible(tick, [tick] { return tick->isTicked(); }, {});
    if (auto* step = qobject_cast<StepButton*>(object))
        return new FaceAccessible(step, [step] { return step->step().done; }, [step] { return step->spokenValue(); });
    if (auto* day = qobject_cast<DayChip*>(object))
        return new FaceAccessible(day, [day] { return day->isSelected(); }, {});
    // A null result lets Qt go on to the factories installed earlier.
    return nullptr;
}

} // namespace

void installTaskAccessibility()
{
    // Runs before the guard on each call, so the controls' factory is in place before
    // taskFactory() goes on top; the flag covers taskFactory() alone.
    installControlAccessibility();
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Factories installed later are asked first.
    QAccessible::installFactory(&taskFactory);
}

} // namespace corvantis
