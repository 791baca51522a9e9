// SPDX-License-Identifier: GPL-2.0
/*
 * kestrix's board on a machine without the HDMI block (the guests: QEMU's
 * versatilepb under 6.1, its realview-eb under the board's 2.6.28):
 * - a register window: memory standing in for the registers of the
 *   transmitter, the LCD controllers, the display-bus glue and the clock
 *   controller at the SoC's fixed addresses;
 * - the transmitter's interrupt, taken in hard-interrupt context as on the
 *   board: a Linux interrupt of its own, raised through the kernel's
 *   interrupt core from an irq_work; before 2.6.37, which has neither
 *   irq_work nor a way for a module to create an interrupt, a spare line of
 *   the RealView interrupt controller (the software interrupt, 33), raised
 *   by setting it pending in the controller's distributor;
 * - the board support: a power manager that powers the device up once it
 *   has loaded, as the board's does, and takes requests through debugfs;
 *   the GPIO expander and the audio clocks take every call.
 * Under debugfs, kestrix/registers lists every register that is not 0
 * ("ADDRESS VALUE", hex, one a line) and takes "ADDRESS VALUE" to set one;
 * a write to kestrix/spdif_interrupt raises the interrupt and returns once
 * the handler has run. A write of "on", "off" or "status" (or a request's
 * number, passed as it is) to kestrix/power makes the power manager send
 * that request to the driver's callback, from a kernel worker as the
 * board's power manager does, and returns once it has answered: the write
 * fails with what the callback answered, if not 0. A read asks the status
 * and gives "on", "off" or "unknown".
 *
 * At load the window holds what the boot loader leaves: LCD controller 0
 * running. Simplified: no register has behaviour of its own. The PHY's ready status,
 * the LCD controllers' busy status and the S/PDIF receiver's write-to-clear
 * status read back what was last written, 0 at load. An access outside the
 * window, or not aligned to its width, is reported and dropped; reads there
 * answer 0.
 */
#include <linux/debugfs.h>
#include <linux/interrupt.h>
#include <linux/irq.h>
#include <linux/module.h>
#include <linux/seq_file.h>
#include <linux/slab.h>
#include <linux/uaccess.h>
#include <linux/version.h>
#include <linux/workqueue.h>

#if LINUX_VERSION_CODE >= KERNEL_VERSION(2, 6, 37)
#include <linux/irq_work.h>
#define HDMI_IRQ_OF_ITS_OWN
#elif defined(CONFIG_MACH_REALVIEW_EB)
#include <linux/delay.h>
#include <linux/io.h>
#include <asm/hardware/gic.h>
#include <mach/board-eb.h>
#include <mach/hardware.h>
#else
#error "before 2.6.37 the emulated board raises its interrupt on RealView EB only"
#endif

#if LINUX_VERSION_CODE >= KERNEL_VERSION(3, 6, 0)
#include <linux/sizes.h>
#else
#include <asm/sizes.h>
#endif

#ifndef READ_ONCE
#define READ_ONCE(x) ACCESS_ONCE(x)
#define WRITE_ONCE(x, value) (ACCESS_ONCE(x) = (value))
#endif

