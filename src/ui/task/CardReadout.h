#pragma once

#include "ui/design/DotFont.h"
#include "vault/MeasuredSpan.h"
#include "vault/TodoItem.h"

#include <QDateTime>
#include <QFont>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace corvantis {

class SpanStrip;

// The readout at a task card's trailing edge: the estimate in dots with a strip of the time
// measured against it, or, while the timer runs, the running time fitted to the column and
// refreshed every minute.
class CardReadout : public QWidget {
    Q_OBJECT
public:
    // A running readout that fits the column: the text, the scale it is drawn at, its width.
    struct RunningFit {
        QString text;
        DotScale scale;
        double width = 0;
        friend bool operator==(const RunningFit&, const RunningFit&) = default;
    };

    static const DotScale& chipScale();
    static const DotScale& microScale();
    // The 9.5-point monospaced medium font of "of 1h" and the width measure.
    static const QFont& microFont();
    // n glyph widths and n - 1 trackings; 0 for no text.
    static double dotWidth(const QString& text, const DotScale& scale);

    // The measured minutes against the written estimate at a moment; none when nothing is measured.
    static std::optional<MeasuredSpan> span(const TodoItem& task, const QDateTime& at);
    // The width the column takes in the card's row.
    static int trailWidth(const TodoItem& task);
    // The running text that fits `width` (plus 6 points of slack), at full or small size.
    static RunningFit fit(const MeasuredSpan& span, int width);

    explicit CardReadout(const TodoItem& task, QWidget* parent = nullptr);
    void setTask(const TodoItem& task);

    // How far the readout reaches past the reserved width toward the title.
    int overflow() const { return m_overflow; }
    QString shownText() const { return m_shownText; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void scheduleMinute();
    void placeStrip(int trail);

    TodoItem m_task;
    QTimer m_minute;
    QString m_shownText;
    std::optional<MeasuredSpan> m_span;
    std::optional<RunningFit> m_fit;
    int m_overflow = 0;
    QSize m_size;
    SpanStrip* m_strip = nullptr;
};

} // namespace corvantis
