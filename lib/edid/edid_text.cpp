#include "edid_text.h"

#include <string_view>

#include "edid_file.h"

namespace edid_file {
namespace {

struct Line {
    size_t number;  // counted from 1
    std::string_view text;
};

std::vector<Line> lines_of(std::string_view text)
{
    std::vector<Line> lines;
    size_t number = 1;
    for (size_t start = 0; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back({number, text.substr(start, end - start)});
        start = end + 1;
    }
    return lines;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The words of a line, split at blanks and commas; the brackets and the
// semicolon around a list of bytes in code are not part of its words.
std::vector<std::string_view> words_of(std::string_view line)
{
    std::vector<std::string_view> words;
    for (size_t i = 0; i < line.size();) {
        while (i < line.size() && (is_blank(line[i]) || line[i] == ','))
            ++i;
        const size_t start = i;
        while (i < line.size() && !is_blank(line[i]) && line[i] != ',')
            ++i;
        std::string_view word = line.substr(start, i - start);
        while (!word.empty() && std::string_view("[{(").find(word.front()) != std::string_view::npos)
            word.remove_prefix(1);
        while (!word.empty() && std::string_view("]});").find(word.back()) != std::string_view::npos)
            word.remove_suffix(1);
        if (!word.empty())
            words.push_back(word);
    }
    return words;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool all_hex(std::string_view word)
{
    for (char c : word)
        if (hex_digit(c) < 0)
            return false;
    return !word.empty();
}

bool all_decimal(std::string_view word)
{
    for (char c : word)
        if (c < '0' || c > '9')
            return false;
    return !word.empty();
}

bool has_hex_prefix(std::string_view word) { return word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'); }

// A word a data line is made of: hex digits, with or without "0x".
bool is_number(std::string_view word) { return all_hex(word) || (has_hex_prefix(word) && all_hex(word.substr(2))); }

// One byte as "0x" and one or two digits, or a run of byte pairs.
bool is_hex_bytes(std::string_view word)
{
    if (has_hex_prefix(word))
        return word.size() <= 4 && all_hex(word.substr(2));
    return all_hex(word) && word.size() % 2 == 0;
}

// A line is data when most of its words are numbers, or when its one word
// is bytes or a hex number too long for a word of a heading; other lines
// (headings, notes) are ignored.
bool is_data_line(const std::vector<std::string_view>& words)
{
    constexpr size_t kLongestHeadingWord = 8;
    if (words.size() == 1)
        return is_hex_bytes(words[0]) || (all_hex(words[0]) && words[0].size() > kLongestHeadingWord);
    size_t numbers = 0;
    for (std::string_view word : words)
        numbers += is_number(word) ? 1 : 0;
    return 2 * numbers > words.size();
}

enum class Radix { hex, decimal };

// Bytes in decimal are a list: every line of them separated by commas, every
// word decimal digits, and some word not two digits wide (in hex every byte
// is, or is a run of pairs or has "0x"; an EDID's header, 0 and 255, is never
// two digits wide in decimal).
Radix radix_of(const std::vector<Line>& lines)
{
    bool narrow_or_wide = false;
    for (const Line& line : lines) {
        const std::vector<std::string_view> words = words_of(line.text);
        if (!is_data_line(words))
            continue;
        if (line.text.find(',') == std::string_view::npos)
            return Radix::hex;
        for (std::string_view word : words) {
            if (!all_decimal(word))
                return Radix::hex;
            narrow_or_wide = narrow_or_wide || word.size() != 2;
        }
    }
    return narrow_or_wide ? Radix::decimal : Radix::hex;
}

[[noreturn]] void refuse_line(const std::string& name, const Line& line, const char* kind, std::string_view word)
{
    const std::string_view text = line.text.substr(0, line.text.find_last_not_of(" \t\r") + 1);
    throw EdidFileError(name + ": line " + std::to_string(line.number) + " is " + kind +
                        " bytes with a malformed one, \"" + std::string(word) + "\": " + std::string(text));
}

void add_line(const Line& line, Radix radix, const std::string& name, std::vector<uint8_t>* bytes)
{
    const std::vector<std::string_view> words = words_of(line.text);
    if (!is_data_line(words))
        return;
    for (std::string_view word : words) {
        if (radix == Radix::decimal) {
            if (!all_decimal(word) || word.size() > 3 || std::stoi(std::string(word)) > 0xFF)
                refuse_line(name, line, "decimal", word);
            bytes->push_back(static_cast<uint8_t>(std::stoi(std::string(word))));
            continue;
        }
        if (!is_hex_bytes(word))
            refuse_line(name, line, "hex", word);
        if (has_hex_prefix(word)) {
            int value = 0;
            for (char c : word.substr(2))
                value = value * 16 + hex_digit(c);
            bytes->push_back(static_cast<uint8_t>(value));
            continue;
        }
        for (size_t i = 0; i < word.size(); i += 2)
            bytes->push_back(static_cast<uint8_t>(hex_digit(word[i]) * 16 + hex_digit(word[i + 1])));
    }
}

// edid-decode prints its hex block below this heading and ends it with a
// line of dashes; its decode follows, whose lines are not data even where
// they look so.
constexpr std::string_view kEdidDecodeHeading = "edid-decode (hex):";

bool is_dashes(std::string_view text)
{
    text = trimmed(text);
    return text.size() >= 4 && text.find_first_not_of('-') == std::string_view::npos;
}

// The lines of edid-decode's hex block, or all lines for any other text.
std::vector<Line> hex_block_of(const std::vector<Line>& lines)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (trimmed(lines[i].text) != kEdidDecodeHeading)
            continue;
        std::vector<Line> block;
        for (size_t k = i + 1; k < lines.size() && !is_dashes(lines[k].text); ++k)
            block.push_back(lines[k]);
        return block;
    }
    return lines;
}

// xrandr --props prints an output's EDID as its property "EDID:", indented
// under the output, with the bytes below it, 16 to a line in one word. Other
// properties may hold hex too; only the EDID's lines are read.
bool is_one_hex_run(std::string_view text)
{
    const std::vector<std::string_view> words = words_of(text);
    return words.size() == 1 && all_hex(words[0]) && words[0].size() % 2 == 0;
}

bool is_xrandr_heading(const std::vector<Line>& lines, size_t i)
{
    return trimmed(lines[i].text) == "EDID:" && is_blank(lines[i].text.front()) && i + 1 < lines.size() &&
           is_one_hex_run(lines[i + 1].text);
}

// The lines of the one EDID property of xrandr's output; none when the text
// is not xrandr's.
std::vector<Line> xrandr_edid_of(const std::vector<Line>& lines, const std::string& name)
{
    std::vector<Line> property;
    std::vector<size_t> headings;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!is_xrandr_heading(lines, i))
            continue;
        headings.push_back(lines[i].number);
        for (++i; i < lines.size() && is_one_hex_run(lines[i].text); ++i)
            property.push_back(lines[i]);
        --i;
    }
    if (headings.size() > 1) {
        std::string numbers;
        for (size_t number : headings)
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(number);
        throw EdidFileError(name + ": xrandr's output with the EDIDs of " + std::to_string(headings.size()) +
                            " outputs (lines " + numbers + "): keep the one of the display wanted");
    }
    return property;
}

}  // namespace

std::vector<uint8_t> parse_edid_text(const std::string& text, const std::string& name)
{
    const std::vector<Line> all = lines_of(text);
    std::vector<Line> lines = xrandr_edid_of(all, name);
    if (lines.empty())
        lines = hex_block_of(all);
    const Radix radix = radix_of(lines);
    std::vector<uint8_t> bytes;
    for (const Line& line : lines)
        add_line(line, radix, name, &bytes);
    if (bytes.empty())
        throw EdidFileError(name + ": neither a binary EDID nor hex text (no line of hex byte pairs)");
    return bytes;
}

}  // namespace edid_file
