#pragma once

#include <stop_token>

namespace Platform {

// Lets work running on a worker see that its pool is stopping (the process is ending), so that a long
// transfer ends at once instead of holding up the exit.
class WorkerStop {
public:
    WorkerStop() = delete;

    // True on a worker thread whose pool has been asked to stop; false on any other thread.
    static bool Requested();
    // Makes the calling thread a worker of the pool this token belongs to, for the thread's life.
    static void Attach(std::stop_token token);
};

}  // namespace Platform
