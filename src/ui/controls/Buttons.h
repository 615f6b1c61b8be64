#pragma once

#include "ui/controls/PressableButton.h"

#include <QString>

namespace corvantis {

// The ordinary text button, one line at its ideal width, 30 high, in three tones.
class TechButton : public PressableButton {
    Q_OBJECT
public:
    enum class Tone { secondary, accent, primary };

    TechButton(const QString& title, Tone tone, bool enabled = true, bool compact = false,
               QWidget* parent = nullptr);

    QString shownTitle() const;
    void setTitle(const QString& title);
    Tone tone() const { return m_tone; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent* event) override;
    void paintFace(QPainter& painter, bool dark) override;

private:
    void refreshSurface();

    QString m_title;
    Tone m_tone;
    bool m_compact;
    Animator m_enabledMix; // 1 enabled, 0 disabled; springs between the two looks
};

// The wide, tall button that commits a step: fills the offered width, 48 high.
class CommitButton : public PressableButton {
    Q_OBJECT
public:
    CommitButton(const QString& title, bool enabled = true, bool destructive = false,
                 QWidget* parent = nullptr);
    QString shownTitle() const;
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintFace(QPainter& painter, bool dark) override;

private:
    void refreshSurface();

    QString m_title;
    bool m_destructive;
    Animator m_enabledMix;
};

// A 30-point square button showing a short dot-matrix glyph; never disabled.
class TechIconButton : public PressableButton {
    Q_OBJECT
public:
    explicit TechIconButton(const QString& glyph, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintFace(QPainter& painter, bool dark) override;

private:
    QString m_glyph;
};

} // namespace corvantis
