/*
 * Builds a project palette from the store and puts it on a root widget; follow only connects, so
 * the first palette needs its own call of apply.
 */
#include "ui/today/StorePalette.h"

#include "store/ScheduleStore.h"
#include "ui/design/ProjectInk.h"

#include <QWidget>

namespace corvantis::StorePalette {

void apply(QWidget* root, const ScheduleStore& store)
{
    QStringList names;
    for (const ProjectInfo& p : store.context().projects)
        names << p.name;
    const ProjectPalette palette = ProjectPalette::of(names, store.queue(), store.proposals());
    if (palette != ProjectPalette::of(root))
        ProjectPalette::put(root, palette);
}

void follow(QWidget* root, ScheduleStore& store)
{
    // With root as the context object, the connections end when it is destroyed.
    for (auto signal : {&ScheduleStore::contextChanged, &ScheduleStore::queueChanged, &ScheduleStore::proposalsChanged})
        QObject::connect(&store, signal, root, [root, &store] { apply(root, store); });
}

} // namespace corvantis::StorePalette
