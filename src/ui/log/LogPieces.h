#pragma once

#include "ui/design/ChromePieces.h"
#include "ui/design/Color.h"
#include "ui/diagrams/BodyText.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <optional>

namespace corvantis {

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
