#pragma once

#include "ui/design/ChromePieces.h"
#include "ui/design/Color.h"
#include "ui/diagrams/BodyText.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <optional>

namespace corvantis {

class InkLabel;
class PixelIconView;

// One figure in dots with a caption and an optional quieter caption, on an inset panel.
class LogStatTile : public BezelPanel {
    Q_OBJECT
public:
    LogStatTile(const QString& value, const QString& label, const std::optional<QString>& sublabel, bool lit,
                QWidget* parent = nullptr);
};

// A checklist step among a logged task's notes: a small square, filled once done, and the
// step's text, muted once done; on one line, cut at the end, when folded.
class NoteStep : public QWidget {
    Q_OBJECT
public:
    NoteStep(bool done, const QString& text, const Color& ink, bool folded, QWidget* parent = nullptr);
    bool isDone() const { return m_done; }
    QString text() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_done;
    bool m_folded;
    PixelIconView* m_mark;
    QWidget* m_text;
};

// Selectable plain text made of spans in their own colours (a logged call's line).
class SpanText : public BodyText {
    Q_OBJECT
public:
    struct Span {
        QString text;
        Color color;
    };
    SpanText(const QList<Span>& spans, const QFont& font, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void colourSpans(bool dark);
    QList<Span> m_spans;
    std::optional<bool> m_dark;
};

// A button over a whole area that draws nothing of its own: its children show, the button
// takes their clicks.
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlainButton(QWidget* parent = nullptr);
    // Makes the children it holds pass their clicks to it.
    void adoptChildren();
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace corvantis
