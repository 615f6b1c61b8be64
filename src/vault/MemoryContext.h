#pragma once

#include "records/Calibration.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <limits>
#include <optional>

namespace corvantis {

// One project of memory.md's "## Projects" section.
struct ProjectInfo {
    // A project without a priority orders after every real one.
    static constexpr qint64 noPriority = std::numeric_limits<qint64>::max();

    QString name;
    qint64 priority = noPriority;
    std::optional<QDate> deadline;

    friend bool operator==(const ProjectInfo&, const ProjectInfo&) = default;
};

// The day's energy hours. Each lies in 0...24 and deepWorkStart < deepWorkEnd; the four
// together need not ascend, and whoever lays them out on a clock copes with that.
struct EnergyBlocks {
    int deepWorkStart = 5;
    int deepWorkEnd = 12;
    int lightEnd = 17;
    int adminEnd = 22;

    friend bool operator==(const EnergyBlocks&, const EnergyBlocks&) = default;
};

// What memory.md says about the user plus the paces learned from done.md.
struct MemoryContext {
    static constexpr qint64 defaultCapacityMinutes = 240;

    QList<ProjectInfo> projects;
    qint64 dailyCapacityMinutes = defaultCapacityMinutes;
    EnergyBlocks energy;
    QMap<QString, double> calibration; // pins keyed by lower-cased project name
    Calibration::Reading learned;

    // The context of one read pass: memory.md and done.md texts, each nothing when missing.
    static MemoryContext load(const std::optional<QString>& memory, const std::optional<QString>& done);

    // The priority of the project with exactly that name (first in file order); noPriority
    // for no name or an unknown one.
    qint64 priority(const std::optional<QString>& project) const;

    friend bool operator==(const MemoryContext&, const MemoryContext&) = default;
};

namespace MemoryParser {

// Reads a whole memory.md. Never fails; `learned` stays empty (load fills it).
MemoryContext parse(QStringView content);

} // namespace MemoryParser

} // namespace corvantis
