#include "board_files.h"

#include <dlfcn.h>

#include <filesystem>

// In the build tree: absolute paths. Installed: paths relative to the
// directory of the installed library.
#if !defined(HDMISIM_BUILD_DIR) || !defined(BUILD_KESTRIX_MODULE) || !defined(BUILD_SINK_EDID) || \
    !defined(INSTALLED_KESTRIX_MODULE) || !defined(INSTALLED_SINK_EDID)
#error "the build gives where the board's files are, in the build tree and installed"
#endif

namespace sim {
namespace {

namespace fs = std::filesystem;

// The directory this library was loaded from; empty when it cannot be told.
fs::path library_directory()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&library_directory), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::error_code error;
    fs::path library = fs::canonical(info.dli_fname, error);
    return error ? fs::path{} : library.parent_path();
}

struct Layout {
    fs::path directory;
    bool installed;
};

const Layout& layout()
{
    static const Layout found = [] {
        fs::path directory = library_directory();
        std::error_code error;
        fs::path build = fs::canonical(HDMISIM_BUILD_DIR, error);
        return Layout{directory, error || directory != build};
    }();
    return found;
}

std::string locate(const char* in_build_tree, const char* installed)
{
    const Layout& where = layout();
    if (!where.installed)
        return in_build_tree;
    return (where.directory / installed).lexically_normal().string();
}

}  // namespace

std::string kestrix_module_path() { return locate(BUILD_KESTRIX_MODULE, INSTALLED_KESTRIX_MODULE); }

std::string default_sink_edid_path() { return locate(BUILD_SINK_EDID, INSTALLED_SINK_EDID); }

}  // namespace sim
