#include "edid_file.h"

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>

#include "board_config.h"

namespace sim {
namespace {

constexpr size_t kBlockSize = 128;

bool is_text(const std::string& content)
{
    for (unsigned char c : content)
        if (!std::isprint(c) && !std::isspace(c))
            return false;
    return true;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The bytes of a line made only of hex byte pairs, or nothing.
std::optional<std::vector<uint8_t>> hex_line(const std::string& line)
{
    std::vector<uint8_t> bytes;
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        if (i + 1 >= line.size())
            return std::nullopt;
        int high = hex_digit(line[i]);
        int low = hex_digit(line[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        i += 2;
    }
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

}  // namespace

std::vector<uint8_t> parse_edid_bytes(const std::string& content, const std::string& name)
{
    if (!is_text(content)) {
        if (content.size() % kBlockSize != 0)
            throw ConfigError(name + ": a binary EDID is made of 128-byte blocks, this one has " +
                              std::to_string(content.size()) + " bytes");
        return {content.begin(), content.end()};
    }
    std::vector<uint8_t> bytes;
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line))
        if (auto more = hex_line(line))
            bytes.insert(bytes.end(), more->begin(), more->end());
    if (bytes.empty())
        throw ConfigError(name + ": neither a binary EDID nor hex text (no line of hex byte pairs)");
    return bytes;
}

std::vector<uint8_t> load_edid_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw ConfigError("cannot read the EDID file " + path);
    std::stringstream content;
    content << file.rdbuf();
    return parse_edid_bytes(content.str(), path);
}

}  // namespace sim
