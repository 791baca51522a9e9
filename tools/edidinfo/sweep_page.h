// The sweep as a page to look at: one self-contained HTML file (its style
// and charts inline, nothing fetched), with the summary as tables and bar
// charts (signalling, modes chosen, findings per check, extension notes) and,
// for each finding, the first displays that have it with their file names.
// The page carries the summary it draws in a machine-readable element,
// <script type="application/json" id="sweep-summary">, the --json summary's
// object.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sweep.h"

namespace edidinfo {

class SweepPage {
public:
    // The displays named for each finding, at most.
    static constexpr size_t kExamples = 5;

    // Keeps the file among the first displays of each of its findings.
    void add(const SweepResult& result);
    // The page of a sweep whose summary (SweepSummary::json()'s "summary")
    // is given; interrupted: SIGINT stopped it.
    std::string html(const nlohmann::json& summary, bool interrupted) const;

private:
    struct Example {
        std::string path;
        std::string detail;
    };
    std::map<std::string, std::vector<Example>> examples_;  // by the summary's label
};

}  // namespace edidinfo
