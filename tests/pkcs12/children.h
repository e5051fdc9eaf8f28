// Work in a forked process, for the tests of locks, limits and kills.
#pragma once

#include <zov/runtime/zovexception.h>

#include <sys/wait.h>
#include <unistd.h>

namespace zovtest {

template <class Action>
pid_t startChild(Action action) {
    const pid_t child = fork();
    if (child != 0) return child;
    try {
        _exit(action());
    } catch (...) {
        _exit(255);
    }
}

inline int statusOf(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

template <class Action>
int codeOf(Action action) {
    try {
        action();
    } catch (const ZOVException& failure) {
        return failure.getError();
    }
    return 0;
}

}  // namespace zovtest
