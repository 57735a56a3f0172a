// Work spread over worker processes forked from this one: jobs numbered 0 … count-1, each worker
// taking the next job when it has finished its last and answering with one line of text. The pool
// knows nothing of what the jobs do; the work must not depend on which worker runs it or on the
// jobs that worker ran before. Processes rather than threads: the engine is one per thread of
// control, with class-wide singletons.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class WorkerPool {
public:
    // One job, run in a worker: its result as one line, without the line's end.
    using Work = std::function<std::string(size_t job)>;
    // In this process as each job ends: its line, or none when its worker died with it.
    using Done = std::function<void(size_t job, const std::string* line)>;

    WorkerPool(int workers, Work work) : workers_(workers), work_(std::move(work)) {}
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs every job, forking workers as they are needed. False with `error` when a worker could
    // not be started or waited for, or when an InterruptWatch saw Ctrl-C.
    bool Run(size_t count, const Done& done, std::string& error);

private:
    struct Worker {
        pid_t pid;
        int jobs;      // the parent writes job numbers here
        int results;   // and reads results here
        std::optional<size_t> job;
        std::string text;
    };

    bool Spawn(std::string& error);
    int Serve(int in, int out);
    void Give(Worker& w, size_t index);
    void Stop(Worker& w);

    int workers_;
    Work work_;
    std::vector<Worker> running_;
};

// Catches Ctrl-C and termination requests for as long as it lives, without restarting the waits
// they cut short: a pool running meanwhile stops, and its workers stop after the job they are in.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    struct sigaction oldInt_ {}, oldTerm_ {};
};
