// The sweep's page as a browser draws it: headless Chromium renders the page
// of a sweep over the sample EDIDs, and the figures it carries, the bars it
// draws and the screenshot are held to the sweep's JSON summary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "process_runner.h"

#ifndef EDIDINFO_PATH
#error "the build gives the path of edidinfo"
#endif
#ifndef EDID_SAMPLES_DIR
#error "the build gives the directory of the sample EDIDs"
#endif
#ifndef CHROMIUM_PATH
#error "the build gives the path of chromium, or an empty one"
#endif

namespace {

using testing::HasSubstr;
using testing::Not;
using namespace std::chrono_literals;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Undoes the HTML escaping of a label, so that it compares equal to the plain key the JSON summary
// has for it.
std::string unescaped(std::string text)
{
    // The ampersand's entity comes last: were it first, "&amp;lt;" would become "&lt;" and then
    // "<", where the text meant is "&lt;".
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    // Stepping past the character just put in keeps it from starting a new match: "&amp;amp;"
    // gives "&amp;", not "&".
    for (const auto& [entity, c] : entities)
        for (size_t at = 0; (at = text.find(entity, at)) != std::string::npos; ++at)
            text.replace(at, std::string(entity).size(), c);
    return text;
}

struct Bar {
    size_t count;
    long width;
};

// The bars of one chart of the rendered page, by label.
std::map<std::string, Bar> chart_bars(const std::string& dom, const std::string& id)
{
    std::map<std::string, Bar> bars;
    // The closing quote is part of the search, so an id that only begins with this one does not
    // match. A chart that is not found gives no bars.
    const size_t start = dom.find("id=\"chart-" + id + "\"");
    if (start == std::string::npos)
        return bars;
    // Cut at the table's end, or the rows of the next chart would be taken for this one's.
    const std::string table = dom.substr(start, dom.find("</table>", start) - start);
    // The lazy match stops at the first rect after the row's start. A dot does not match a
    // newline, so a row must be on one line up to its rect, and the width must be a whole number.
    const std::regex row("<tr class=\"bar\" data-label=\"([^\"]*)\" data-count=\"([0-9]+)\">.*?<rect [^>]*width=\"([0-9]+)\"");
    for (std::sregex_iterator it(table.begin(), table.end(), row), end; it != end; ++it)
        bars[unescaped((*it)[1])] = {std::stoul((*it)[2]), std::stol((*it)[3])};
    return bars;
}

// Width and height stay zero unless the whole picture was decoded, which is how a caller tells a
// failed read.
struct Image {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel
    // Counts exact matches only, so the blended pixels at an edge are left out. The colour is
    // 0xRRGGBB: the bytes 3B 7D D8 count for 0x3B7DD8.
    size_t pixels_of(uint32_t colour) const
    {
        size_t n = 0;
        // The bound is written as a sum because the size is unsigned: size() - 2 would wrap around
        // for an empty picture.
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            n += (uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]) == colour ? 1 : 0;
        return n;
    }
};

Image read_png(const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    Image image;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return image;
    // The format must be set between the two libpng calls: the buffer's size follows from it and
    // from the dimensions the first call read. A shot of 1100 by 1800 takes 5940000 bytes.
    png.format = PNG_FORMAT_RGB;
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 packs the rows without padding, which pixels_of() needs to walk the buffer
    // in steps of three.
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        image.rgb.clear();
        return image;
    }
    image.width = png.width;
    image.height = png.height;
    return image;
}

// Gives each test a temporary folder of its own for the samples, the page, the browser's profile
// and the screenshot.
class SweepPage : public testing::Test {
protected:
    void SetUp() override
    {
        if (std::string(CHROMIUM_PATH).empty())
            GTEST_SKIP() << "no chromium to render the page (.ci/install-packages ci installs it)";
        std::string path = testing::TempDir() + "edidinfo-page-XXXXXX";
        // mkdtemp writes the name it chose over the X's in place, so the string is the folder's
        // real path only after this call.
        ASSERT_NE(mkdtemp(path.data()), nullptr);
        folder_ = path;
        // The copy's name matters: the test looks for paths with "edid/" in the page.
        std::filesystem::copy(EDID_SAMPLES_DIR, folder_ / "edid");
    }
    void TearDown() override
    {
        // TearDown runs after a skipped or failed SetUp too, when no folder has been recorded.
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }

