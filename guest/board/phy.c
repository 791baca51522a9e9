// SPDX-License-Identifier: GPL-2.0
/*
 * I2C bus 3 with the HDMI PHY on it; i2c-dev gives it as "/dev/i2c-3".
 * debugfs hdmi_board/phy lists the PHY's registers from 0x01 (hex, one a
 * line) and then whether the PHY is ready.
 *
 * Simplified: the PHY is a plain register file 0x01..0x28 behind 7-bit
 * address 0x38, with a register pointer that a write's first byte sets and
 * every data byte advances. A byte for a register outside the file is not
 * acknowledged, and a read there answers 0xFF. The PHY counts as ready once
 * one transfer has written the whole image and register 0x28 holds 0x80;
 * writing any other value there takes it out of ready. Nothing else of the
 * PHY (PLL lock time, TMDS output) is modelled, and the transmitter's
 * TX_PHY_STATUS, in kestrix's register window, does not follow it.
 */
#include <linux/i2c.h>
#include <linux/seq_file.h>

#include "board.h"

#define PHY_ADDRESS 0x38
#define PHY_FIRST_REGISTER 0x01
#define PHY_LAST_REGISTER 0x28
#define PHY_REGISTER_COUNT (PHY_LAST_REGISTER - PHY_FIRST_REGISTER + 1)
#define PHY_READY_VALUE 0x80	/* register 0x28 of a loaded image */
#define PHY_BUS_NUMBER 3

/*
 * i2c-dev marks every message of I2C_RDWR as safe for DMA (Linux 4.16 and
 * later); the bus copies bytes by hand, so any buffer will do.
 */
#ifndef I2C_M_DMA_SAFE
#define I2C_M_DMA_SAFE 0
#endif

/* The adapter's bus lock runs one transfer at a time. */
static u8 phy_registers[PHY_REGISTER_COUNT];
static u8 pointer;
static bool image_loaded;

static bool in_file(u8 reg)
{
	return reg >= PHY_FIRST_REGISTER && reg <= PHY_LAST_REGISTER;
}

static bool phy_ready(void)
{
	return image_loaded &&
	       phy_registers[PHY_LAST_REGISTER - PHY_FIRST_REGISTER] == PHY_READY_VALUE;
}

static int phy_write(const struct i2c_msg *msg)
{
	u8 first;
	u16 i;

	if (msg->len == 0)
		return 0;
	pointer = msg->buf[0];
	first = pointer;
	for (i = 1; i < msg->len; i++, pointer++) {
		if (!in_file(pointer))
			return -EIO;
		phy_registers[pointer - PHY_FIRST_REGISTER] = msg->buf[i];
		if (pointer == PHY_LAST_REGISTER && msg->buf[i] != PHY_READY_VALUE)
			image_loaded = false;
	}
	if (first == PHY_FIRST_REGISTER && msg->len - 1 == PHY_REGISTER_COUNT)
		image_loaded = true;
	return 0;
}

static void phy_read(struct i2c_msg *msg)
{
	u16 i;

	for (i = 0; i < msg->len; i++, pointer++)
		msg->buf[i] = in_file(pointer) ?
			phy_registers[pointer - PHY_FIRST_REGISTER] : 0xFF;
}

static int phy_bus_xfer(struct i2c_adapter *adapter, struct i2c_msg *msgs,
			int num)
{
	int i, err;

	for (i = 0; i < num; i++) {
		if (msgs[i].addr != PHY_ADDRESS)
			return -ENXIO;
		if (msgs[i].flags & ~(I2C_M_RD | I2C_M_DMA_SAFE))
			return -EOPNOTSUPP;
		if (msgs[i].flags & I2C_M_RD) {
			phy_read(&msgs[i]);
		} else {
			err = phy_write(&msgs[i]);
			if (err)
				return err;
		}
	}
	return num;
}

static u32 phy_bus_functionality(struct i2c_adapter *adapter)
{
	return I2C_FUNC_I2C;
}

static const struct i2c_algorithm phy_bus_algorithm = {
	.master_xfer = phy_bus_xfer,
	.functionality = phy_bus_functionality,
};

static struct i2c_adapter phy_bus = {
	.owner = THIS_MODULE,
	.nr = PHY_BUS_NUMBER,
	.name = "HDMI PHY bus",
	.algo = &phy_bus_algorithm,
};

static int phy_show(struct seq_file *s, void *unused)
{
	unsigned int i;

	i2c_lock_bus(&phy_bus, I2C_LOCK_SEGMENT);
	for (i = 0; i < PHY_REGISTER_COUNT; i++)
		seq_printf(s, "%02x\n", phy_registers[i]);
	seq_printf(s, "ready %d\n", phy_ready());
	i2c_unlock_bus(&phy_bus, I2C_LOCK_SEGMENT);
	return 0;
}
DEFINE_SHOW_ATTRIBUTE(phy);

int phy_init(struct dentry *debug_dir)
{
	debugfs_create_file("phy", 0400, debug_dir, NULL, &phy_fops);
	return i2c_add_numbered_adapter(&phy_bus);
}

void phy_exit(void)
{
	i2c_del_adapter(&phy_bus);
}
