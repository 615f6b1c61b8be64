#pragma once

#include <QString>
#include <QWidget>
#include <optional>

namespace corvantis {

class ScheduleStore;

// The tray's readout as the application panel previews it for a mode ("icon", "compact",
// "full"). A tray here shows an icon only; the readout travels in its tooltip and the first line
// of its menu, so the preview draws the icon and, beside it, that line.
class HudPreview : public QWidget {
    Q_OBJECT
public:
    HudPreview(ScheduleStore& store, QWidget* parent = nullptr);

    void setMode(const std::optional<QString>& mode);
    // The readout: "FAULT"; the calibrated minutes left ("45M", "1H 30M"); "ETA 18:40", with
    // "+1" for a finish on a later day, when the plan runs over; "CLEAR" once all is done.
    static std::optional<QString> readout(const ScheduleStore& store);
    // The title of today's first task when the mode shows one.
    static std::optional<QString> title(const ScheduleStore& store, const std::optional<QString>& mode);
    // The line beside the icon for a mode; empty when the icon stands alone.
    static QString line(const ScheduleStore& store, const std::optional<QString>& mode);
    QString shownLine() const;
    bool showsFault() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ScheduleStore& m_store;
    std::optional<QString> m_mode;
};

} // namespace corvantis
