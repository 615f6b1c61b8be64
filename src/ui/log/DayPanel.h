#pragma once

#include "ui/design/ChromePieces.h"
#include "vault/DoneLog.h"

#include <QHash>
#include <QSet>
#include <functional>

class QVBoxLayout;

namespace corvantis {

class DotMatrixText;
class GlyphStrip;
class PlainButton;
class ScheduleStore;
class StencilLabel;
class TechButton;

// One day of done.md on the Log screen. Folded it is a header: the day, the minutes its entries
// were planned at against the daily capacity, and how many were completed. Unfolded it lists
// the entries and the agent calls in time order (each entry with its time, chips, notes folded
// per entry and Reopen) and the day's closing line last. Reopen is its only change, made
// through the store, which reports a refusal in its notice line.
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

private:
    void refreshHeader();
    void rebuildBody();
    QWidget* entryRow(const DoneEntry& entry);
    QWidget* entryHead(const DoneEntry& entry, bool isOpen);
    QWidget* callRow(const CallLogEntry& call);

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
    QWidget* m_body = nullptr;
    QHash<QString, QWidget*> m_rows;
    QHash<QString, TechButton*> m_reopen;
    QHash<QString, PlainButton*> m_notes;
};

} // namespace corvantis
