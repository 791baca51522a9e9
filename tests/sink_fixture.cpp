/*
 * Owns one board at a time and opens the library's EDID access on it, always closing the previous
 * access before its board is replaced.
 */
#include "sink_fixture.h"

#include "lib/edid/libedid.h"
#include "output_capture.h"

namespace test {

SinkTest::~SinkTest() { close_sink(); }

void SinkTest::close_sink()
{
    if (opened_) {
        // The library is closed while its board still exists, and whatever it prints is discarded.
        OutputCapture quiet;
        EDIDClose();
        opened_ = false;
    }
    board_.reset();
}

void SinkTest::boot_board(sim::BoardConfig config)
{
    close_sink();
    board_ = std::make_unique<sim::Board>(std::move(config));
}

void SinkTest::boot(const Bytes& edid, const std::string& faults)
{
    sim::BoardConfig config;
    config.edid = edid;
    config.faults = sim::Faults::parse(faults);
    boot_board(std::move(config));
}

void SinkTest::open_access()
{
    // opened_ is set only after success, so a failed open is not closed later.
    ASSERT_EQ(EDIDOpen(), 1);
    opened_ = true;
}

void SinkTest::open_sink(const Bytes& edid, const std::string& faults)
{
    boot(edid, faults);
    open_access();
}

void SinkTest::open_default_sink()
{
    boot_board({});
    open_access();
}

}  // namespace test
