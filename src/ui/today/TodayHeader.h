#pragma once

#include "ui/today/DayReadings.h"

#include <QWidget>

namespace corvantis {

class CapsuleGauge;
class DaypartGlyph;
class FirstFit;
class DotMatrixReadout;
class FittedMatrixReadout;
class InkLabel;
class ReadingRow;
class ScheduleStore;
class WeekRow;
class WrappedText;

// The band at the top of the Today screen: the date in dots beside the picture of the time of
// day, the energy block of the hour and the clock, when the planned work will be done (with a lamp when it does not fit), a gauge of the
// day against the capacity, the day note and the week row. It only reads the store.
class TodayHeader : public QWidget {
    Q_OBJECT
public:
    explicit TodayHeader(ScheduleStore& store, QWidget* parent = nullptr);

    // What the header shows, for tests.
    QString dateText() const;
    QString energyCaption() const;
    QString clockText() const;
    QString heroText() const;
    QString heroCaption() const;
    QString leftCaption() const;
    QString doneCaption() const;
    QString dayNoteText() const;
    bool showsReadouts() const;
    bool cautionShown() const;
    // The parts that come and go: the note, and the lamp beside the finish caption.
    QWidget* noteView() const { return m_noteBox; }
    QWidget* cautionLamp() const;
    CapsuleGauge* gauge() const { return m_gauge; }
    DaypartGlyph* daypart() const { return m_daypart; }
    WeekRow* weekRow() const { return m_week; }

private:
    void refresh();

    ScheduleStore& m_store;
    FittedMatrixReadout* m_date;
    DaypartGlyph* m_daypart;
    ReadingRow* m_reading;
    InkLabel* m_energy;
    InkLabel* m_clock;
    QWidget* m_hero;
    DotMatrixReadout* m_finish;
    DotMatrixReadout* m_allDone;
    FirstFit* m_caption;
    InkLabel* m_captionEvents;
    InkLabel* m_captionPlain;
    QWidget* m_lampEvents;
    QWidget* m_lampPlain;
    QWidget* m_lampAlone;
    InkLabel* m_emptyCaption;
    QWidget* m_gaugeBlock;
    CapsuleGauge* m_gauge;
    InkLabel* m_left;
    InkLabel* m_done;
    QWidget* m_noteBox;
    WrappedText* m_note;
    QWidget* m_weekBox;
    WeekRow* m_week;
};

} // namespace corvantis
