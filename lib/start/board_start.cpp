// The entry point of every static program of the board, board_start, the
// linker's entry in place of the C library's _start. The board's kernel,
// Linux 2.6.28, passes no AT_RANDOM entry in the auxiliary vector (2.6.29
// added it), whose 16 bytes the C library's start-up reads for its stack
// guard and pointer guard before main, and dies without. board_start puts
// one in, 16 bytes from /dev/urandom in the place of the AT_FLAGS entry,
// which every ELF kernel passes (always 0 on ARM) and the C library does
// not read; then the C library's own start-up runs as on any later kernel.
//
// This runs before the C library is set up: no thread pointer (so no
// errno: the system calls are made here), no stack guard (built without
// the stack protector), nothing of the C library called.
#include <elf.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

extern "C" {
[[noreturn]] void board_start();
void board_provide_random(uint32_t* stack);
}

namespace {

uint8_t random_bytes[16];

// An EABI system call: number in r7, arguments in r0 to r2, result in r0.
long board_syscall(long number, long a, long b, long c)
{
    register long r0 __asm__("r0") = a;
    register long r1 __asm__("r1") = b;
    register long r2 __asm__("r2") = c;
    register long r7 __asm__("r7") = number;
    __asm__ volatile("svc #0" : "+r"(r0) : "r"(r1), "r"(r2), "r"(r7) : "memory");
    return r0;
}

long address(const void* pointer) { return static_cast<long>(reinterpret_cast<uintptr_t>(pointer)); }

template <size_t N>
[[noreturn]] void die(const char (&message)[N])
{
    board_syscall(SYS_write, STDERR_FILENO, address(message), N - 1);
    board_syscall(SYS_exit_group, 127, 0, 0);
    __builtin_unreachable();
}

void read_random()
{
    long fd = board_syscall(SYS_open, address("/dev/urandom"), O_RDONLY, 0);
    if (fd < 0)
        die("board start-up: cannot open /dev/urandom for AT_RANDOM\n");
    for (size_t done = 0; done < sizeof random_bytes;) {
        long n = board_syscall(SYS_read, fd, address(random_bytes + done), sizeof random_bytes - done);
        if (n <= 0)
            die("board start-up: cannot read /dev/urandom for AT_RANDOM\n");
        done += static_cast<size_t>(n);
    }
    board_syscall(SYS_close, fd, 0, 0);
}

}  // namespace

void board_provide_random(uint32_t* stack)
{
    uint32_t argc = stack[0];
    uint32_t* word = stack + 1 + argc + 1;
    while (*word)  // the environment
        ++word;
    Elf32_auxv_t* flags = nullptr;
    for (auto* entry = reinterpret_cast<Elf32_auxv_t*>(word + 1); entry->a_type != AT_NULL; ++entry) {
        if (entry->a_type == AT_RANDOM)
            return;
        if (entry->a_type == AT_FLAGS)
            flags = entry;
    }
    if (!flags)
        die("board start-up: no AT_FLAGS entry to give AT_RANDOM\n");
    read_random();
    flags->a_type = AT_RANDOM;
    flags->a_un.a_val = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(random_bytes));
}

// The stack as the kernel left it: sp points at argc, then argv, the
// environment and the auxiliary vector, which _start reads from sp again.
// _start takes r0 as the dynamic linker's destructor to register with
// atexit: a static program has none, but 2.6.28 leaves argc in r0.
__attribute__((naked)) void board_start()
{
    __asm__("mov r0, sp\n\t"
            "bl board_provide_random\n\t"
            "mov r0, #0\n\t"
            "b _start\n\t");
}
