// libhdmi: starting and stopping the output, its switches and power, and the
// read-back of what the device recorded.
#include "libhdmi.h"
#include "libhdmi_device.h"

int HDMIStart(void)
{
    if (hdmi_fd == -1)
        return 0;
    // Stopping first makes every start a restart from a known state; only
    // the start itself counts.
    hdmi_command(hdmi_fd, HDMI_IOC_STOP);
    return hdmi_command(hdmi_fd, HDMI_IOC_START);
}

int HDMIStop(void)
{
    if (hdmi_fd == -1)
        return 0;
    return hdmi_command(hdmi_fd, HDMI_IOC_STOP);
}

int HDMISetBlueScreen(unsigned char enable)
{
    if (hdmi_fd == -1)
        return 0;
    return hdmi_command(hdmi_fd, HDMI_IOC_SET_BLUESCREEN, &enable);
}

int HDMISetAVMute(unsigned char enable)
{
    if (hdmi_fd == -1)
        return 0;
    return hdmi_command(hdmi_fd, HDMI_IOC_SET_AVMUTE, &enable);
}

int HDMISetPowerControl(int value)
{
    if (hdmi_fd == -1)
        return 0;
    return hdmi_command(hdmi_fd, HDMI_IOC_SET_POWERCONTROL, &value);
}

int HDMIGetVideoMode(HDMIVideoParameter* out)
{
    if (hdmi_fd == -1 || out == nullptr)
        return 0;
    return hdmi_command(hdmi_fd, HDMI_IOC_GET_VIDEOCONFIG, out);
}

int HDMIGetPixelLimit(PixelLimit* out)
{
    if (hdmi_fd == -1 || out == nullptr)
        return 0;
    return hdmi_command(hdmi_fd, HDMI_IOC_GET_PIXELLIMIT, out);
}

int HDMIGetPowerStatus(int* out)
{
    if (hdmi_fd == -1)
        return 0;
    int status = 0;
    if (!hdmi_command(hdmi_fd, HDMI_IOC_GET_POWERSTATUS, &status))
        return 0;
    *out = status;
    return 1;
}

int HDMIGetRunStatus(void)
{
    if (hdmi_fd == -1)
        return 0;
    int running = 0;
    if (!hdmi_command(hdmi_fd, HDMI_IOC_GET_RUNSTATUS, &running))
        return 0;
    return running;
}
