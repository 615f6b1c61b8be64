#pragma once

#include "diagrams/Diagram.h"
#include "diagrams/IdeaBodyParser.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace corvantis {

// The body of one idea: ordinary lines as selectable paragraphs, fenced blocks as code blocks,
// diagram fences as drawn cards that can open the diagram viewer. Compact (`collapsed`: at most
// four lines of text, capped cards, nothing opens) or full. It only reads the text it is given.
class IdeaBodyView : public QWidget {
    Q_OBJECT
public:
    // The diagram shown in the viewer sheet: its segment's place in the body, the diagram and
    // the text inside its fence.
    struct ViewerSubject {
        int id = 0;
        Diagram diagram;
        QString source;
        bool operator==(const ViewerSubject&) const = default;
    };

    // A body with more diagrams than this draws only the first ones; the rest show as their
    // source, so a pasted page of diagrams cannot stall the window laying them all out.
    static constexpr int maxDrawnDiagrams = 12;

    IdeaBodyView(const QString& text, bool collapsed, bool opensViewer, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    bool collapsed() const { return m_collapsed; }

    // One row per segment, in order; a row is a paragraph, a code block or a diagram card.
    int rowCount() const;
    QWidget* row(int index) const;
    const std::optional<ViewerSubject>& viewing() const { return m_viewing; }
    // The sheet presenting the viewer while a diagram is open.
    QDialog* sheet() const { return m_sheet; }

signals:
    void viewingChanged();

private:
    void rebuild();
    void open(ViewerSubject subject);
    QWidget* codeBlock(const QString& code);

    QString m_text;
    bool m_collapsed;
    bool m_opensViewer;
    QVBoxLayout* m_rows = nullptr;
    std::optional<ViewerSubject> m_viewing;
    QPointer<QDialog> m_sheet;
};

} // namespace corvantis
