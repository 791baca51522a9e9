// The files a sweep takes from its paths: each file given, and the files of
// each folder given, below it at any depth, in name order. Only regular
// files that can be read are swept: a FIFO or a device could hold the sweep
// for good.
#pragma once

#include <string>
#include <vector>

namespace edidinfo {

struct SweepFiles {
    std::vector<std::string> files;
    // false when a path is missing, or a folder or file of them cannot be
    // read or is not a regular file: each is named on standard error.
    bool complete = true;
};

SweepFiles CollectSweepFiles(const std::vector<std::string>& paths);

}  // namespace edidinfo
