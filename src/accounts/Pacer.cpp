/*
 * Turns a wait into a one-shot Qt timer, with negative lengths firing at once.
 */
#include "accounts/Pacer.h"

#include <QTimer>
#include <climits>

namespace corvantis {

void SystemPacer::wait(qint64 ms, QObject* context, std::function<void()> then)
{
    QTimer::singleShot(std::chrono::milliseconds(std::clamp<qint64>(ms, 0, INT_MAX)), context, std::move(then));
}

} // namespace corvantis
