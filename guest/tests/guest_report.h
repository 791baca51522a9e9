// The guest tests' report, one line per check on the serial console, which
// the host's tests read:
//   guest-test NAME: ok | guest-test NAME: FAIL what
#pragma once

#include <cstdio>
#include <string>

namespace guest_test {

// The checks that failed so far in this program.
inline int failures = 0;

inline void report(const std::string& name, const std::string& failure)
{
    if (failure.empty()) {
        std::printf("guest-test %s: ok\n", name.c_str());
    } else {
        std::printf("guest-test %s: FAIL %s\n", name.c_str(), failure.c_str());
        ++failures;
    }
    std::fflush(stdout);
}

}  // namespace guest_test
