#pragma once

#include <QHash>
#include <QMetaType>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace corvantis {

// Every project is drawn in one of seven ink slots, the same on every screen and in every run.
namespace ProjectInk {
// Trimmed and lower-cased, the form names are compared in.
QString normalised(const QString& name);
// The stable hash slot of one name (FNV-1a of its normalised UTF-8, modulo 7; 2 when empty).
int index(const QString& name);
// Slots for a set of names: sorted, each its hash slot or the next free one while any is free.
QHash<QString, int> assign(const QStringList& names);
} // namespace ProjectInk

struct ProjectPalette {
    // Normalised name to slot ("slots" is taken by Qt).
    QHash<QString, int> slotByName;

    static ProjectPalette hashOnly() { return {}; }
    // The palette of the names in memory.md's projects, then the projects of the day queue's
    // tasks (today, tomorrow, backlog, completed today) and of the proposals.
    // `Queue` has the four lists, their items an optional `project`.
    template <class Queue, class Items>
    static ProjectPalette of(const QStringList& memoryProjects, const Queue& queue,
                             const Items& proposals)
    {
        QStringList names = memoryProjects;
        auto take = [&names](const auto& items) {
            for (const auto& item : items) {
                if (item.project)
                    names << *item.project;
            }
        };
        take(queue.today);
        take(queue.tomorrow);
        take(queue.backlog);
        take(queue.completedToday);
        take(proposals);
        return {ProjectInk::assign(names)};
    }

    int index(const QString& name) const;
    friend bool operator==(const ProjectPalette&, const ProjectPalette&) = default;

    // The palette a widget's environment carries; hash-only where nothing sets it.
    static ProjectPalette of(const QWidget* widget);
    static void put(QWidget* root, const ProjectPalette& palette);
};

} // namespace corvantis

Q_DECLARE_METATYPE(corvantis::ProjectPalette)
