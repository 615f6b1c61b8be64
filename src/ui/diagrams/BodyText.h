#pragma once

#include "ui/design/Color.h"

#include <QFont>
#include <QTextEdit>
#include <optional>

namespace corvantis {

// Read-only plain text a person can select and copy: never read as Markdown or HTML (idea text
// is outside text), in a dynamic colour with extra line spacing. It either grows to show all
// its lines (or at most `maxLines`, the last one ending in "…"), or scrolls vertically.
class BodyText : public QTextEdit {
    Q_OBJECT
public:
    enum class Sizing { fitsContent, scrolls };

    BodyText(const QString& text, const QFont& font, const Color& color, qreal lineSpacing, Sizing sizing,
             std::optional<int> maxLines = std::nullopt, QWidget* parent = nullptr);

    QString fullText() const { return m_text; }
    // The text as shown: the whole text, or its first lines cut with "…".
    QString shownText() const { return toPlainText(); }
    int lineCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_sizing == Sizing::fitsContent; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showText(const QString& text);
    void fitLines();
    void repalette();

    QString m_text;
    Color m_color;
    qreal m_lineSpacing;
    Sizing m_sizing;
    std::optional<int> m_maxLines;
    int m_fittedWidth = -1;
};

} // namespace corvantis
