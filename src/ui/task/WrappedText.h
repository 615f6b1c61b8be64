#pragma once

#include "ui/design/Color.h"

#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

namespace corvantis {

// Plain text that wraps to its width, as tall as its lines, optionally cut after a number of
// lines with an ellipsis, optionally struck through, optionally selectable with the pointer and
// copied. Never read as markup: titles, notes and steps come from files that agents and other
// programs write.
class WrappedText : public QWidget {
    Q_OBJECT
public:
    WrappedText(const QString& text, const QFont& font, const Color& color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColor(const Color& color);
    // 0: as many lines as the text needs.
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    void setStrike(std::optional<Color> strike);
    // Extra points between lines.
    void setLineSpacing(double extra);
    // Lets a person drag over the text to select it and copy it (Ctrl+C or the context menu).
    void setSelectable(bool selectable);
    bool isSelectable() const { return m_selectable; }
    // The selected part of the text; empty when nothing is selected.
    QString selectedText() const;
    // Selects characters [from, to) of the text, as a drag over them would.
    void select(int from, int to);

    // The most characters laid out for each line a text limited to some lines may show: more
    // than a line of the narrowest letters holds at the widest place such text is shown. Past
    // them the text is cut with an ellipsis unread, so a document pasted whole into a title costs
    // what its first lines do.
    static constexpr int kMostCharactersPerLine = 400;
    // What of `text` is laid out when at most `maxLines` (0: any number) are shown: all of it,
    // or its start ending in an ellipsis.
    static QString shownPart(const QString& text, int maxLines);

    // The lines the text takes at a width (after the line limit), and whether it was cut.
    struct Measure {
        int lines = 0;
        double height = 0;
        bool cut = false;
    };
    Measure measure(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct LaidLine {
        QString text;
        double y = 0;
        double width = 0;
        int start = 0; // where the line's characters begin in the whole text
    };
    static std::vector<LaidLine> layOut(const QString& text, const QFont& font, double width, int maxLines,
                                        double spacing, bool* cut);
    // The lines at the present width; a card list repaints far more often than it changes width.
    const std::vector<LaidLine>& lines() const;

    void changed();
    int positionAt(QPointF point) const;
    void copy() const;

    QString m_text;
    Color m_color;
    std::optional<Color> m_strike;
    int m_maxLines = 0;
    double m_lineSpacing = 0;
    bool m_selectable = false;
    int m_anchor = 0;
    int m_cursor = 0;
    mutable int m_cachedWidth = -1;
    mutable Measure m_cached;
    mutable int m_linesWidth = -1;
    mutable std::vector<LaidLine> m_lines;
};

} // namespace corvantis
