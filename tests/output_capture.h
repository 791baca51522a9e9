// What the code under test writes to standard output and standard error.
#pragma once

#include <string>

namespace test {

struct Output {
    std::string out;
    std::string err;
};

// Redirects both streams to files from construction to finish().
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    Output finish();

private:
    int saved_out_ = -1;
    int saved_err_ = -1;
    int out_ = -1;
    int err_ = -1;
};

}  // namespace test
