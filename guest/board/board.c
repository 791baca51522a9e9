// SPDX-License-Identifier: GPL-2.0
/*
 * The emulated board's devices besides the transmitter (kestrix), as the
 * board's kernel gives them to the user-side library: the hot-plug line
 * "/dev/hpd", the DDC bus "/dev/i2c-ddc" with the sink on it, and the HDMI
 * PHY on I2C bus 3 ("/dev/i2c-3" through i2c-dev). Their behaviour follows
 * the simulated board's models; debugfs hdmi_board/ lets a test plug and
 * unplug the cable, change the display and read the PHY.
 */
#include <linux/module.h>
#include <linux/version.h>

#include "board.h"

/* Before 2.6.31 the kernel stores a bool parameter as an int. */
#if LINUX_VERSION_CODE < KERNEL_VERSION(2, 6, 31)
static int cable = 1;
#else
static bool cable = true;
#endif
module_param(cable, bool, 0444);
MODULE_PARM_DESC(cable, "Whether the sink is plugged in at load");

static char *edid = "hdmi-sink.edid";
module_param(edid, charp, 0444);
MODULE_PARM_DESC(edid, "The firmware file holding the sink's EDID");

static struct dentry *debug_dir;

static int __init hdmi_board_init(void)
{
	int err;

	debug_dir = debugfs_create_dir("hdmi_board", NULL);
	err = hotplug_init(cable, debug_dir);
	if (err)
		goto err_debugfs;
	err = ddc_init(edid);
	if (err)
		goto err_hotplug;
	err = phy_init(debug_dir);
	if (err)
		goto err_ddc;
	display_init(debug_dir);
	return 0;

err_ddc:
	ddc_exit();
err_hotplug:
	hotplug_exit();
err_debugfs:
	debugfs_remove_recursive(debug_dir);
	return err;
}

static void __exit hdmi_board_exit(void)
{
	phy_exit();
	ddc_exit();
	hotplug_exit();
	debugfs_remove_recursive(debug_dir);
}

module_init(hdmi_board_init);
module_exit(hdmi_board_exit);
MODULE_DESCRIPTION("The emulated board's hot-plug line, DDC bus and HDMI PHY");
MODULE_LICENSE("GPL");
