/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The records and numbers kestrix shares with the kernel and the board
 * support, stated once for both languages: kernel.h declares them for the
 * driver (C++), and the real-kernel build's C files (kestrix_glue.c and the
 * board files) read them under tags of their own, beside the kernel's
 * records of the same names. Each macro declares the record with the tag it
 * is given; the pointers are to the kernel's own objects.
 */
#ifndef KESTRIX_KERNEL_RECORDS_H
#define KESTRIX_KERNEL_RECORDS_H

struct module;
struct inode;
struct file;

/*
 * The driver's file operations. ioctl is the legacy entry, which the kernel
 * calls with its kernel-wide lock held.
 */
#define KESTRIX_FILE_OPERATIONS(tag)					\
struct tag {								\
	struct module *owner;						\
	long (*read)(struct file *filp, char __user *buf, size_t count,	\
		     long long *ppos);					\
	long (*write)(struct file *filp, const char __user *buf,	\
		      size_t count, long long *ppos);			\
	int (*ioctl)(struct inode *inode, struct file *filp,		\
		     unsigned int cmd, unsigned long arg);		\
	int (*open)(struct inode *inode, struct file *filp);		\
	int (*release)(struct inode *inode, struct file *filp);		\
}

/* A misc device: its minor, its name under /dev, its operations. */
#define KESTRIX_MISCDEVICE(tag, fops_tag)				\
struct tag {								\
	int minor;							\
	const char *name;						\
	const struct fops_tag *fops;					\
}

/* The board's power manager: commands, power states, and what it reports. */
#define KESTRIX_PWR_CMD_OFF 0
#define KESTRIX_PWR_CMD_ON 1
#define KESTRIX_PWR_CMD_GETSTATUS 2

#define KESTRIX_PWR_STATUS_OFF 0
#define KESTRIX_PWR_STATUS_ON 1
#define KESTRIX_PWR_STATUS_UNKNOWN 2

#define KESTRIX_PWRINFO(tag)						\
struct tag {								\
	u32 status;							\
}

#endif
