#include "ui/controls/Accessibility.h"

#include "ui/controls/ChipRow.h"
#include "ui/controls/DateChips.h"
#include "ui/controls/DayBandStrip.h"
#include "ui/controls/MetaTags.h"
#include "ui/controls/PressableButton.h"
#include "ui/controls/SpanStrip.h"
#include "ui/controls/StepDial.h"
#include "ui/controls/TickBox.h"
#include "ui/controls/TimeField.h"
#include "ui/controls/YearGrid.h"

#include <QAbstractButton>
#include <QAccessibleWidget>

#include <functional>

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

// A composite read as one element: its name, an optional spoken value, and no children.
class SummaryAccessible : public QAccessibleWidget {
public:
    SummaryAccessible(QWidget* w, QAccessible::Role role, std::function<QString()> value = {})
        : QAccessibleWidget(w, role), m_value(std::move(value))
    {
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return m_value ? m_value() : QString();
        return QAccessibleWidget::text(t);
    }

private:
    std::function<QString()> m_value;
};

// Pure decoration: the text beside it carries the same information.
class HiddenAccessible : public SummaryAccessible {
public:
    explicit HiddenAccessible(QWidget* w) : SummaryAccessible(w, QAccessible::NoRole) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = SummaryAccessible::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
};

// A button face, optionally carrying the selected state. Pressing it through assistive
// technology is a plain click, handled at once like the mouse's (the stock button face delays
// it). The tick box is only a drawing inside its caller's button and offers no action of its own.
class ButtonAccessible : public QAccessibleWidget {
public:
    ButtonAccessible(QWidget* w, std::function<bool()> selected)
        : QAccessibleWidget(w, QAccessible::Button), m_selected(std::move(selected))
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (m_selected) {
            s.checkable = true;
            s.checked = m_selected();
        }
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (button())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && button())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button() const
    {
        auto* b = qobject_cast<QAbstractButton*>(widget());
        return b && b->isEnabled() ? b : nullptr;
    }

    std::function<bool()> m_selected;
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (auto* dial = qobject_cast<StepDial*>(object))
        return new DialAccessible(dial);
    if (auto* chip = qobject_cast<ChoiceChip*>(object)) {
        // A date or time chip's face reads its name and value; its look of being chosen is the
        // caller's business and is not announced. The face may be asked for while its chip is
        // still being built, when the chip is no more than a calendar chip yet.
        if (qobject_cast<CalendarChip*>(chip->parent()))
            return new ButtonAccessible(chip, {});
        return new ButtonAccessible(chip, [chip] { return chip->isSelected(); });
    }
    if (auto* field = qobject_cast<TimeField*>(object))
        return new SummaryAccessible(field, QAccessible::SpinBox, [field] { return field->text(); });
    if (auto* box = qobject_cast<TickBox*>(object))
        return new ButtonAccessible(box, [box] { return box->isChecked(); });
    if (auto* gauge = qobject_cast<CapsuleGauge*>(object))
        return new SummaryAccessible(gauge, QAccessible::ProgressBar,
                                     [gauge] { return gauge->accessibleValue(); });
    if (auto* strip = qobject_cast<DayBandStrip*>(object))
        return new SummaryAccessible(strip, QAccessible::Chart,
                                     [strip] { return strip->accessibleValue(); });
    if (auto* grid = qobject_cast<YearGrid*>(object))
        return new SummaryAccessible(grid, QAccessible::Chart,
                                     [grid] { return grid->headerTotal(); });
    if (qobject_cast<NoteCountTag*>(object) || qobject_cast<ProvenanceTag*>(object))
        return new SummaryAccessible(static_cast<QWidget*>(object), QAccessible::StaticText);
    if (auto* span = qobject_cast<SpanStrip*>(object))
        return new HiddenAccessible(span);
    if (auto* button = qobject_cast<PressableButton*>(object))
        return new ButtonAccessible(button, {});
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
