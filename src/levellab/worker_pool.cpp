/*
 * Runs numbered jobs in forked worker processes and hands each result to the caller as it comes
 * in. Run starts workers as needed and gives each one job at a time through a pipe; Serve, in the
 * child, reads the job's index as a line of text, does the work and writes one line back. Closing
 * a worker's job pipe is what tells it to end.
 */
#include "levellab/worker_pool.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// Set by Ctrl-C or a termination request while an InterruptWatch lives: the pool stops, and
// what its caller made for it (a scratch folder in memory) goes with it. Workers see it too and
// stop after the job they are in.
volatile std::sig_atomic_t interrupted = 0;
// Only sets the flag; Run looks at it when the signal breaks off its poll.
void Interrupt(int) { interrupted = 1; }

}  // namespace

// The handlers in place before are kept, so the destructor can put them back.
InterruptWatch::InterruptWatch() {
    struct sigaction action {};
    action.sa_handler = Interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
}

InterruptWatch::~InterruptWatch() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
}

WorkerPool::~WorkerPool() {
    for (Worker& w : running_) Stop(w);
}

// Results arrive in the order the jobs end, not by index. The line passed to `done` lives only for
// that call; a null one means the worker died during the job.
bool WorkerPool::Run(size_t count, const Done& done, std::string& error) {
    size_t next = 0, finished = 0;
    while (finished < count) {
        // Also replaces workers that died, as long as jobs remain to be given out.
        while (static_cast<int>(running_.size()) < workers_ && next < count) {
            if (!Spawn(error)) return false;
            Give(running_.back(), next++);
        }
        std::vector<pollfd> watched;
        for (const Worker& w : running_) watched.push_back({w.results, POLLIN, 0});
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR && interrupted) {
                error = "interrupted";
                return false;
            }
            if (errno == EINTR) continue;
            error = std::string("waiting for the workers: ") + std::strerror(errno);
            return false;
        }
        // Goes backwards because a dead worker is erased on the way: the entries still to visit
        // keep the same index in `watched` and `running_`.
        for (size_t i = watched.size(); i-- > 0;) {
            // A closed pipe shows up here too, not just data; the read then returns 0.
            if (!watched[i].revents) continue;
            Worker& w = running_[i];
            char buffer[1024];
            ssize_t got = read(w.results, buffer, sizeof buffer);
            if (got <= 0) {
                // A worker that died takes its job with it: that job never ended.
                if (w.job) {
                    ++finished;
                    done(*w.job, nullptr);
                }
                Stop(w);
                running_.erase(running_.begin() + static_cast<long>(i));
                continue;
            }
            w.text.append(buffer, static_cast<size_t>(got));
            size_t end;
            // A read may end in the middle of a line; the rest stays in `text` until its newline
            // comes.
            while ((end = w.text.find('\n')) != std::string::npos) {
                std::string line = w.text.substr(0, end);
                w.text.erase(0, end + 1);
                if (w.job) {
                    ++finished;
                    done(*w.job, &line);
                    w.job.reset();
                }
                if (next < count) Give(w, next++);
            }
        }
        if (running_.empty() && next >= count && finished < count) break;
    }
    return true;
}

bool WorkerPool::Spawn(std::string& error) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) {
        error = std::string("cannot start a worker: ") + std::strerror(errno);
        return false;
    }
    // fork copies unwritten stdio buffers; flushed first, their text cannot come out a second time
    // from the child.
    std::fflush(nullptr);
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        error = std::string("cannot start a worker: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // A worker ends with the process it works for: killed with it, not left to finish its
        // job alone.
#ifdef __linux__
        prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        // The parent may have died before the death signal was set up, in which case no signal
        // would come.
        if (getppid() != parent) _exit(1);
        close(down[1]);
        close(up[0]);
        // The child inherits the parent's ends of the other workers' pipes. Kept open, they would
        // hide the end of input from those workers, and Stop would wait for them forever.
        for (const Worker& w : running_) {
            close(w.jobs);
            close(w.results);
        }
        // Leaves without running the exit handlers and static destructors copied from the parent.
        _exit(Serve(down[0], up[1]));
    }
    close(down[0]);
    close(up[1]);
    running_.push_back({pid, down[1], up[0], std::nullopt, {}});
    return true;
}

// Returns 0 when the job pipe closes. A newline ends a result, so the text from `work_` must not
// hold one.
int WorkerPool::Serve(int in, int out) {
    std::string pending;
    char buffer[256];
    for (;;) {
        size_t end;
        while ((end = pending.find('\n')) == std::string::npos) {
            ssize_t got = read(in, buffer, sizeof buffer);
            if (got <= 0) return 0;
            pending.append(buffer, static_cast<size_t>(got));
        }
        size_t index = std::stoul(pending.substr(0, end));
        pending.erase(0, end + 1);
        std::string text = work_(index) + "\n";
        if (write(out, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return 1;
    }
}

void WorkerPool::Give(Worker& w, size_t index) {
    std::string line = std::to_string(index) + "\n";
    if (write(w.jobs, line.data(), line.size()) == static_cast<ssize_t>(line.size())) w.job = index;
}

// The pipes are closed before the wait: a worker waiting for a job then reads end of input and
// exits. One in the middle of a job is waited for.
void WorkerPool::Stop(Worker& w) {
    if (w.jobs >= 0) close(w.jobs);
    if (w.results >= 0) close(w.results);
    w.jobs = w.results = -1;
    int status = 0;
    waitpid(w.pid, &status, 0);
}