#ifndef pr_warn_ratelimited
#define pr_warn_ratelimited(fmt, ...)					\
	do {								\
		if (printk_ratelimit())					\
			printk(KERN_WARNING fmt, ##__VA_ARGS__);	\
	} while (0)
#endif

#include "kernel_records.h"
#include "kestrix_board.h"

KESTRIX_PWRINFO(kestrix_pwrinfo);

typedef int (*kestrix_pwm_callback)(void *h_private, int cmd, void *p_out);

/* ---- register window ---- */

struct register_block {
	u32 base;
	u32 size;
};

/* The SoC's register blocks that kestrix reaches, at their kernel addresses. */
static const struct register_block register_blocks[] = {
	{ 0xF0200000, SZ_4K },		/* LCD controller 0 */
	{ 0xF0204000, SZ_4K },		/* LCD controller 1 */
	{ 0xF0251000, SZ_4K },		/* display-bus glue */
	{ 0xF0254000, 5 * SZ_4K },	/* transmitter, S/PDIF receiver, audio input */
	{ 0xF0400000, SZ_4K },		/* clock controller */
	{ 0xF0404000, SZ_4K },		/* clock controller: power */
};

static u8 *register_memory[ARRAY_SIZE(register_blocks)];

/*
 * The boot loader leaves LCD controller 0 showing its 1024x600 framebuffer
 * (regs-hdmi.h: LCTRL with LCTRL_EN, LDS the display size).
 */
#define LCDC0_LCTRL		0xF0200000
#define LCDC0_LDS		0xF020004C
#define LCTRL_EN		BIT(0)
#define BOOT_DISPLAY_SIZE	(1024 | 600 << 16)

static void *register_at(u32 addr, unsigned int width)
{
	unsigned int i;

	for (i = 0; i < ARRAY_SIZE(register_blocks); i++) {
		const struct register_block *block = &register_blocks[i];

		if (addr - block->base < block->size && addr % width == 0)
			return register_memory[i] + (addr - block->base);
	}
	pr_warn_ratelimited("kestrix: no register for a %u-byte access at 0x%08x\n",
			    width, addr);
	return NULL;
}

u8 kestrix_readb(u32 addr)
{
	u8 *reg = register_at(addr, 1);

	return reg ? READ_ONCE(*reg) : 0;
}

void kestrix_writeb(u8 value, u32 addr)
{
	u8 *reg = register_at(addr, 1);

	if (reg)
		WRITE_ONCE(*reg, value);
}

u32 kestrix_readl(u32 addr)
{
	u32 *reg = register_at(addr, 4);

	return reg ? READ_ONCE(*reg) : 0;
}

void kestrix_writel(u32 value, u32 addr)
{
	u32 *reg = register_at(addr, 4);

	if (reg)
		WRITE_ONCE(*reg, value);
}

static int registers_show(struct seq_file *s, void *unused)
{
	unsigned int i;
	u32 offset;

	for (i = 0; i < ARRAY_SIZE(register_blocks); i++) {
		for (offset = 0; offset < register_blocks[i].size; offset += 4) {
			u32 value = READ_ONCE(*(u32 *)(register_memory[i] + offset));

			if (value)
				seq_printf(s, "%08x %08x\n",
					   register_blocks[i].base + offset, value);
		}
	}
	return 0;
}

static int registers_open(struct inode *inode, struct file *file)
{
	return single_open(file, registers_show, NULL);
}

static ssize_t registers_write(struct file *file, const char __user *buf,
			       size_t count, loff_t *ppos)
{
	char text[32];
	u32 addr, value;
	u32 *reg;

	if (count >= sizeof(text))
		return -EINVAL;
	if (copy_from_user(text, buf, count))
		return -EFAULT;
	text[count] = '\0';
	if (sscanf(text, "%x %x", &addr, &value) != 2)
		return -EINVAL;
	reg = register_at(addr, 4);
	if (!reg)
		return -EINVAL;
	WRITE_ONCE(*reg, value);
	return count;
}

static const struct file_operations registers_fops = {
	.owner = THIS_MODULE,
	.open = registers_open,
	.read = seq_read,
	.llseek = seq_lseek,
	.write = registers_write,
	.release = single_release,
};

/* ---- the transmitter's interrupt ---- */

#ifdef HDMI_IRQ_OF_ITS_OWN
/* The one interrupt of the emulated board, whatever the SoC's number. */
static unsigned int hdmi_irq;

static void raise_from_work(struct irq_work *work)
{
	generic_handle_irq(hdmi_irq);
}

static DEFINE_IRQ_WORK(raise_work, raise_from_work);

/* Returns once the handler has run. */
static void raise_hdmi_irq(void)
{
	irq_work_queue(&raise_work);
	irq_work_sync(&raise_work);
}

/*
 * A descriptor of the interrupt core's own, without an owner: one owned by
 * this module would hold it loaded while the driver has the handler.
 */
static int hdmi_irq_alloc(void)
{
	int irq = __irq_alloc_descs(-1, 1, 1, NUMA_NO_NODE, NULL, NULL);

	if (irq < 0)
		return irq;
	irq_set_chip_and_handler(irq, &dummy_irq_chip, handle_simple_irq);
	irq_clear_status_flags(irq, IRQ_NOREQUEST);
	hdmi_irq = irq;
	return 0;
}

static void hdmi_irq_free(void)
{
	irq_free_descs(hdmi_irq, 1);
}
#else
/* The distributor's line that no device of the board drives. */
static const unsigned int hdmi_irq = IRQ_EB_SOFT;

/* The distributor's pending bit of the line, at register REGISTERS. */
static void __iomem *pending_register(unsigned int registers)
{
	return __io_address(REALVIEW_EB_GIC_DIST_BASE) + registers +
	       hdmi_irq / 32 * 4;
}

#define PENDING_BIT BIT(hdmi_irq % 32)
/* The line is taken at once when enabled; a disabled one stays pending. */
#define RAISE_WAIT_US 1000

/*
 * Returns once the handler has run: the single core takes the interrupt,
 * which acknowledges it in the controller, and returns here after the
 * handler. A line nobody has requested is disabled: its pending bit is
 * taken back, and the log says so.
 */
static void raise_hdmi_irq(void)
{
	unsigned int waited;

	writel(PENDING_BIT, pending_register(GIC_DIST_PENDING_SET));
	for (waited = 0; waited < RAISE_WAIT_US; waited++) {
		if (!(readl(pending_register(GIC_DIST_PENDING_SET)) & PENDING_BIT))
			return;
		udelay(1);
	}
	writel(PENDING_BIT, pending_register(GIC_DIST_PENDING_CLEAR));
	pr_warn_ratelimited("kestrix: interrupt %u not taken in %u us: no handler has it enabled\n",
			    hdmi_irq, RAISE_WAIT_US);
}

static int hdmi_irq_alloc(void)
{
	return 0;
}

static void hdmi_irq_free(void)
{
}
#endif

static ssize_t spdif_interrupt_write(struct file *file, const char __user *buf,
				     size_t count, loff_t *ppos)
{
	raise_hdmi_irq();
	return count;
}

static const struct file_operations spdif_interrupt_fops = {
	.owner = THIS_MODULE,
	.write = spdif_interrupt_write,
};

unsigned int kestrix_board_irq(unsigned int soc_irq)
{
	return hdmi_irq;
}

/* ---- board support ---- */

/*
 * The driver's callback, called under power_lock, so that its removal
 * waits for a request still running.
 */
static DEFINE_MUTEX(power_lock);
static kestrix_pwm_callback hdmi_power_callback;
static void *hdmi_power_private;

int insert_pwm_node(int device, kestrix_pwm_callback callback, void *h_private)
{
	mutex_lock(&power_lock);
	hdmi_power_callback = callback;
	hdmi_power_private = h_private;
	mutex_unlock(&power_lock);
	return 0;
}

int remove_pwm_node(int device)
{
	mutex_lock(&power_lock);
	hdmi_power_callback = NULL;
	mutex_unlock(&power_lock);
	return 0;
}

static int power_request(int cmd, struct kestrix_pwrinfo *info)
{
	int result = -ENODEV;

	mutex_lock(&power_lock);
	if (hdmi_power_callback)
		result = hdmi_power_callback(hdmi_power_private, cmd, info);
	mutex_unlock(&power_lock);
	return result;
}

/* One request of debugfs's at a time, each run by a kernel worker. */
static DEFINE_MUTEX(power_control_lock);
static struct {
	int cmd;
	int result;
	struct kestrix_pwrinfo info;
} power_control;

static void power_control_run(struct work_struct *work)
{
	power_control.result = power_request(power_control.cmd,
					     &power_control.info);
}

static DECLARE_WORK(power_control_work, power_control_run);

static int power_control_request(int cmd, u32 *status)
{
	int result;

	mutex_lock(&power_control_lock);
	power_control.cmd = cmd;
	power_control.info.status = KESTRIX_PWR_STATUS_UNKNOWN;
	schedule_work(&power_control_work);
	flush_work(&power_control_work);
	result = power_control.result;
	*status = power_control.info.status;
	mutex_unlock(&power_control_lock);
	return result;
}

static ssize_t power_write(struct file *file, const char __user *buf,
			   size_t count, loff_t *ppos)
{
	char text[16], word[16];
	int cmd, result;
	u32 status;

	if (count >= sizeof(text))
		return -EINVAL;
	if (copy_from_user(text, buf, count))
		return -EFAULT;
	text[count] = '\0';
	if (sscanf(text, "%15s", word) != 1)
		return -EINVAL;
	if (!strcmp(word, "on"))
		cmd = KESTRIX_PWR_CMD_ON;
	else if (!strcmp(word, "off"))
		cmd = KESTRIX_PWR_CMD_OFF;
	else if (!strcmp(word, "status"))
		cmd = KESTRIX_PWR_CMD_GETSTATUS;
	else if (sscanf(word, "%d", &cmd) != 1)
		return -EINVAL;
	result = power_control_request(cmd, &status);
	return result ? result : count;
}

static ssize_t power_read(struct file *file, char __user *buf, size_t count,
			  loff_t *ppos)
{
	static const char *const names[] = {
		[KESTRIX_PWR_STATUS_OFF] = "off\n",
		[KESTRIX_PWR_STATUS_ON] = "on\n",
		[KESTRIX_PWR_STATUS_UNKNOWN] = "unknown\n",
	};
	u32 status;
	int result = power_control_request(KESTRIX_PWR_CMD_GETSTATUS, &status);
	const char *name;

	if (result)
		return result;
	name = names[status < ARRAY_SIZE(names) ? status : KESTRIX_PWR_STATUS_UNKNOWN];
	return simple_read_from_buffer(buf, count, ppos, name, strlen(name));
}

static const struct file_operations power_fops = {
	.owner = THIS_MODULE,
	.read = power_read,
	.write = power_write,
};

int zelka_pca953x_setup(int addr, int mask, int direction, int level, int flags)
{
	return 0;
}

int mova_i2s_setclock(unsigned int rate)
{
	return 0;
}

int mova_spdif_setclock(unsigned int rate)
{
	return 0;
}

/* ---- loading ---- */

static struct dentry *debug_dir;

int kestrix_board_init(void)
{
	unsigned int i;
	int err;

	for (i = 0; i < ARRAY_SIZE(register_blocks); i++) {
		register_memory[i] = kzalloc(register_blocks[i].size, GFP_KERNEL);
		if (!register_memory[i]) {
			err = -ENOMEM;
			goto err_memory;
		}
	}
	kestrix_writel(BOOT_DISPLAY_SIZE, LCDC0_LDS);
	kestrix_writel(LCTRL_EN, LCDC0_LCTRL);
	err = hdmi_irq_alloc();
	if (err)
		goto err_memory;
	debug_dir = debugfs_create_dir("kestrix", NULL);
	debugfs_create_file("registers", 0600, debug_dir, NULL, &registers_fops);
	debugfs_create_file("spdif_interrupt", 0200, debug_dir, NULL,
			    &spdif_interrupt_fops);
	debugfs_create_file("power", 0600, debug_dir, NULL, &power_fops);
	return 0;

err_memory:
	while (i--)
		kfree(register_memory[i]);
	return err;
}

void kestrix_board_start(void)
{
	struct kestrix_pwrinfo info;

	power_request(KESTRIX_PWR_CMD_ON, &info);
}

void kestrix_board_exit(void)
{
	unsigned int i;

	debugfs_remove_recursive(debug_dir);
	hdmi_irq_free();
	for (i = 0; i < ARRAY_SIZE(register_blocks); i++)
		kfree(register_memory[i]);
}
