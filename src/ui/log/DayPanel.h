#pragma once

#include "ui/design/ChromePieces.h"
#include "vault/DoneLog.h"

#include <QHash>
#include <QSet>
#include <functional>

class QVBoxLayout;

namespace corvantis {

class DotMatrixText;
class FoldBox;
class GlyphStrip;
class PlainButton;
class ScheduleStore;
class StencilLabel;
class TechButton;

// One day of done.md on the Log screen. Folded it is a header: the day, the minutes its entries
// were planned at against the daily capacity, and how many were completed. Unfolded it lists
// the entries and the agent calls in time order (each entry with its time, chips, notes folded
// per entry and Reopen) and the day's closing line last. The day and each entry's notes fold
// and unfold on the glide spring, fading as they go. Reopen is its only change, made through
// the store, which reports a refusal in its notice line.
class DayPanel : public BezelPanel {
    Q_OBJECT
public:
    DayPanel(ScheduleStore& store, const DoneDay& day, int capacity, bool isToday, bool open,
             const QSet<QString>& openNotes, QWidget* parent = nullptr);

    // The day as the store now reads it; the panel keeps its folds.
    void setDay(const DoneDay& day, int capacity, bool isToday);
    const DoneDay& day() const { return m_day; }
    bool isToday() const { return m_isToday; }

    bool isOpen() const { return m_open; }
    void toggleOpen();
    const QSet<QString>& openNotes() const { return m_openNotes; }
    void toggleNotes(const QString& logKey);
    // Reopens an entry of the day, as its button does.
    void reopen(const DoneEntry& entry);

    // What the header shows: "FRI 7 MAR", "2H 15M", "3"; and the strip's fill.
    QString label() const;
    QString burnedText() const;
    QString countText() const;
    double stripProgress() const;
    PlainButton* header() const { return m_header; }
    // The rows as shown while open, in order ("entry:…", "call:…").
    QStringList rowIds() const;
    TechButton* reopenButton(const QString& logKey) const;
    PlainButton* notesButton(const QString& logKey) const;
    QWidget* rowWidget(const QString& rowId) const;
    // The folding part under the header, and under an entry with notes its notes.
    FoldBox* body() const { return m_fold; }
    FoldBox* notesFold(const QString& logKey) const;

private:
    void refreshHeader();
    void rebuildBody();
    void clearRows();
    QWidget* entryRow(const DoneEntry& entry, QWidget* parent);
    QWidget* entryHead(const DoneEntry& entry, bool isOpen, QWidget* parent);
    void describeNotesButton(PlainButton* button, const DoneEntry& entry, bool open) const;
    QWidget* callRow(const CallLogEntry& call, QWidget* parent);

    ScheduleStore& m_store;
    DoneDay m_day;
    int m_capacity;
    bool m_isToday;
    bool m_open;
    QSet<QString> m_openNotes;

    QVBoxLayout* m_column = nullptr;
    PlainButton* m_header = nullptr;
    StencilLabel* m_label = nullptr;
    DotMatrixText* m_burned = nullptr;
    DotMatrixText* m_count = nullptr;
    GlyphStrip* m_strip = nullptr;
    FoldBox* m_fold = nullptr;
    QHash<QString, QWidget*> m_rows;
    QHash<QString, TechButton*> m_reopen;
    QHash<QString, PlainButton*> m_notes;
    QHash<QString, FoldBox*> m_noteFolds;
    QHash<QString, DoneEntry> m_entries;
};

} // namespace corvantis
