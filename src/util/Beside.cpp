#include "util/Beside.h"

#include <QThread>

#include <algorithm>

namespace corvantis::Beside {

QThreadPool& pool()
{
    // A writer hands off at most a few pieces at once: two documents' digests and a folder's
    // sync, beside the index's reads as it opens.
    static QThreadPool* const threads = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        return p;
    }();
    return *threads;
}

} // namespace corvantis::Beside
