#include "module_object.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string_view>

namespace sim {
namespace {

constexpr uintptr_t kWord = sizeof(uint64_t);

// The words are copied as they lie, the sanitizers' redzones between the
// module's globals included: this is the loader's view of the object, not
// the program's, so neither AddressSanitizer nor ThreadSanitizer looks at it,
// nor the fuzzer's coverage, which would count every word of every load.
// Volatile keeps the compiler from making it a memcpy call, which the
// sanitizers intercept.
#if defined(__clang__)
#define HDMI_SIM_LOADER_VIEW no_sanitize("address", "thread", "coverage")
#else
#define HDMI_SIM_LOADER_VIEW no_sanitize("address", "thread")
#endif
__attribute__((HDMI_SIM_LOADER_VIEW)) void copy_words(volatile uint64_t* to,
                                                                   const volatile uint64_t* from, size_t words)
{
    for (size_t i = 0; i < words; ++i)
        to[i] = from[i];
}

__attribute__((HDMI_SIM_LOADER_VIEW)) void copy_bytes(volatile uint8_t* to, const volatile uint8_t* from,
                                                       size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        to[i] = from[i];
}

// The fuzzer's inline 8-bit coverage counters (-fsanitize-coverage): the
// fuzzer clears them before an input and reads them after it, so a load in
// the middle of an input (a harness that reboots the board as the input
// ends) must leave them as the input left them.
constexpr std::string_view kKeptSection = "__sancov_cntrs";

struct Search {
    uintptr_t base;
    std::vector<std::pair<uintptr_t, uintptr_t>> writable;  // [start, end)
    bool found = false;
};

// The object's writable segments, less what the loader made read-only after
// relocating it (RELRO: whole pages from its start).
int find_writable(dl_phdr_info* info, size_t, void* data)
{
    auto& search = *static_cast<Search*>(data);
    if (info->dlpi_addr != search.base)
        return 0;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t relro_start = 0, relro_end = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& phdr = info->dlpi_phdr[i];
        if (phdr.p_type == PT_GNU_RELRO) {
            relro_start = (info->dlpi_addr + phdr.p_vaddr) & ~(page - 1);
            relro_end = (info->dlpi_addr + phdr.p_vaddr + phdr.p_memsz) & ~(page - 1);
        }
    }
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& phdr = info->dlpi_phdr[i];
        if (phdr.p_type != PT_LOAD || !(phdr.p_flags & PF_W))
            continue;
        // Whole words: the segment's pages are mapped around it.
        uintptr_t start = (info->dlpi_addr + phdr.p_vaddr) & ~(kWord - 1);
        const uintptr_t end = (info->dlpi_addr + phdr.p_vaddr + phdr.p_memsz + kWord - 1) & ~(kWord - 1);
        if (start >= relro_start && start < relro_end)
            start = relro_end;
        if (start < end)
            search.writable.emplace_back(start, end);
    }
    search.found = true;
    return 1;
}

}  // namespace

bool ModuleObject::record_kept(uintptr_t base, std::string& error)
{
    std::ifstream file(path_, std::ios::binary);
    ElfW(Ehdr) header{};
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    if (!file || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_shentsize != sizeof(ElfW(Shdr))) {
        error = path_ + ": not an object of this machine";
        return false;
    }
    std::vector<ElfW(Shdr)> sections(header.e_shnum);
    file.seekg(static_cast<std::streamoff>(header.e_shoff));
    file.read(reinterpret_cast<char*>(sections.data()),
              static_cast<std::streamsize>(sections.size() * sizeof(ElfW(Shdr))));
    if (!file || header.e_shstrndx >= sections.size()) {
        error = path_ + ": its section headers cannot be read";
        return false;
    }
    const ElfW(Shdr)& names = sections[header.e_shstrndx];
    std::string text(names.sh_size, '\0');
    file.seekg(static_cast<std::streamoff>(names.sh_offset));
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (!file) {
        error = path_ + ": its section names cannot be read";
        return false;
    }
    for (const ElfW(Shdr)& section : sections)
        if ((section.sh_flags & SHF_ALLOC) && section.sh_name < text.size() &&
            std::string_view(text.c_str() + section.sh_name) == kKeptSection)
            kept_.push_back({base + section.sh_addr, section.sh_size});
    size_t size = 0;
    for (const Span& span : kept_)
        size += span.size;
    kept_bytes_.resize(size);
    return true;
}

bool ModuleObject::load(std::string& error)
{
    if (handle_ != nullptr) {
        uint8_t* saved = kept_bytes_.data();
        for (const Span& span : kept_) {
            copy_bytes(saved, reinterpret_cast<const uint8_t*>(span.start), span.size);
            saved += span.size;
        }
        for (const Region& region : regions_)
            copy_words(reinterpret_cast<volatile uint64_t*>(region.start), region.image.data(), region.image.size());
        saved = kept_bytes_.data();
        for (const Span& span : kept_) {
            copy_bytes(reinterpret_cast<uint8_t*>(span.start), saved, span.size);
            saved += span.size;
        }
        return true;
    }
    void* handle = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = dlerror();
        return false;
    }
    handle_ = handle;
    if (!record_regions(error)) {
        dlclose(handle);
        handle_ = nullptr;
        return false;
    }
    return true;
}

bool ModuleObject::record_regions(std::string& error)
{
    link_map* map = nullptr;
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        error = dlerror();
        return false;
    }
    Search search{map->l_addr, {}};
    dl_iterate_phdr(find_writable, &search);
    if (!search.found) {
        error = path_ + ": not among the loaded objects";
        return false;
    }
    kept_.clear();
    if (!record_kept(map->l_addr, error))
        return false;
    regions_.clear();
    for (const auto& [start, end] : search.writable) {
        Region region{start, std::vector<uint64_t>((end - start) / kWord)};
        copy_words(region.image.data(), reinterpret_cast<const uint64_t*>(start), region.image.size());
        regions_.push_back(std::move(region));
    }
    return true;
}

void* ModuleObject::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace sim
