#include "sweep_report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <vector>

namespace edidinfo {
namespace {

std::string Row(const std::string& label, size_t count)
{
    char text[160];
    snprintf(text, sizeof text, "  %-44s %8zu\n", label.c_str(), count);
    return text;
}

// Long texts: the count first.
std::string CountedRow(const std::string& label, size_t count)
{
    char text[32];
    snprintf(text, sizeof text, "  %8zu  ", count);
    return text + label + "\n";
}

// "error: TEXT" for what the display receives, the text alone for the
// sweep's checks of the choice.
std::string Label(const Finding& finding)
{
    return finding.severity ? std::string(sim::severity_text(*finding.severity)) + ": " + finding.text : finding.text;
}

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Where the number at `at` ends: "0x" and hex digits, or decimal digits with
// a fraction.
size_t NumberEnd(const std::string& text, size_t at)
{
    size_t end = at;
    if (text.compare(at, 2, "0x") == 0) {
        for (end += 2; end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]));)
            ++end;
        return end;
    }
    while (end < text.size() &&
           (IsDigit(text[end]) || (text[end] == '.' && end + 1 < text.size() && IsDigit(text[end + 1]))))
        ++end;
    return end;
}

// The analyser's sentence with its values as "#", so that the summary counts
// the displays a check found something in, whatever the values: "The line
// rate of # kHz is outside the display's range of # to # kHz." Numbers that
// belong to a name stay: "CEA-861", "PB1", "YCbCr 4:2:2".
std::string WithoutValues(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (!IsDigit(text[i])) {
            out += text[i++];
            continue;
        }
        const size_t end = NumberEnd(text, i);
        const char before = i == 0 ? ' ' : text[i - 1];
        const bool name = std::isalpha(static_cast<unsigned char>(before)) || before == '-' || before == ':' ||
                          (end < text.size() && text[end] == ':');
        if (name)
            out.append(text, i, end - i);
        else
            out += '#';
        i = end;
    }
    return out;
}

}  // namespace

std::string SummaryLabel(const Finding& finding)
{
    return finding.severity ? std::string(sim::severity_text(*finding.severity)) + ": " + WithoutValues(finding.text)
                            : finding.text;
}

std::string SweepLine(const SweepResult& result)
{
    if (!result.error.empty())
        return result.path + ": not swept: " + result.error;
    std::string line = result.path + ": " + (result.readable ? "read" : "unreadable") + ", " +
                       (result.hdmi ? "HDMI" : "DVI") + ", " + result.modeName;
    for (const Finding& finding : result.findings)
        line += "; " + Label(finding) + (finding.detail.empty() ? "" : " (" + finding.detail + ")");
    return line;
}

void SweepSummary::add(const SweepResult& result)
{
    ++files_;
    if (!result.error.empty()) {
        ++notSwept_;
        return;
    }
    ++(result.readable ? read_ : unreadable_);
    ++(result.hdmi ? hdmi_ : dvi_);
    ++modes_[{result.mode, result.modeName}];
    std::set<std::string> texts;
    for (const Finding& finding : result.findings)
        texts.insert(SummaryLabel(finding));
    for (const std::string& text : texts)
        ++findings_[text];
}

std::string SweepSummary::table() const
{
    std::string out = "summary\n";
    char choice[160];
    snprintf(choice, sizeof choice, "  %-44s %8s\n", "choice", ChoiceName(choice_));
    out += choice;
    out += Row("files", files_);
    out += Row("not swept", notSwept_);
    out += Row("read", read_);
    out += Row("unreadable", unreadable_);
    out += Row("HDMI", hdmi_);
    out += Row("DVI", dvi_);
    out += "mode\n";
    for (const auto& [mode, count] : modes_)
        out += Row(mode.second, count);
    out += "finding\n";
    // The most frequent first.
    std::vector<std::pair<std::string, size_t>> findings(findings_.begin(), findings_.end());
    std::stable_sort(findings.begin(), findings.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [text, count] : findings)
        out += CountedRow(text, count);
    return out;
}

nlohmann::json SweepSummary::json() const
{
    nlohmann::json modes = nlohmann::json::object();
    for (const auto& [mode, count] : modes_)
        modes[mode.second] = count;
    return {{"summary",
             {{"choice", ChoiceName(choice_)},
              {"files", files_},
              {"not_swept", notSwept_},
              {"read", read_},
              {"unreadable", unreadable_},
              {"hdmi", hdmi_},
              {"dvi", dvi_},
              {"modes", modes},
              {"findings", findings_}}}};
}

}  // namespace edidinfo
