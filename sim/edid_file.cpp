#include "edid_file.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "board_config.h"

namespace sim {
namespace {

constexpr size_t kBlockSize = 128;
// E-EDID: a base block and at most 255 extensions, as its one-byte count allows.
constexpr size_t kMaxBlocks = 256;
constexpr size_t kMaxEdidBytes = kMaxBlocks * kBlockSize;
// Hex text of the longest EDID, with room for headings and notes: a file
// beyond this is not an EDID, and reading stops there.
constexpr size_t kMaxHexTextBytes = 1 << 20;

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

bool is_hex(const std::string& word)
{
    for (char c : word)
        if (hex_digit(c) < 0)
            return false;
    return true;
}

bool is_byte_run(const std::string& word) { return is_hex(word) && word.size() % 2 == 0; }

std::string too_long(const std::string& name)
{
    return name + ": more than " + std::to_string(kMaxBlocks) + " blocks of " + std::to_string(kBlockSize) +
           " bytes, longer than any EDID";
}

// A line of hex text is data when most of its words are hex numbers, or
// when its one word is a run of byte pairs or a hex number too long for a
// word of a heading; other lines (headings, notes) are ignored. A data line
// is byte pairs throughout: one that is not (a lost digit, a stray
// character) would shift every byte after it, so it is refused.
bool is_data_line(const std::vector<std::string>& words)
{
    constexpr size_t kLongestHeadingWord = 8;
    if (words.size() == 1)
        return is_byte_run(words[0]) || (is_hex(words[0]) && words[0].size() > kLongestHeadingWord);
    size_t hex_words = 0;
    for (const auto& word : words)
        hex_words += is_hex(word) ? 1 : 0;
    return 2 * hex_words > words.size();
}

void add_hex_line(const std::string& line, size_t number, const std::string& name, std::vector<uint8_t>* bytes)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    if (!is_data_line(words))
        return;
    for (const auto& word : words) {
        if (!is_byte_run(word))
            throw ConfigError(name + ": line " + std::to_string(number) + " is hex bytes with a malformed one, \"" +
                              word + "\": " + line.substr(0, line.find_last_not_of(" \t\r") + 1));
        for (size_t i = 0; i < word.size(); i += 2)
            bytes->push_back(static_cast<uint8_t>(hex_digit(word[i]) * 16 + hex_digit(word[i + 1])));
    }
}

// Up to count more bytes of the stream, appended to content.
void read_more(std::istream& in, size_t count, std::string* content)
{
    size_t had = content->size();
    content->resize(had + count);
    in.read(content->data() + had, static_cast<std::streamsize>(count));
    content->resize(had + static_cast<size_t>(in.gcount()));
}

}  // namespace

std::vector<uint8_t> parse_edid_bytes(const std::string& content, const std::string& name)
{
    if (!is_text(content)) {
        if (content.size() > kMaxEdidBytes)
            throw ConfigError(too_long(name));
        if (content.size() % kBlockSize != 0)
            throw ConfigError(name + ": a binary EDID is made of 128-byte blocks, this one has " +
                              std::to_string(content.size()) + " bytes");
        return {content.begin(), content.end()};
    }
    std::vector<uint8_t> bytes;
    std::istringstream lines(content);
    std::string line;
    for (size_t number = 1; std::getline(lines, line); ++number)
        add_hex_line(line, number, name, &bytes);
    if (bytes.empty())
        throw ConfigError(name + ": neither a binary EDID nor hex text (no line of hex byte pairs)");
    if (bytes.size() > kMaxEdidBytes)
        throw ConfigError(too_long(name));
    return bytes;
}

std::vector<uint8_t> load_edid_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw ConfigError("cannot read the EDID file " + path);
    // Read as a stream (a pipe works as a file does) and never past what an
    // EDID can be: a byte more than the longest binary one, and for hex text
    // a byte more than its bound.
    std::string content;
    read_more(file, kMaxEdidBytes + 1, &content);
    if (content.size() > kMaxEdidBytes && is_text(content))
        read_more(file, kMaxHexTextBytes + 1 - content.size(), &content);
    if (content.size() > kMaxHexTextBytes)
        throw ConfigError(path + ": more than " + std::to_string(kMaxHexTextBytes) +
                          " bytes of hex text, longer than any EDID");
    if (file.bad())
        throw ConfigError("cannot read the EDID file " + path);
    return parse_edid_bytes(content, path);
}

}  // namespace sim
