#pragma once

#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace corvantis {

class Color;
class FittedMatrixReadout;
class InkLabel;

// One beat of the walkthrough as the view holds it. begin() runs once the beat is on screen
// (timelines start, a signed-in person moves on); a beat leaves only through its own advance.
class OnboardingBeatView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void begin() {}
};

// The frame of every beat after the first: a dot-matrix title, the beat's content and its
// controls at the trailing edge, on a panel card centred in the window, scrolling where the
// window is too short for it.
class OnboardingScaffold : public OnboardingBeatView {
    Q_OBJECT
public:
    OnboardingScaffold(const QString& title, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const { return m_titleText; }
    // The content column (20 points between its parts) and the controls row.
    QVBoxLayout* content() const { return m_content; }
    QHBoxLayout* controls() const { return m_controls; }
    QWidget* card() const { return m_card; }
    // What scrolls the card when the window is shorter than the beat.
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    QString m_titleText;
    FittedMatrixReadout* m_title;
    QScrollArea* m_scroll;
    QWidget* m_card;
    QVBoxLayout* m_content;
    QHBoxLayout* m_controls;
};

namespace OnboardingText {
// A label in the system font at `points`, wrapping, plain text.
InkLabel* label(const QString& text, double points, const Color& color, QWidget* parent);
} // namespace OnboardingText

} // namespace corvantis
