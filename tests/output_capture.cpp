/*
 * Points descriptors 1 and 2 at temporary files, so direct writes are caught as well as stdio
 * output, and finish() puts the originals back before reading the files.
 */
#include "output_capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace test {
namespace {

int temp_file()
{
    char name[] = "/tmp/hdmi-test-output-XXXXXX";
    int fd = mkstemp(name);
    // The unlinked file lives on until its descriptor is closed.
    if (fd >= 0)
        unlink(name);
    return fd;
}

std::string contents(int fd)
{
    std::string text;
    lseek(fd, 0, SEEK_SET);
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<size_t>(n));
    return text;
}

}  // namespace

OutputCapture::OutputCapture()
{
    // Text buffered earlier must reach the original stream, not the capture.
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = temp_file();
    err_ = temp_file();
    saved_out_ = dup(STDOUT_FILENO);
    saved_err_ = dup(STDERR_FILENO);
    dup2(out_, STDOUT_FILENO);
    dup2(err_, STDERR_FILENO);
}

OutputCapture::~OutputCapture() { finish(); }

Output OutputCapture::finish()
{
    // The destructor calls this again after an explicit finish(), which then does nothing.
    if (saved_out_ < 0)
        return {};
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out_, STDOUT_FILENO);
    dup2(saved_err_, STDERR_FILENO);
    close(saved_out_);
    close(saved_err_);
    saved_out_ = saved_err_ = -1;
    Output output{contents(out_), contents(err_)};
    close(out_);
    close(err_);
    return output;
}

}  // namespace test
