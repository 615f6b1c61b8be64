#pragma once

#include <QString>
#include <QWidget>
#include <optional>

namespace corvantis {

// One figure in dots with a caption and an optional quieter caption, on an inset panel.
class StatCardView : public QWidget {
    Q_OBJECT
public:
    StatCardView(const QString& value, const QString& label, const std::optional<QString>& sublabel, bool lit,
                 QWidget* parent = nullptr);
};

} // namespace corvantis
