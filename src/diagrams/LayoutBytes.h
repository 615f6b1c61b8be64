#pragma once

#include "diagrams/FlowChartLayout.h"
#include "diagrams/SequenceLayout.h"

#include <QtGlobal>

// Rough heap sizes of diagrams and their layouts, for the layout caches' byte budgets: text at
// two bytes a character plus a container's header, lists by their elements. Close enough to
// keep the caches within a few megabytes; not an allocator's exact count.
namespace corvantis::LayoutBytes {

qsizetype of(const QString& text);
qsizetype of(const QStringList& lines);
qsizetype of(const FlowChart& chart);
qsizetype of(const FlowChartLayout& layout);
qsizetype of(const SequenceDiagram& diagram);
qsizetype of(const SequenceLayout& layout);

} // namespace corvantis::LayoutBytes
