#pragma once

#include "ui/design/Color.h"
#include "ui/kit/Animator.h"

#include <QWidget>

namespace corvantis {

// A capsule that fills with the burn ramp as the committed day nears capacity, red past it.
class CapsuleGauge : public QWidget {
    Q_OBJECT
public:
    CapsuleGauge(double progress, double height, QWidget* parent = nullptr);
    void setProgress(double progress);
    double shownFill() const { return m_fill.value(); }
    static Color track();
    // "130 percent": the progress as spoken, not clamped.
    static QString spokenValue(double progress);
    QString accessibleValue() const { return spokenValue(m_progress); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress;
    double m_height;
    Animator m_fill;
    Animator m_red;
};

// A short vertical bar, 8 by 22, filled from the bottom by a percentage.
class LoadBar : public QWidget {
    Q_OBJECT
public:
    LoadBar(int percent, const Color& ink, QWidget* parent = nullptr);
    static int filledHeight(int percent);
    QSize sizeHint() const override { return {8, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_percent;
    Color m_ink;
};

// The notes glyph and how many notes a task carries.
class NoteCountTag : public QWidget {
    Q_OBJECT
public:
    NoteCountTag(int count, const Color& ink, QWidget* parent = nullptr);
    static QString spoken(int count);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count;
    Color m_ink;
};

// Who added a task: the agent vendor's mark when known, and the name.
class ProvenanceTag : public QWidget {
    Q_OBJECT
public:
    explicit ProvenanceTag(const QString& name, QWidget* parent = nullptr);
    QString shownName() const;
    bool hasMark() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
};

} // namespace corvantis
