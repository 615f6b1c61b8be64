#include "ui/controls/Accessibility.h"

#include "ui/controls/ChipRow.h"
#include "ui/controls/StepDial.h"
#include "ui/controls/TickBox.h"

#include <QAccessibleWidget>

namespace corvantis {

namespace {

// The dial is one element: its label, the formatted value, and increase / decrease actions.
class DialAccessible : public QAccessibleWidget {
public:
    explicit DialAccessible(StepDial* dial) : QAccessibleWidget(dial, QAccessible::SpinBox) {}

    StepDial* dial() const { return static_cast<StepDial*>(widget()); }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return dial()->accessibleName();
        if (t == QAccessible::Value)
            return dial()->accessibleValue();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return {increaseAction(), decreaseAction()};
    }
    void doAction(const QString& name) override
    {
        if (name == increaseAction())
            dial()->increment();
        else if (name == decreaseAction())
            dial()->decrement();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

class SelectableAccessible : public QAccessibleWidget {
public:
    SelectableAccessible(QWidget* w, std::function<bool()> selected)
        : QAccessibleWidget(w, QAccessible::Button), m_selected(std::move(selected))
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = m_selected();
        return s;
    }

private:
    std::function<bool()> m_selected;
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (auto* dial = qobject_cast<StepDial*>(object))
        return new DialAccessible(dial);
    if (auto* chip = qobject_cast<ChoiceChip*>(object))
        return new SelectableAccessible(chip, [chip] { return chip->isSelected(); });
    if (auto* box = qobject_cast<TickBox*>(object))
        return new SelectableAccessible(box, [box] { return box->isChecked(); });
    return nullptr;
}

} // namespace

void installControlAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&factory);
}

} // namespace corvantis
