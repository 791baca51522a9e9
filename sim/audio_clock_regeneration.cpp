#include "audio_clock_regeneration.h"

#include <array>
#include <cstdlib>

namespace sim {
namespace {

// HDMI 1.3a's table of recommended N (section 7.2) for 32, 44.1 and 48 kHz;
// 88.2, 176.4, 96 and 192 kHz take twice or four times the N of their base
// rate. Clocks in kHz; the 1.001 variants as the table rounds them.
struct NRow {
    unsigned clock_khz;
    std::array<unsigned, 3> n;  // 32, 44.1, 48 kHz
};

constexpr std::array<NRow, 10> kRecommended = {{
    {25175, {4576, 7007, 6864}},    // 25.2 / 1.001
    {25200, {4096, 6272, 6144}},
    {27000, {4096, 6272, 6144}},
    {27027, {4096, 6272, 6144}},    // 27 * 1.001
    {54000, {4096, 6272, 6144}},
    {54054, {4096, 6272, 6144}},    // 54 * 1.001
    {74176, {11648, 17836, 11648}}, // 74.25 / 1.001
    {74250, {4096, 6272, 6144}},
    {148352, {11648, 8918, 5824}},  // 148.5 / 1.001
    {148500, {4096, 6272, 6144}},
}};
constexpr std::array<unsigned, 3> kOtherClocks = {4096, 6272, 6144};
constexpr std::array<unsigned, 3> kBaseRates = {32000, 44100, 48000};

// A clock counts as a table clock within 0.05%, closer than the 0.1% that
// separates a clock from its 1.001 variant.
bool same_clock(unsigned measured_khz, unsigned table_khz)
{
    return std::abs(static_cast<long>(measured_khz) - static_cast<long>(table_khz)) * 2000 <=
           static_cast<long>(table_khz);
}

}  // namespace

unsigned recommended_acr_n(unsigned tmds_clock_khz, unsigned sample_rate_hz)
{
    const std::array<unsigned, 3>* row = &kOtherClocks;
    for (const NRow& candidate : kRecommended)
        if (same_clock(tmds_clock_khz, candidate.clock_khz))
            row = &candidate.n;
    for (size_t base = 0; base < kBaseRates.size(); ++base)
        for (unsigned multiple : {1u, 2u, 4u})
            if (sample_rate_hz == kBaseRates[base] * multiple)
                return (*row)[base] * multiple;
    return 0;
}

}  // namespace sim
