// A test's work in a forked child, so what it changes (signal dispositions,
// user, limits) stays there.
#pragma once

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// Returns the child's exit status, or -1 when it did not exit normally.
inline int RunInChild(const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
        ::_exit(work());
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
