#include "sink_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "lib/libedid.h"
#include "output_capture.h"

namespace test {

SinkTest::~SinkTest()
{
    if (opened_) {
        OutputCapture quiet;
        EDIDClose();
    }
    board_.reset();
    if (!edid_path_.empty())
        unlink(edid_path_.c_str());
}

void SinkTest::boot(const Bytes& edid, const std::string& faults)
{
    char name[] = "/tmp/hdmi-test-edid-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, edid.data(), edid.size()), static_cast<ssize_t>(edid.size()));
    close(fd);
    edid_path_ = name;

    sim::BoardConfig config;
    config.edid_path = edid_path_;
    config.faults = sim::Faults::parse(faults);
    board_ = std::make_unique<sim::Board>(std::move(config));
}

void SinkTest::open_sink(const Bytes& edid, const std::string& faults)
{
    boot(edid, faults);
    ASSERT_EQ(EDIDOpen(), 1);
    opened_ = true;
}

}  // namespace test