    // Chromium, headless, on the page: what it prints.
    std::string chromium(const std::vector<std::string>& what)
    {
        std::vector<std::string> args = {"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                                         "--user-data-dir=" + (folder_ / "profile").string(), "--window-size=1100,1800"};
        args.insert(args.end(), what.begin(), what.end());
        args.push_back("file://" + (folder_ / "page.html").string());
        test::Process browser(CHROMIUM_PATH, args, {});
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(browser.wait_for_end(120s));
        return browser.finish().out;
    }

    std::filesystem::path folder_;
};

TEST_F(SweepPage, ItsFiguresAndBarsAreTheJsonSummarysAndItIsDrawn)
{
    const std::string edid = (folder_ / "edid").string();
    const test::ProcessResult json = test::run_process(EDIDINFO_PATH, {"--sweep", "--json", edid}, {});
    ASSERT_EQ(json.exit_status, 0) << json.err;
    std::vector<nlohmann::json> lines;
    std::istringstream out(json.out);
    for (std::string line; std::getline(out, line);)
        lines.push_back(nlohmann::json::parse(line));
    // The summary is taken from the last line of the output, and is the reference for everything
    // checked below.
    const nlohmann::json summary = lines.back()["summary"];
    ASSERT_GE(summary["findings"].size(), 2u);

    const test::ProcessResult run =
        test::run_process(EDIDINFO_PATH, {"--sweep", "--html", (folder_ / "page.html").string(), edid}, {});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string page = read_file(folder_ / "page.html");
    // The page must stand alone: these three checks keep it from naming anything to load from the
    // web.
    EXPECT_THAT(page, Not(HasSubstr("http:")));
    EXPECT_THAT(page, Not(HasSubstr("https:")));
    EXPECT_THAT(page, Not(HasSubstr(" src=")));

    const std::string dom = chromium({"--dump-dom"});
    const std::regex carried("<script type=\"application/json\" id=\"sweep-summary\">(.*?)</script>");
    std::smatch figures;
    ASSERT_TRUE(std::regex_search(dom, figures, carried));
    // Compared as parsed JSON, so spacing and the order of keys do not matter.
    EXPECT_EQ(nlohmann::json::parse(figures[1].str()), summary);

    // What is drawn: a bar per count, its length the count's share of the largest.
    const std::map<std::string, std::map<std::string, size_t>> expected = {
        {"signalling", {{"HDMI", summary["hdmi"]}, {"DVI", summary["dvi"]}}},
        {"modes", summary["modes"].get<std::map<std::string, size_t>>()},
        {"findings", summary["findings"].get<std::map<std::string, size_t>>()},
        {"extensions", {{"CEA extension checksum wrong, used", summary["findings"]["CEA extension checksum wrong, used"]}}},
    };
    for (const auto& [chart, counts] : expected) {
        const std::map<std::string, Bar> bars = chart_bars(dom, chart);
        std::map<std::string, size_t> drawn;
        size_t most = 0;
        for (const auto& [label, bar] : bars) {
            drawn[label] = bar.count;
            most = std::max(most, bar.count);
        }
        // Whole maps are compared, so a missing bar and an extra one fail as a wrong count does.
        EXPECT_EQ(drawn, counts) << chart;
        // The largest count is drawn 420 wide: if that is 12, a count of 3 must be 105 wide,
        // within 1 for rounding.
        for (const auto& [label, bar] : bars)
            EXPECT_NEAR(static_cast<double>(bar.width), 420.0 * static_cast<double>(bar.count) / static_cast<double>(most), 1.0)
                << chart << ": " << label;
    }
    // Each finding names the displays that have it: the sweep's own note on
    // the one sample whose CEA checksum is wrong, and the analyser's finding
    // on the one display it finds something in.
    std::map<std::string, std::string> sections;  // the finding's label: its section
    // A section may span lines, which a dot would not match, hence the class of space and
    // non-space.
    const std::regex section("<section class=\"finding\" data-label=\"([^\"]*)\">([\\s\\S]*?)</section>");
    for (std::sregex_iterator it(dom.begin(), dom.end(), section), end; it != end; ++it)
        sections[unescaped((*it)[1])] = (*it)[2];
    EXPECT_EQ(sections.size(), summary["findings"].size());
    // Looked up after the size check, because operator[] adds an empty section for a label that is
    // missing.
    EXPECT_THAT(sections["CEA extension checksum wrong, used"],
                HasSubstr("edid/cea-bad-checksum-18BD0CF23C69.bin</code> (block 1)"));
    size_t naming = 0;
    for (const auto& [label, text] : sections)
        if (text.find("edid/multi-extension-no-block-map-B52BD6B11E22.bin</code>") != std::string::npos) {
            EXPECT_TRUE(summary["findings"].contains(label)) << label;
            ++naming;
        }
    EXPECT_EQ(naming, 1u);

    chromium({"--screenshot=" + (folder_ / "page.png").string()});
    const Image shot = read_png((folder_ / "page.png").string());
    ASSERT_GT(shot.width * shot.height, 0u);
    const size_t white = shot.pixels_of(0xFFFFFF);
    // More than a fiftieth of the pixels must not be white: of 1100 by 1800, more than 39600.
    EXPECT_GT(shot.width * shot.height - white, shot.width * shot.height / 50) << "a blank page";
    // The bars in their colours: HDMI, DVI, the modes, the sweep's notes.
    for (uint32_t colour : {0x3B7DD8u, 0x8A63D2u, 0x2E9E6Bu, 0x5D6D7Eu})
        EXPECT_GT(shot.pixels_of(colour), 100u) << std::hex << colour;
}

}  // namespace
