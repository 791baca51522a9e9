/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The later kernels' interfaces the board module uses, over what the
 * board's 2.6.28 has instead; on a kernel that has them this adds nothing.
 */
#ifndef HDMI_BOARD_COMPAT_H
#define HDMI_BOARD_COMPAT_H

#include <linux/version.h>

#if LINUX_VERSION_CODE < KERNEL_VERSION(4, 16, 0)
#include <linux/fs.h>
#include <linux/i2c.h>
#include <linux/poll.h>
#include <linux/seq_file.h>
#include <linux/uaccess.h>

typedef unsigned int __poll_t;
#define EPOLLIN POLLIN
#define EPOLLRDNORM POLLRDNORM

/* The adapter's one lock, the one its transfers take. */
#define I2C_LOCK_SEGMENT 0
#define i2c_lock_bus(adapter, flags) mutex_lock(&(adapter)->bus_lock)
#define i2c_unlock_bus(adapter, flags) mutex_unlock(&(adapter)->bus_lock)

#define DEFINE_SHOW_ATTRIBUTE(name)					\
static int name##_open(struct inode *inode, struct file *file)		\
{									\
	return single_open(file, name##_show, inode->i_private);	\
}									\
									\
static const struct file_operations name##_fops = {			\
	.owner = THIS_MODULE,						\
	.open = name##_open,						\
	.read = seq_read,						\
	.llseek = seq_lseek,						\
	.release = single_release,					\
}
#endif

#if LINUX_VERSION_CODE < KERNEL_VERSION(2, 6, 35)
/* A position that means nothing: seeking leaves it as it is. */
static inline loff_t noop_llseek(struct file *file, loff_t offset, int origin)
{
	return file->f_pos;
}
#endif

#if LINUX_VERSION_CODE < KERNEL_VERSION(4, 6, 0)
/* What the later kernel reads as a truth value: 1 y Y on, 0 n N off. */
static inline int kstrtobool_from_user(const char __user *s, size_t count,
				       bool *res)
{
	char text[3] = { 0 };

	if (copy_from_user(text, s, min(count, sizeof(text) - 1)))
		return -EFAULT;
	switch (text[0]) {
	case '1': case 'y': case 'Y':
		*res = true;
		return 0;
	case '0': case 'n': case 'N':
		*res = false;
		return 0;
	case 'o': case 'O':
		if (text[1] == 'n' || text[1] == 'N') {
			*res = true;
			return 0;
		}
		if (text[1] == 'f' || text[1] == 'F') {
			*res = false;
			return 0;
		}
	}
	return -EINVAL;
}
#endif

#endif
