#include "edid_file.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "edid_text.h"

namespace edid_file {
namespace {

constexpr size_t kBlockSize = 128;
// E-EDID: a base block and at most 255 extensions, as its one-byte count allows.
constexpr size_t kMaxBlocks = 256;
constexpr size_t kMaxEdidBytes = kMaxBlocks * kBlockSize;
// Hex text of the longest EDID, with room for headings and notes: a file
// beyond this is not an EDID, and reading stops there.
constexpr size_t kMaxHexTextBytes = 1 << 20;
constexpr size_t kReadChunk = 65536;

// Text has no NUL and no control character but blanks and line ends, and
// some ASCII; a byte above 0x7F may be Latin-1 or UTF-8 in a heading. A
// binary EDID has NUL bytes (its header begins and ends with one); a memory
// of bytes above 0x7F alone (blank, all 0xFF) is binary too. Nothing is
// no binary EDID, so it is refused as text.
bool is_text(const std::string& content)
{
    bool ascii = false;
    for (unsigned char c : content) {
        const bool space = c == ' ' || (c >= '\t' && c <= '\r');
        if ((c < 0x20 && !space) || c == 0x7F)
            return false;
        ascii = ascii || c < 0x80;
    }
    return ascii || content.empty();
}

std::string too_long(const std::string& name)
{
    return name + ": more than " + std::to_string(kMaxBlocks) + " blocks of " + std::to_string(kBlockSize) +
           " bytes, longer than any EDID";
}

// what: "the EDID file PATH" or "standard input".
std::string cannot_read(const std::string& what, int error) { return "cannot read " + what + ": " + strerror(error); }

// Up to limit bytes of fd, to its end. Every wait is a poll, which a signal
// cuts short whatever the handler's flags say (a read would be restarted):
// a program that stops on SIGINT is not held by a pipe nobody writes to.
std::string read_to_end(int fd, const std::string& what, size_t limit)
{
    std::string content;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, -1) < 0) {
            if (errno == EINTR)
                throw EdidReadInterrupted("waiting for " + what + " gave way to a signal");
            throw EdidFileError(cannot_read(what, errno));
        }
        const size_t had = content.size();
        content.resize(std::min(limit, had + kReadChunk));
        const ssize_t n = read(fd, content.data() + had, content.size() - had);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            content.resize(had);
            continue;
        }
        if (n < 0)
            throw EdidFileError(cannot_read(what, errno));
        content.resize(had + static_cast<size_t>(n));
        if (n == 0 || content.size() == limit)
            return content;
    }
}

}  // namespace

std::vector<uint8_t> parse_edid_bytes(const std::string& content, const std::string& name)
{
    if (!is_text(content)) {
        if (content.size() > kMaxEdidBytes)
            throw EdidFileError(too_long(name));
        if (content.size() % kBlockSize != 0)
            throw EdidFileError(name + ": a binary EDID is made of 128-byte blocks, this one has " +
                                std::to_string(content.size()) + " bytes");
        return {content.begin(), content.end()};
    }
    if (content.size() > kMaxHexTextBytes)
        throw EdidFileError(name + ": more than " + std::to_string(kMaxHexTextBytes) +
                            " bytes of hex text, longer than any EDID");
    std::vector<uint8_t> bytes = parse_edid_text(content, name);
    if (bytes.size() > kMaxEdidBytes)
        throw EdidFileError(too_long(name));
    return bytes;
}

std::vector<uint8_t> load_edid_file(const std::string& path)
{
    if (path.empty())
        throw EdidFileError("an empty path names no EDID file");
    if (path == "-")
        return parse_edid_bytes(read_to_end(STDIN_FILENO, "standard input", kMaxHexTextBytes + 1), "standard input");
    // Opened without waiting for a pipe's writer (the wait is read_to_end's),
    // then read as any file.
    const std::string what = "the EDID file " + path;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw EdidFileError(cannot_read(what, errno));
    std::string content;
    try {
        if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) < 0)
            throw EdidFileError(cannot_read(what, errno));
        content = read_to_end(fd, what, kMaxHexTextBytes + 1);
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    return parse_edid_bytes(content, path);
}

}  // namespace edid_file
