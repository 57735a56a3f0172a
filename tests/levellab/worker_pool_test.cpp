// The worker pool: numbered jobs spread over forked workers, each job's line back to the parent
// exactly once, and a worker that dies losing only the job it was running.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <optional>
#include <string>

#include "levellab/worker_pool.h"

namespace {

// What the parent heard of each job: its line, or none when it ended without one.
using Heard = std::map<size_t, std::optional<std::string>>;

bool RunPool(int workers, size_t jobs, const WorkerPool::Work& work, Heard& heard, int& calls) {
    WorkerPool pool(workers, work);
    std::string error;
    bool ran = pool.Run(
        jobs,
        [&](size_t job, const std::string* line) {
            ++calls;
            heard[job] = line ? std::optional<std::string>(*line) : std::nullopt;
        },
        error);
    EXPECT_TRUE(error.empty()) << error;
    return ran;
}

TEST(WorkerPool, EveryJobEndsOnceWithItsOwnLineWhateverTheNumberOfWorkers) {
    // Long lines arrive in pieces; more workers than jobs start only as many as there are jobs.
    const std::string padding(3000, 'x');
    for (int workers : {1, 3, 8}) {
        Heard heard;
        int calls = 0;
        ASSERT_TRUE(RunPool(workers, 5, [&](size_t job) { return std::to_string(job * job) + padding; }, heard, calls));
        EXPECT_EQ(calls, 5) << workers << " workers";
        for (size_t job = 0; job < 5; ++job) {
            ASSERT_TRUE(heard[job].has_value()) << "job " << job << " with " << workers << " workers";
            EXPECT_EQ(*heard[job], std::to_string(job * job) + padding);
        }
    }
    Heard none;
    int calls = 0;
    EXPECT_TRUE(RunPool(4, 0, [](size_t) { return std::string("never"); }, none, calls));
    EXPECT_EQ(calls, 0);
}

TEST(WorkerPool, AWorkerThatDiesLosesOnlyTheJobItWasRunning) {
    Heard heard;
    int calls = 0;
    ASSERT_TRUE(RunPool(2, 12,
                        [](size_t job) {
                            if (job == 4 || job == 9) _exit(3);
                            return "done " + std::to_string(job);
                        },
                        heard, calls));
    EXPECT_EQ(calls, 12);
    for (size_t job = 0; job < 12; ++job) {
        if (job == 4 || job == 9) {
            EXPECT_FALSE(heard[job].has_value()) << "job " << job << " died with its worker";
        } else {
            EXPECT_EQ(heard[job], "done " + std::to_string(job)) << "a worker takes the place of the one that died";
        }
    }
}

}  // namespace
