// kestrix: the LCD controller that feeds the transmitter.
#include "hdmi_driver.h"
#include "regs-hdmi.h"

int hdmi_lcdc_ioctl(unsigned int cmd, unsigned long arg)
{
    (void)arg;
    switch (cmd) {
    default:
        return -ENOIOCTLCMD;
    }
}
