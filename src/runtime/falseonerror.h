// For the checks whose only answers are yes and no.
#pragma once

namespace zov {

/// What `check` returns, or false if it throws anything.
template <class Check>
bool falseOnError(const Check& check) {
    try {
        return check();
    } catch (...) {
        return false;
    }
}

}  // namespace zov
