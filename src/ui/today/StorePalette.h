#pragma once

class QWidget;

namespace corvantis {

class ScheduleStore;

// The project colours a screen's cards draw with, taken from the store: the projects memory.md
// names first, then those of the queue and the proposals.
namespace StorePalette {
// Puts the store's palette on `root` when it differs from the one there.
void apply(QWidget* root, const ScheduleStore& store);
// Applies it again whenever the projects, the queue or the proposals change.
void follow(QWidget* root, ScheduleStore& store);
} // namespace StorePalette

} // namespace corvantis
