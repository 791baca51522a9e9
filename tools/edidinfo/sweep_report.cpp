#include "sweep_report.h"

#include <algorithm>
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

}  // namespace

std::string SweepLine(const SweepResult& result)
{
    if (!result.error.empty())
        return result.path + ": not swept: " + result.error;
    std::string line = result.path + ": " + (result.readable ? "read" : "unreadable") + ", " +
                       (result.hdmi ? "HDMI" : "DVI") + ", " + ModeName(result.mode);
    for (const Finding& finding : result.findings)
        line += "; " + finding.text + (finding.detail.empty() ? "" : " (" + finding.detail + ")");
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
    ++modes_[result.mode];
    std::set<std::string> texts;
    for (const Finding& finding : result.findings)
        texts.insert(finding.text);
    for (const std::string& text : texts)
        ++findings_[text];
}

std::string SweepSummary::table() const
{
    std::string out = "summary\n";
    out += Row("files", files_);
    out += Row("not swept", notSwept_);
    out += Row("read", read_);
    out += Row("unreadable", unreadable_);
    out += Row("HDMI", hdmi_);
    out += Row("DVI", dvi_);
    out += "mode\n";
    for (const auto& [mode, count] : modes_)
        out += Row(ModeName(mode), count);
    out += "finding\n";
    // The most frequent first.
    std::vector<std::pair<std::string, size_t>> findings(findings_.begin(), findings_.end());
    std::stable_sort(findings.begin(), findings.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [text, count] : findings)
        out += Row(text, count);
    return out;
}

nlohmann::json SweepSummary::json() const
{
    nlohmann::json modes = nlohmann::json::object();
    for (const auto& [mode, count] : modes_)
        modes[ModeName(mode)] = count;
    return {{"summary",
             {{"files", files_},
              {"not_swept", notSwept_},
              {"read", read_},
              {"unreadable", unreadable_},
              {"hdmi", hdmi_},
              {"dvi", dvi_},
              {"modes", modes},
              {"findings", findings_}}}};
}

}  // namespace edidinfo
