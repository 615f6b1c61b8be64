#pragma once

#include <QWidget>

class QLabel;

namespace corvantis {

class BezelPanel;
class CapsuleGauge;
class DotMatrixText;
class FittedMatrixReadout;
class GlyphPip;
class InkLabel;
class ScheduleStore;
class StencilLabel;
class SyncPip;
class WrappedText;

// The first card of the tray panel: the clock with the vault's activity pip and the energy band,
// the note of the day, when today's work will be done (or "ALL DONE"), a gauge of the committed
// day against the capacity, and the task up next. It only reads the store.
class NowCardView : public QWidget {
    Q_OBJECT
public:
    explicit NowCardView(ScheduleStore& store, QWidget* parent = nullptr);

    // What the card reads out, for the people who test it.
    QString clockText() const;
    QString energyText() const;
    bool energyLit() const;
    bool scratchShown() const;
    QString heroText() const;
    QString heroCaption() const;
    bool cautionShown() const;
    QString leftText() const;
    QString rightText() const;
    double gaugeProgress() const { return m_progress; }
    // The up-next task's title; empty when nothing is up next.
    QString upNextTitle() const;
    QString upNextTip() const;
    QStringList upNextChips() const;
    bool isLit() const;
    // The parts that come and go: the note, the "doesn't fit" lamp and the readout's ignition ink.
    QWidget* noteView() const;
    QWidget* upNextView() const { return m_upNext; }
    QWidget* cautionLamp() const { return m_caution; }
    QWidget* cautionReadout() const;

    // The gauge's share: done (raw) plus open (calibrated) over the capacity, unclamped.
    static double progressOf(const ScheduleStore& store);

private:
    void refresh();

    ScheduleStore& m_store;
    BezelPanel* m_panel;
    DotMatrixText* m_clock;
    SyncPip* m_pip;
    SyncPip* m_scratchPip;
    StencilLabel* m_scratch;
    GlyphPip* m_energyPip;
    StencilLabel* m_energy;
    WrappedText* m_note;
    FittedMatrixReadout* m_allDone;
    StencilLabel* m_allDoneCaption;
    QWidget* m_finishBox;
    FittedMatrixReadout* m_finish;
    FittedMatrixReadout* m_finishCaution;
    StencilLabel* m_finishLabel;
    QWidget* m_caution;
    CapsuleGauge* m_gauge;
    InkLabel* m_left;
    InkLabel* m_right;
    QWidget* m_upNext;
    WrappedText* m_upNextTitle;
    QWidget* m_upNextChips;
    double m_progress = 0;
};

} // namespace corvantis
