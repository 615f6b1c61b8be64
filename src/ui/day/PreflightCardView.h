#pragma once

#include <QWidget>

class QAbstractButton;

namespace corvantis {

class BezelPanel;
class DotMatrixText;
class GlyphPip;
class Hint;
class ScheduleStore;
class StencilLabel;

// The morning card: before noon on a day not yet begun, today's planned minutes against the
// capacity, whether the plan fits, and "Begin the day", which logs the start in done.md through
// the store. Dismissed, it stays away for the rest of the day.
class PreflightCardView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* dismissedKey = "preflightDismissedOn";

    explicit PreflightCardView(ScheduleStore& store, QWidget* parent = nullptr);

    bool shouldShow() const;
    QAbstractButton* beginButton() const { return m_begin; }
    QAbstractButton* dismissButton() const { return m_dismiss; }
    QString plannedText() const;
    QString capacityText() const;
    // The line under the readouts: the tasks queued, or the trim hint.
    QString statusText() const;
    bool isLit() const;

    void begin();
    void dismiss();

private:
    void refresh();

    ScheduleStore& m_store;
    BezelPanel* m_panel;
    GlyphPip* m_pip;
    GlyphPip* m_overPip;
    DotMatrixText* m_planned;
    DotMatrixText* m_plannedOver;
    DotMatrixText* m_capacity;
    StencilLabel* m_queued;
    Hint* m_trim;
    QAbstractButton* m_begin;
    QAbstractButton* m_dismiss;
};

} // namespace corvantis
