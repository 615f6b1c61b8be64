#pragma once

#include "vault/TodoItem.h"

#include <QDateTime>
#include <QList>

// Picks the few long-carried tasks worth asking about: keep them, or move them to the ideas.
namespace corvantis::StaleSweep {

QList<TodoItem> candidates(const QList<TodoItem>& todos, qint64 threshold, const QDateTime& now);

} // namespace corvantis::StaleSweep
