#include "sink_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "lib/libedid.h"
#include "output_capture.h"

namespace test {

SinkTest::~SinkTest() { close_sink(); }

void SinkTest::close_sink()
{
    if (opened_) {
        OutputCapture quiet;
        EDIDClose();
        opened_ = false;
    }
    board_.reset();
    if (!edid_path_.empty())
        unlink(edid_path_.c_str());
    edid_path_.clear();
}

void SinkTest::boot_board(sim::BoardConfig config)
{
    close_sink();
    board_ = std::make_unique<sim::Board>(std::move(config));
}

void SinkTest::boot(const Bytes& edid, const std::string& faults)
{
    close_sink();
    char name[] = "/tmp/hdmi-test-edid-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, edid.data(), edid.size()), static_cast<ssize_t>(edid.size()));
    close(fd);

    sim::BoardConfig config;
    config.edid_path = name;
    config.faults = sim::Faults::parse(faults);
    boot_board(std::move(config));
    edid_path_ = name;
}

void SinkTest::open_access()
{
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
