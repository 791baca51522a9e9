// The kestrix object as the simulated kernel loads it: mapped into the
// process by the dynamic loader once, then kept. Every load after the first
// puts back the writable data the loader gave the object (its .data as
// built, its .bss zeroed), so that each insmod starts the module from the
// state a fresh load gives it, as a kernel module's sections are on every
// load, without mapping and relocating the object again. The fuzzer's
// coverage counters in it, and its table of them, are the fuzzer's, not the
// module's: a load leaves them as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class ModuleObject {
public:
    explicit ModuleObject(std::string path) : path_(std::move(path)) {}
    ModuleObject(const ModuleObject&) = delete;
    ModuleObject& operator=(const ModuleObject&) = delete;

    // Makes the object's data as a fresh load leaves it; false with `error`
    // set when the object cannot be loaded.
    bool load(std::string& error);
    // The address of one of the object's symbols, or null (after load).
    void* symbol(const char* name) const;

private:
    struct Region {
        uintptr_t start;
        std::vector<uint64_t> image;  // whole words
    };
    // A word that holds both bytes to put back and bytes a load leaves.
    struct SharedWord {
        uintptr_t address;
        uint64_t image;
        uint64_t restored;  // the mask of the bytes put back
    };
    struct Span {
        uintptr_t start;
        size_t size;
    };

    bool record_regions(std::string& error);
    // The object file's sections that a load leaves as they are, where the
    // object is loaded at base.
    bool find_kept(uintptr_t base, std::vector<Span>& kept, std::string& error) const;

    std::string path_;
    void* handle_ = nullptr;
    // The writable data, as first loaded, less what a load leaves.
    std::vector<Region> regions_;
    std::vector<SharedWord> shared_words_;
};

}  // namespace sim
