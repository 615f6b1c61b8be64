#pragma once

#include "diagrams/Diagram.h"
#include "ui/kit/Animator.h"

#include <QSizeF>
#include <QWidget>
#include <vector>

class QScrollArea;
class QShortcut;

namespace corvantis {

class BodyText;
class DiagramContent;
class StencilLabel;
class TechButton;

// The full view of one diagram, shown as a sheet: a bar with the diagram's kind and census, a
// toggle between the drawing and its source text, "Copy image", zoom controls with keyboard
// shortcuts and "Done", above a canvas that scrolls both ways and zooms by steps, by pinching
// and by control-scrolling.
class DiagramViewer : public QWidget {
    Q_OBJECT
public:
    static const std::vector<qreal>& steps();
    static constexpr qreal minimumZoom = 0.25;
    static constexpr qreal maximumZoom = 6.0;
    // How long "Copied" stays after a copy, in seconds.
    static constexpr double copiedFor = 1.6;
    // The zoom controls' opacity while the source shows.
    static constexpr double dimmedZoomControls = 0.35;

    DiagramViewer(const Diagram& diagram, const QString& source, QWidget* parent = nullptr);

    const Diagram& diagram() const { return m_diagram; }
    QSizeF natural() const { return m_natural; }
    qreal zoom() const { return m_zoom; }
    qreal live() const { return m_live; }
    bool showingSource() const { return m_showSource; }
    bool copied() const { return m_copied; }
    // The zoom controls' opacity as drawn now.
    double zoomControlsOpacity() const;
    // "sequence", "flowchart · grouped" or "flowchart", then " · " and the census.
    QString caption() const;
    // The committed zoom as read out beside the buttons: "125%".
    QString zoomText() const;
    // The zoom steps' answer to a direction: the next step up (1 or more) or down.
    static qreal stepped(qreal zoom, int direction);
    // The pixels per point of the copied image: 2, or less when the longer side would pass
    // 8192 pixels.
    static qreal copyScale(QSizeF natural);

    void step(int direction);
    // "Fit": back to 100 % whatever the window's size.
    void fit();
    void toggleSource();
    void copyImage();
    // A pinch in progress shows at `magnification` times the committed zoom; its end commits
    // it, kept within 25 % to 600 %.
    void pinch(qreal magnification);
    void endPinch();
    // What the canvas does when it comes on screen: shrink the diagram to the area, never
    // enlarge it.
    void fitToArea();

    QSize sizeHint() const override { return {1040, 720}; }
    QSize minimumSizeHint() const override { return {720, 480}; }

signals:
    // "Done" or the Escape key: the sheet should close.
    void doneRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setCopied(bool copied);
    void dimZoomControls(bool dim);
    void zoomStrengthMoved(double strength);
    void applyZoom();
    void placeCanvas();
    QColor pageGround() const;

    Diagram m_diagram;
    QString m_source;
    QSizeF m_natural;
    qreal m_zoom = 1;
    qreal m_live = 1;
    bool m_showSource = false;
    bool m_copied = false;
    bool m_fitted = false;
    Animator m_zoomStrength; // the zoom controls' opacity, 1 at full strength

    StencilLabel* m_zoomLabel = nullptr;
    TechButton* m_sourceButton = nullptr;
    TechButton* m_copyButton = nullptr;
    TechButton* m_copiedButton = nullptr;
    QWidget* m_zoomControls = nullptr;
    std::vector<QShortcut*> m_zoomShortcuts;
    QScrollArea* m_canvas = nullptr;
    QWidget* m_page = nullptr;
    DiagramContent* m_content = nullptr;
    QWidget* m_sourcePane = nullptr;
    BodyText* m_sourceText = nullptr;
};

} // namespace corvantis
