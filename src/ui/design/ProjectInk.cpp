/*
 * Turns project names into ink slots 0 to 6. A name is normalised first, so spellings that differ
 * in case or outer blanks share a slot, and a hash of the result picks it. Within a set of names
 * assign also settles collisions; the resulting palette reaches widgets through ViewEnvironment,
 * and a name it lacks falls back to its hash.
 */
#include "ui/design/ProjectInk.h"

#include "ui/kit/ViewEnvironment.h"

#include <QSet>
#include <algorithm>

namespace corvantis {

namespace ProjectInk {

QString normalised(const QString& name)
{
    // Unicode-aware trim of blanks and line breaks, then full lower-casing; the composed form
    // makes canonically equal spellings one name.
    return name.trimmed().toLower().normalized(QString::NormalizationForm_C);
}

namespace {
int hashSlot(const QString& norm)
{
    if (norm.isEmpty())
        return 2;
    quint32 hash = 0x811C9DC5u;
    for (const char byte : norm.toUtf8()) {
        hash ^= quint32(quint8(byte));
        hash *= 0x01000193u;
    }
    return int(hash % 7u);
}
} // namespace

int index(const QString& name)
{
    return hashSlot(normalised(name));
}

QHash<QString, int> assign(const QStringList& names)
{
    QSet<QString> seen;
    QList<QString> unique;
    for (const QString& name : names) {
        const QString n = normalised(name);
        if (n.isEmpty() || seen.contains(n))
            continue;
        seen.insert(n);
        unique << n;
    }
    // Sorting makes the slots independent of input order, since earlier names take theirs first.
    // Code points are compared because UTF-16 units would put characters beyond U+FFFF before some
    // below it.
    std::sort(unique.begin(), unique.end(), [](const QString& a, const QString& b) {
        return a.toUcs4() < b.toUcs4();
    });
    QHash<QString, int> out;
    QSet<int> taken;
    for (const QString& n : unique) {
        int slot = hashSlot(n);
        // Two names that both hash to 6 get 6 and 0. Once all seven slots are taken the probe is
        // skipped, as it could never end, and further names share their hash slot.
        while (!taken.isEmpty() && taken.size() < 7 && taken.contains(slot))
            slot = (slot + 1) % 7;
        out.insert(n, slot);
        taken.insert(slot);
    }
    return out;
}

} // namespace ProjectInk

int ProjectPalette::index(const QString& name) const
{
    const auto it = slotByName.constFind(ProjectInk::normalised(name));
    return it != slotByName.cend() ? *it : ProjectInk::index(name);
}

namespace {
const QByteArray kPalette = "projectPalette";
}

ProjectPalette ProjectPalette::of(const QWidget* widget)
{
    const QVariant v = ViewEnvironment::valueFor(widget, kPalette);
    return v.canConvert<ProjectPalette>() ? v.value<ProjectPalette>() : hashOnly();
}

void ProjectPalette::put(QWidget* root, const ProjectPalette& palette)
{
    ViewEnvironment::install(root)->setValue(kPalette, QVariant::fromValue(palette));
}

} // namespace corvantis
