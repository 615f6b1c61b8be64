#pragma once

#include <QSet>
#include <QString>

// The four core documents a first launch creates so that a working day plan shows at once, and
// the starter tasks screens tell the person's own tasks from.
namespace corvantis::StarterFiles {

QString todos();
QString memory();
const QSet<QString>& titles();

// Creates the vault folder and each missing core document with its starter text. A vault path
// that is a link is left alone, existing files are never touched, and documents the migration
// held back (`holds`) are not replaced.
void bootstrap(const QString& vaultDir, const QSet<QString>& holds);

} // namespace corvantis::StarterFiles
