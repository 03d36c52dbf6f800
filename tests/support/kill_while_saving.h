#pragma once
// A save interrupted by SIGKILL at many moments: a child process saves a file over and over,
// alternating between two versions, and is killed in the middle; what is left must be one version
// whole. Linux only (fork).

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace velmora::test {

// `save(version)` writes version 0 or 1 of the file; `whole(file)` tells whether what is at `file`
// is one of the two, complete. The parent saves version 0 first, so a file always exists. Each of
// `rounds` rounds forks a child that saves 1, 0, 1, ... without end, reporting each finished save
// through a pipe; once it has finished one or more saves (the count changes from round to round) the
// parent spins for a round-dependent time and kills it, so the kill lands at a different point of a
// save each time. Slow saves may split the rounds over several tests with `first_round`.
inline void kill_while_saving(const std::filesystem::path& file, const std::function<void(int)>& save,
                              const std::function<bool(const std::filesystem::path&)>& whole, int rounds = 16,
                              int first_round = 0) {
    save(0);
    ASSERT_TRUE(whole(file)) << "version 0 as saved";
    for (int round = first_round; round < first_round + rounds; ++round) {
        int pipe_ends[2];
        ASSERT_EQ(pipe(pipe_ends), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipe_ends[0]);
            for (int n = 1;; ++n) {
                save(n % 2);
                char done = 1;
                if (write(pipe_ends[1], &done, 1) != 1) {
                    _exit(1);
                }
            }
        }
        close(pipe_ends[1]);
        int wanted = 1 + round % 3;
        char done;
        int finished = 0;
        while (finished < wanted && read(pipe_ends[0], &done, 1) == 1) {
            ++finished;
        }
        // A busy wait of a different length each round: any moment of the next save is as good as
        // another, and the property holds for every one of them.
        volatile unsigned spin = 0;
        for (unsigned i = 0; i < static_cast<unsigned>(round) * 40'000u; ++i) {
            spin = spin + i;
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(pipe_ends[0]);
        EXPECT_EQ(finished, wanted) << "the child saved before it was killed, round " << round;
        EXPECT_TRUE(WIFSIGNALED(status)) << "round " << round;
        ASSERT_TRUE(whole(file)) << "round " << round << ": the file is torn";
    }
}

}  // namespace velmora::test
