#include "data/TransactionRetry.h"
#include "core/Error.h"

#include <QRandomGenerator>
#include <QThread>

namespace vantrel {

void TransactionRetry::run(const std::function<void()> &work)
{
    for (int attempt = 1;; ++attempt) {
        try {
            work();
            return;
        } catch (const Error &error) {
            if (error.number() != ErrorCatalog::TransactionAborted || attempt == attempts)
                throw;
        }
        // Two clerks that collided should not collide again in step: 10-20 ms, then 20-40, ...
        const int base = 10 << (attempt - 1);
        QThread::msleep(unsigned(base + QRandomGenerator::global()->bounded(base)));
    }
}

} // namespace vantrel
