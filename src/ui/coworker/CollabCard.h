#pragma once

#include "coworkers/HandoffRecords.h"
#include "ui/design/ChromePieces.h"

#include <QWidget>
#include <optional>

class QVBoxLayout;
class QHBoxLayout;

namespace corvantis {

class DotMatrixText;
class StencilLabel;
class TechChip;

// Plain text that wraps and stops after `maxLines`, the last line cut with an ellipsis. Never
// read as markup: co-workers and agents write these texts.
class ClampedLabel : public QWidget {
    Q_OBJECT
public:
    ClampedLabel(const QString& text, const QFont& font, const Color& color, int maxLines, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    // The lines as drawn at the current width.
    QStringList shownLines() const { return linesFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList linesFor(int width) const;

    QString m_text;
    Color m_color;
    int m_maxLines;
};

// The card every part of the Coworker screen sits in: a title with an optional count in dots,
// then the content, on the unlit bezel panel.
class CollabCard : public BezelPanel {
    Q_OBJECT
public:
    explicit CollabCard(const QString& title, QWidget* parent = nullptr);
    // Nothing shows no readout: an empty list has no "0".
    void setCount(std::optional<int> count);
    std::optional<int> count() const { return m_count; }
    QVBoxLayout* content() const { return m_content; }

private:
    DotMatrixText* m_readout;
    QVBoxLayout* m_content;
    std::optional<int> m_count;
};

// The chip of a hand-off's status.
TechChip* makeStatusChip(TaskStatus status, QWidget* parent = nullptr);

// The chips under a task: sender, project, priority (P1 to P3), effort, as present.
class TaskMetaRow : public QWidget {
    Q_OBJECT
public:
    TaskMetaRow(const SharedTask& task, const std::optional<QString>& from, QWidget* parent = nullptr);
    QList<TechChip*> chips() const { return m_chips; }

private:
    QList<TechChip*> m_chips;
};

// Removes and deletes every item of a layout, nested layouts and widgets included.
void clearLayout(QLayout* layout);

// A co-worker's text for one line of the screen: line breaks show as blanks.
QString shownLine(const QString& text);

} // namespace corvantis
