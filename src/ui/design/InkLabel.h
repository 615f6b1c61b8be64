#pragma once

#include "ui/design/Color.h"
#include "ui/kit/MotionCurve.h"

#include <QLabel>
#include <memory>

namespace corvantis {

// A plain-text label (never read as HTML: vault and agent text reaches labels) whose colour is a
// dynamic colour resolved at every paint.
class InkLabel : public QLabel {
    Q_OBJECT
public:
    explicit InkLabel(const QString& text, const Color& color, QWidget* parent = nullptr);
    ~InkLabel() override;
    // Shows the text as this kind of label writes it (a stencil label in sentence case).
    void setText(const QString& text);
    void setColor(const Color& color);
    const Color& color() const { return m_color; }

    // Moves to a text and a colour on a motion curve: the old text fades out as the new one
    // fades in, and the ink passes from the old colour to the new. A change arriving midway
    // starts from what is shown then. At once under reduced motion and while not on screen.
    void blendTo(const QString& text, const Color& color, const MotionCurve& curve);
    bool isBlending() const;
    // How far the running blend has come (1 when none runs).
    double blendProgress() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The text as shown; as given here.
    virtual QString shaped(const QString& text) const { return text; }

private:
    struct Blend;
    void drawShown(QPainter& painter, const QString& text);

    Color m_color;
    std::unique_ptr<Blend> m_blend; // made on the first blend: most labels never move
};

// The small sentence-cased caption of controls and cards.
class StencilLabel : public InkLabel {
    Q_OBJECT
public:
    StencilLabel(const QString& text, double size, QFont::Weight weight, const Color& color,
                 QWidget* parent = nullptr);
    // The point size drawn for a requested size: +3 from 12 up, else the larger of +2 and 10.
    static double pointSize(double size);

protected:
    QString shaped(const QString& text) const override;
};

// The small wrapping hint text, 11 points, as written.
class Hint : public InkLabel {
    Q_OBJECT
public:
    Hint(const QString& text, const Color& color, QWidget* parent = nullptr);
};

} // namespace corvantis
