#pragma once

#include "ui/controls/PressableButton.h"
#include "ui/design/Color.h"

#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

namespace corvantis {

class StencilLabel;

// The face of one chip: a dot, a text, 24 high; bone fill when selected, else the chip surface.
class ChoiceChip : public PressableButton {
    Q_OBJECT
public:
    ChoiceChip(const QString& text, bool selected, std::optional<Color> dot, bool verbatim,
               QWidget* parent = nullptr);

    // Animated with the snap spring when the user's own click changed it.
    void setSelected(bool selected, bool animated = false);
    bool isSelected() const { return m_selected; }
    void setText(const QString& text);
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintFace(QPainter& painter, bool dark) override;

private:
    QString m_text;
    bool m_selected;
    std::optional<Color> m_dot;
    bool m_verbatim;
    Animator m_look; // 1 selected, 0 not
};

// The one single-choice control: a caption and chips; a click selects a chip, or clears the
// selected one where clearing is allowed. The selection belongs to the caller: the row reports
// what it writes and shows what it is given.
class ChipRow : public QWidget {
    Q_OBJECT
public:
    using Option = QPair<QVariant, QString>;
    struct Config {
        QString label;
        QList<Option> options;
        bool clearable = false;
        QString emptyText;
        bool wraps = true;
        std::function<std::optional<Color>(const QVariant&)> dot;
        bool verbatim = false;
        bool inlineLabel = false;
    };

    explicit ChipRow(Config config, std::optional<QVariant> selection = std::nullopt,
                     QWidget* parent = nullptr);

    std::optional<QVariant> selection() const { return m_selection; }
    // Shows a selection written elsewhere; reports nothing.
    void setSelection(std::optional<QVariant> selection);
    QList<ChoiceChip*> chips() const { return m_chips; }

signals:
    // The row wrote a new selection (none when a chip was cleared).
    void selectionWritten(std::optional<QVariant> selection);

private:
    void activate(int index);
    void refresh(bool animated = false);

    Config m_config;
    std::optional<QVariant> m_selection;
    QList<ChoiceChip*> m_chips;
};

} // namespace corvantis
