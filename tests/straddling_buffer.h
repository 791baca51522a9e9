// An argument that the driver can read only in part: its first bytes lie at
// the end of a readable page, the rest on a page no copy can reach.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace test {

class StraddlingBuffer {
public:
    // The first `readable` bytes of `value` are placed before the boundary.
    template <typename T>
    StraddlingBuffer(const T& value, size_t readable)
    {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        std::vector<unsigned char*>& spare = spare_pages();
        if (!spare.empty()) {
            base_ = spare.back();
            spare.pop_back();
        } else {
            void* pages = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            base_ = static_cast<unsigned char*>(pages);
            mprotect(base_ + page_, page_, PROT_NONE);
        }
        start_ = base_ + page_ - readable;
        std::memcpy(start_, &value, readable);
    }
    // The pages are kept, zeroed, for the next buffer of the thread: mapping
    // and protecting them for every argument costs a fuzzer more than the
    // commands it sends.
    ~StraddlingBuffer()
    {
        std::memset(base_, 0, page_);
        spare_pages().push_back(base_);
    }
    StraddlingBuffer(const StraddlingBuffer&) = delete;
    StraddlingBuffer& operator=(const StraddlingBuffer&) = delete;

    uintptr_t address() const { return reinterpret_cast<uintptr_t>(start_); }

private:
    // Each a readable page and the inaccessible one after it.
    static std::vector<unsigned char*>& spare_pages()
    {
        static thread_local std::vector<unsigned char*> pages;
        return pages;
    }

    size_t page_ = 0;
    unsigned char* base_ = nullptr;
    unsigned char* start_ = nullptr;
};

}  // namespace test
