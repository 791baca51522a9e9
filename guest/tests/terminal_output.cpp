// A board program that writes one line to standard output and goes on for
// two seconds before it exits: on a terminal the line is there at once, as
// the C library line-buffers a terminal's output; buffered whole, it would
// come only at the exit. The guest runs it with the console as its output.
#include <unistd.h>

#include <cstdio>

int main()
{
    std::printf("terminal output: a line\n");
    ::sleep(2);
    return 0;
}
