// Standard output line-buffered on a terminal, as the C library makes it on
// any Linux: it learns that stdout is a terminal from fstat(), which on the
// board's kernel fails (the C library calls fstatat64() with AT_EMPTY_PATH,
// a 2.6.39 flag), and would then buffer a console's output whole. isatty()
// asks the terminal itself (TCGETS), which every kernel answers. Run before
// the program's own constructors, so before anything is written.
#include <unistd.h>

#include <cstdio>

namespace {

__attribute__((constructor(101))) void line_buffer_a_terminal()
{
    if (::isatty(STDOUT_FILENO))
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

}  // namespace
