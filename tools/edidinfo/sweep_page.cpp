/*
 * Builds the sweep's HTML page as one string from two sources. Results handed to add() leave only
 * a few example displays per finding, while the counts come from the summary object passed to
 * html(). The two meet on the finding's label: add() files examples under SummaryLabel(), the
 * function that also makes the keys of the summary's "findings", so a label made any other way
 * would find no examples. Text from the data passes through Escaped() on its way into markup, and
 * through ScriptText() in the embedded JSON.
 */
#include "sweep_page.h"

#include <algorithm>
#include <cmath>

#include "sweep_report.h"

namespace edidinfo {
namespace {

constexpr int kBarWidth = 420;
constexpr int kBarHeight = 16;

constexpr const char* kHdmiColour = "#3b7dd8";
constexpr const char* kDviColour = "#8a63d2";
constexpr const char* kModeColour = "#2e9e6b";
constexpr const char* kErrorColour = "#d64541";
constexpr const char* kWarningColour = "#e0a526";
constexpr const char* kNoteColour = "#5d6d7e";

constexpr const char* kStyle = R"(
body { font-family: sans-serif; margin: 2em; color: #222; background: #fff; }
h1 { font-size: 1.6em; } h2 { font-size: 1.25em; margin-top: 1.6em; } h3 { font-size: 1em; margin-bottom: 0.3em; }
table { border-collapse: collapse; }
table.counts th, table.counts td { padding: 0.2em 1em 0.2em 0; text-align: left; }
table.counts td { text-align: right; }
table.chart th { font-weight: normal; text-align: left; padding: 0.15em 1em 0.15em 0; max-width: 40em; }
table.chart td { white-space: nowrap; }
table.chart svg { vertical-align: middle; }
.count { margin-left: 0.4em; }
ul { margin-top: 0.2em; } code { font-size: 0.95em; }
.none { color: #777; }
)";

// Works a character at a time, so the "&" of an entity just written is not escaped again. Both
// kinds of quote are replaced because labels also go into attribute values; bytes of multibyte
// characters pass through unchanged.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// The label is held raw and escaped by Chart(); the colour is written as it is and not owned, so
// it has to point at a string that outlives the bar.
struct Bar {
    std::string label;
    size_t count;
    const char* colour;
};

// A horizontal bar a row, its length the count's share of the largest.
std::string Chart(const std::string& id, const std::vector<Bar>& bars)
{
    if (bars.empty())
        return "<p class=\"none\">none</p>\n";
    size_t most = 0;
    for (const Bar& bar : bars)
        most = std::max(most, bar.count);
    std::string out = "<table class=\"chart\" id=\"chart-" + id + "\">\n";
    for (const Bar& bar : bars) {
        // A count above zero gets at least one pixel, so that a rare finding stays visible: with a
        // largest count of 1000, a count of 1 gives 0.42, which rounds to 0 and is raised to 1,
        // while 500 gives 210. When every count is zero the division is skipped.
        const long width = most == 0 ? 0
                                     : std::max(bar.count > 0 ? 1L : 0L,
                                                std::lround(static_cast<double>(bar.count) * kBarWidth / most));
        const std::string count = std::to_string(bar.count);
        out += "<tr class=\"bar\" data-label=\"" + Escaped(bar.label) + "\" data-count=\"" + count + "\"><th>" +
               Escaped(bar.label) + "</th><td><svg width=\"" + std::to_string(kBarWidth) + "\" height=\"" +
               std::to_string(kBarHeight) + "\"><rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) +
               "\" height=\"" + std::to_string(kBarHeight) + "\" fill=\"" + bar.colour +
               "\"/></svg><span class=\"count\">" + count + "</span></td></tr>\n";
    }
    return out + "</table>\n";
}

// Relies on the prefix SummaryLabel() puts before a finding that has a severity. A label with
// neither prefix, such as that of a check of the choice, gets the note colour.
const char* FindingColour(const std::string& label)
{
    if (label.starts_with("error: "))
        return kErrorColour;
    if (label.starts_with("warning: "))
        return kWarningColour;
    return kNoteColour;
}

// The rows of a JSON object of counts, the most frequent first.
std::vector<std::pair<std::string, size_t>> ByCount(const nlohmann::json& counts)
{
    std::vector<std::pair<std::string, size_t>> rows;
    for (const auto& [label, count] : counts.items())
        rows.emplace_back(label, count.get<size_t>());
    // The object's items come in key order and the sort is stable, so equal counts stay in label
    // order: a 2, b 5, c 2 becomes b, a, c.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return rows;
}

// The second of each pair must be a key of the summary object, since at() throws on a missing one.
std::string CountsTable(const nlohmann::json& summary)
{
    const std::pair<const char*, const char*> rows[] = {
        {"files", "files"}, {"not swept", "not_swept"}, {"read", "read"},
        {"unreadable", "unreadable"}, {"HDMI", "hdmi"}, {"DVI", "dvi"},
    };
    std::string out = "<table class=\"counts\" id=\"counts\">\n";
    for (const auto& [label, key] : rows)
        out += "<tr data-key=\"" + std::string(key) + "\"><th>" + label + "</th><td>" +
               std::to_string(summary.at(key).get<size_t>()) + "</td></tr>\n";
    return out + "</table>\n";
}

// The JSON as a script element's text: "</" would end the element.
std::string ScriptText(const nlohmann::json& data)
{
    std::string text = data.dump();
    // "<\/" is a valid JSON escape for the same two characters, so a parser reads the original
    // text back. The step of 3 passes over the replacement just written.
    for (size_t at = 0; (at = text.find("</", at)) != std::string::npos; at += 3)
        text.replace(at, 2, "<\\/");
    return text;
}

}  // namespace

void SweepPage::add(const SweepResult& result)
{
    for (const Finding& finding : result.findings) {
        std::vector<Example>& first = examples_[SummaryLabel(finding)];
        // One display can have several findings with the same label, but they arrive together in
        // one call, so comparing with the last path is enough to name it once, with the detail of
        // its first such finding. The order of the calls decides which displays are kept.
        if (first.size() < kExamples && (first.empty() || first.back().path != result.path))
            first.push_back({result.path, finding.detail});
    }
}

std::string SweepPage::html(const nlohmann::json& summary, bool interrupted) const
{
    const size_t files = summary.at("files").get<size_t>();
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>EDID sweep of " +
                      std::to_string(files) + " files</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    out += "<h1>EDID compatibility sweep</h1>\n<p>What the choice swept, <code>" +
           Escaped(summary.at("choice").get<std::string>()) +
           "</code>, decides for each display, and what the display receives: " + std::to_string(files) + " files" +
           (interrupted ? ", the sweep stopped by SIGINT" : "") + ".</p>\n";
    out += "<h2>Summary</h2>\n" + CountsTable(summary);

    out += "<h2>Signalling</h2>\n" + Chart("signalling", {{"HDMI", summary.at("hdmi").get<size_t>(), kHdmiColour},
                                                          {"DVI", summary.at("dvi").get<size_t>(), kDviColour}});
    std::vector<Bar> modes;
    for (const auto& [mode, count] : ByCount(summary.at("modes")))
        modes.push_back({mode, count, kModeColour});
    out += "<h2>Modes chosen</h2>\n" + Chart("modes", modes);

    const std::vector<std::pair<std::string, size_t>> findings = ByCount(summary.at("findings"));
    std::vector<Bar> checks;
    std::vector<Bar> extensions;
    for (const auto& [label, count] : findings) {
        checks.push_back({label, count, FindingColour(label)});
        // Compares the whole label, so only a note without a severity prefix matches. Such a note
        // appears in both charts, scaled here against the largest extension count alone.
        if (label == kCeaChecksumNote || label == kExtensionChecksumNote)
            extensions.push_back({label, count, kNoteColour});
    }
    out += "<h2>Findings per check</h2>\n<p>Displays with at least one finding of the check; the link analyser's "
           "values counted as #.</p>\n" +
           Chart("findings", checks);
    out += "<h2>Extension notes</h2>\n" + Chart("extensions", extensions);

    out += "<h2>Displays with each finding</h2>\n";
    if (findings.empty())
        out += "<p class=\"none\">none</p>\n";
    // The count is the full number of displays, the list at most kExamples of them: 12 gives "12
    // displays, the first 5:", and 1 gives "1 display:".
    for (const auto& [label, count] : findings) {
        out += "<section class=\"finding\" data-label=\"" + Escaped(label) + "\">\n<h3>" + Escaped(label) + "</h3>\n<p>" +
               std::to_string(count) + (count == 1 ? " display" : " displays") +
               (count > kExamples ? ", the first " + std::to_string(kExamples) : std::string()) + ":</p>\n<ul>\n";
        // A lookup that adds nothing, as this method is const; a label without examples gets an
        // empty list.
        const auto first = examples_.find(label);
        if (first != examples_.end())
            for (const Example& example : first->second)
                out += "<li><code>" + Escaped(example.path) + "</code>" +
                       (example.detail.empty() ? "" : " (" + Escaped(example.detail) + ")") + "</li>\n";
        out += "</ul>\n</section>\n";
    }
    // Entities are not decoded inside a script element, so Escaped() would corrupt the JSON here.
    out += "<script type=\"application/json\" id=\"sweep-summary\">" + ScriptText(summary) + "</script>\n";
    return out + "</body>\n</html>\n";
}

}  // namespace edidinfo
