/*
 * Runs onExecute() on one owned thread, with an atomic flag to request its end and a join to wait
 * for it.
 */
#include "network/QMThread.h"

namespace QM {

QMThread::~QMThread()
{
    stopAndJoin();
}

bool QMThread::start()
{
    if (thread_.joinable()) {
        return false;
    }
    // Cleared before the thread exists, or a restarted worker could see the earlier stop request.
    stop_.store(false, std::memory_order_release);
    thread_ = std::thread(&QMThread::socketWorkThread, this);
    return true;
}

void QMThread::stopAndJoin()
{
    stop();
    if (!thread_.joinable()) {
        return;
    }
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach(); // called from onExecute itself: it ends when it returns
    } else {
        thread_.join();
    }
}

void QMThread::socketWorkThread(QMThread* self)
{
    self->onExecute();
}

} // namespace QM
