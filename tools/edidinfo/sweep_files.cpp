#include "sweep_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace edidinfo {
namespace {

namespace fs = std::filesystem;

void Skip(const std::string& path, const std::string& why, SweepFiles& out)
{
    fprintf(stderr, "edidinfo: %s: %s\n", path.c_str(), why.c_str());
    out.complete = false;
}

// A regular file that can be read is taken; anything else is named.
void TakeFile(const std::string& path, const fs::file_status& status, std::vector<std::string>& into, SweepFiles& out)
{
    if (!fs::is_regular_file(status))
        return Skip(path, "not a regular file, skipped", out);
    if (faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0)
        return Skip(path, std::string("cannot read the file: ") + strerror(errno), out);
    into.push_back(path);
}

// The folder's files below it into found; each folder that cannot be read
// is named, and the rest of the tree is still taken. Links to folders are
// not followed, so that a link cannot make the walk go round.
void TakeFolder(const fs::path& folder, std::vector<std::string>& found, SweepFiles& out)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return Skip(folder.string(), "cannot read the folder: " + error.message(), out);
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        const fs::path path = it->path();
        std::error_code status_error;
        const fs::file_status own = it->symlink_status(status_error);
        const fs::file_status target = fs::is_symlink(own) ? it->status(status_error) : own;
        if (status_error)
            Skip(path.string(), "cannot read the file: " + status_error.message(), out);
        else if (fs::is_directory(own))
            TakeFolder(path, found, out);
        else if (fs::is_directory(target))
            Skip(path.string(), "a link to a folder, not followed", out);
        else if (fs::is_regular_file(target))
            TakeFile(path.string(), target, found, out);
        else
            Skip(path.string(), "not a regular file, skipped", out);
    }
    if (error)
        Skip(folder.string(), "cannot read the folder: " + error.message(), out);
}

}  // namespace

SweepFiles CollectSweepFiles(const std::vector<std::string>& paths)
{
    SweepFiles out;
    for (const std::string& path : paths) {
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (!fs::exists(status)) {
            Skip(path, error && error != std::errc::no_such_file_or_directory ? error.message() : "no such file or folder",
                 out);
            continue;
        }
        if (!fs::is_directory(status)) {
            TakeFile(path, status, out.files, out);
            continue;
        }
        std::vector<std::string> found;
        TakeFolder(path, found, out);
        std::sort(found.begin(), found.end());
        out.files.insert(out.files.end(), found.begin(), found.end());
    }
    return out;
}

}  // namespace edidinfo
