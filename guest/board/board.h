/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The emulated board's devices besides the transmitter: each part is set up
 * and torn down by board.c, in that order and the reverse.
 */
#ifndef HDMI_BOARD_H
#define HDMI_BOARD_H

#include <linux/debugfs.h>
#include <linux/types.h>

#include "compat.h"

int hotplug_init(bool plugged, struct dentry *debug_dir);
void hotplug_exit(void);

int ddc_init(const char *edid_name);
void ddc_exit(void);

int phy_init(struct dentry *debug_dir);
void phy_exit(void);

#endif
