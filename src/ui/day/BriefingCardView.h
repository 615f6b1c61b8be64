#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace corvantis {

class ScheduleStore;
class StencilLabel;

// The day briefing an agent wrote into briefing.md: the whole text with hard-wrapped lines joined
// or, folded, its first sentence on one line. A fold lasts for the rest of the store's day.
class BriefingCardView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* foldedKey = "briefingFoldedOn";

    BriefingCardView(ScheduleStore& store, bool collapsible, QWidget* parent = nullptr);

    bool isExpanded() const;
    // The Markdown the card shows now (reflowed, or its lead while folded).
    QString shownMarkdown() const { return m_markdown; }
    QLabel* textLabel() const { return m_text; }
    QAbstractButton* foldButton() const { return m_fold; }
    void toggleFold();

    // Opens a link of the briefing when it is a web or mail address; anything else is ignored.
    // Where the desktop has nothing to open it with, a note at `from` (the card's text) says so.
    static bool openLink(const QString& link, QWidget* from = nullptr);

private:
    void refresh();

    ScheduleStore& m_store;
    bool m_collapsible;
    QAbstractButton* m_fold = nullptr;
    StencilLabel* m_foldWord = nullptr;
    QLabel* m_text;
    QString m_markdown;
};

} // namespace corvantis
