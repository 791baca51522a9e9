#include "module_object.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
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

__attribute__((HDMI_SIM_LOADER_VIEW)) uint64_t read_word(uintptr_t address)
{
    return *reinterpret_cast<const volatile uint64_t*>(address);
}

__attribute__((HDMI_SIM_LOADER_VIEW)) void put_back(uintptr_t address, uint64_t image, uint64_t restored)
{
    volatile uint64_t& word = *reinterpret_cast<volatile uint64_t*>(address);
    word = (word & ~restored) | (image & restored);
}

// The sections of the fuzzer's coverage (-fsanitize-coverage): its inline
// 8-bit counters, which it clears before an input and reads after it, so
// that a load in the middle of an input (a harness that reboots the board as
// the input ends) must leave them as the input left them; and its table of
// the counters' places, made at the first load and never changed.
constexpr std::string_view kKeptSections[] = {"__sancov_cntrs", "__sancov_pcs"};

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

bool ModuleObject::find_kept(uintptr_t base, std::vector<Span>& kept, std::string& error) const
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
    for (const ElfW(Shdr)& section : sections) {
        if (!(section.sh_flags & SHF_ALLOC) || section.sh_name >= text.size())
            continue;
        const std::string_view name(text.c_str() + section.sh_name);
        if (std::find(std::begin(kKeptSections), std::end(kKeptSections), name) != std::end(kKeptSections))
            kept.push_back({base + section.sh_addr, section.sh_size});
    }
    return true;
}

bool ModuleObject::load(std::string& error)
{
    if (handle_ != nullptr) {
        for (const Region& region : regions_)
            copy_words(reinterpret_cast<volatile uint64_t*>(region.start), region.image.data(), region.image.size());
        for (const SharedWord& word : shared_words_)
            put_back(word.address, word.image, word.restored);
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
    std::vector<Span> kept;
    if (!find_kept(map->l_addr, kept, error))
        return false;
    auto is_kept = [&kept](uintptr_t address) {
        return std::any_of(kept.begin(), kept.end(),
                           [address](const Span& span) { return address - span.start < span.size; });
    };
    regions_.clear();
    shared_words_.clear();
    for (const auto& [start, end] : search.writable) {
        std::optional<Region> region;
        for (uintptr_t word = start; word < end; word += kWord) {
            uint8_t restored[kWord];
            for (uintptr_t byte = 0; byte < kWord; ++byte)
                restored[byte] = is_kept(word + byte) ? 0 : 0xFF;
            uint64_t mask = 0;
            std::memcpy(&mask, restored, sizeof mask);
            if (mask == ~uint64_t{0}) {
                if (!region)
                    region.emplace(Region{word, {}});
                region->image.push_back(read_word(word));
                continue;
            }
            if (region) {
                regions_.push_back(std::move(*region));
                region.reset();
            }
            if (mask != 0)
                shared_words_.push_back({word, read_word(word), mask});
        }
        if (region)
            regions_.push_back(std::move(*region));
    }
    return true;
}

void* ModuleObject::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace sim
