#pragma once

#include "ui/onboarding/OnboardingDraft.h"
#include "ui/onboarding/OnboardingScaffold.h"

#include <functional>

class QVBoxLayout;

namespace corvantis {

class ChipRow;
class DotMatrixReadout;
class GlyphStrip;
class InkLabel;
class ScheduleStore;
class StencilLabel;
class StepDial;
class TechButton;
class TechField;
class VaultNoticeView;

// How many hours of real work a day holds, written to memory.md as the daily capacity. The dial
// shows what memory.md holds, following it (a sync that adopts the person's capacity meanwhile)
// until the person moves it; only a moved dial is written.
class CapacityBeat : public OnboardingScaffold {
    Q_OBJECT
public:
    CapacityBeat(ScheduleStore& store, std::function<void()> advance, QWidget* parent = nullptr);
    StepDial* dial() const { return m_dial; }
    bool touched() const { return m_touched; }
    int segments() const { return m_segments; }
    GlyphStrip* strip() const { return m_strip; }
    TechButton* skipButton() const { return m_skip; }
    TechButton* continueButton() const { return m_continue; }
    VaultNoticeView* notice() const { return m_notice; }

private:
    void follow();
    void rebuildStrip();
    void commit();

    ScheduleStore& m_store;
    std::function<void()> m_advance;
    bool m_touched = false;
    int m_segments = 0;
    StepDial* m_dial;
    GlyphStrip* m_strip;
    TechButton* m_skip;
    TechButton* m_continue;
    VaultNoticeView* m_notice;
};

// One typed first task: the title field, the effort chips and the line it will be written as.
class DraftRow : public QWidget {
    Q_OBJECT
public:
    DraftRow(const OnboardingDraft& draft, QWidget* parent = nullptr);
    OnboardingDraft draft() const { return m_draft; }
    TechField* field() const { return m_field; }
    ChipRow* chips() const { return m_chips; }
    QString shownLine() const;
    InkLabel* line() const { return m_line; }

signals:
    void edited();

private:
    void refreshLine();

    OnboardingDraft m_draft;
    TechField* m_field;
    ChipRow* m_chips;
    InkLabel* m_line;
};

// Up to three first tasks with their efforts, a readout of how they fit today, and "continue"
// writing them into todos.md in place of the starter lines.
class TasksBeat : public OnboardingScaffold {
    Q_OBJECT
public:
    // `prefill`: the walkthrough was forced open at this beat; the sample tasks fill the rows.
    // `open`: how "Open" hands todos.md to the desktop; empty: OpenForPerson.
    TasksBeat(ScheduleStore& store, bool prefill, std::function<void(const QString& path)> open,
              std::function<void()> advance, QWidget* parent = nullptr);
    void begin() override;
    QList<OnboardingDraft> drafts() const;
    QList<DraftRow*> rows() const { return m_rows; }
    QString summary() const;
    QString finishText() const;
    QString finishLabel() const;
    double shownLoad() const;
    GlyphStrip* strip() const { return m_strip; }
    TechButton* skipButton() const { return m_skip; }
    TechButton* continueButton() const { return m_continue; }
    TechButton* openButton() const { return m_open; }
    VaultNoticeView* notice() const { return m_notice; }

    // "2h planned / 4h capacity · 1 won't fit today".
    static QString summaryText(const OnboardingDraft::Preview& preview, qint64 capacityMinutes);

private:
    void refreshReadout();
    void write();

    ScheduleStore& m_store;
    std::function<void()> m_advance;
    QList<DraftRow*> m_rows;
    QVBoxLayout* m_rowBox;
    StencilLabel* m_summary;
    DotMatrixReadout* m_finish;
    StencilLabel* m_finishLabel;
    GlyphStrip* m_strip;
    double m_load = 0;
    TechButton* m_open;
    TechButton* m_skip;
    TechButton* m_continue;
    VaultNoticeView* m_notice;
};

} // namespace corvantis
