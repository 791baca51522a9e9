// Every kernel service and board-support function kestrix calls, in the
// kernel's own names and signatures. On the board these come from Linux
// 2.6.28 and the SoC's board support; on the host the simulated board
// implements them. The driver touches hardware only through the accessors
// below, never by dereferencing an address.
#pragma once

#include <cstddef>
#include <cstdint>

#define __user

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;

// Error numbers, as <linux/errno.h> gives them (the same as user space's).
#define EIO 5
#define EFAULT 14
#define EBUSY 16
#define EINVAL 22
#define ENOIOCTLCMD 515  // not this handler's command: try the next table

// ---- register access (fixed kernel virtual addresses) ----
extern "C" u8 readb(u32 addr);
extern "C" void writeb(u8 value, u32 addr);
extern "C" u32 readl(u32 addr);
extern "C" void writel(u32 value, u32 addr);

// ---- user memory ----
// Both return the number of bytes that could not be copied (0 on success).
extern "C" unsigned long copy_from_user(void* to, const void __user* from, unsigned long n);
extern "C" unsigned long copy_to_user(void __user* to, const void* from, unsigned long n);

// ---- kernel log ----
extern "C" int printk(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- delays ----
extern "C" void msleep(unsigned int msecs);
extern "C" void mdelay(unsigned long msecs);

// ---- character devices ----
struct module;
struct inode;
struct file;

struct file_operations {
    struct module* owner;
    long (*read)(struct file* filp, char __user* buf, size_t count, long long* ppos);
    long (*write)(struct file* filp, const char __user* buf, size_t count, long long* ppos);
    // The legacy entry: called with the kernel-wide lock held.
    int (*ioctl)(struct inode* inode, struct file* filp, unsigned int cmd, unsigned long arg);
    int (*open)(struct inode* inode, struct file* filp);
    int (*release)(struct inode* inode, struct file* filp);
};

struct miscdevice {
    int minor;
    const char* name;
    const struct file_operations* fops;
};

extern "C" int misc_register(struct miscdevice* misc);
extern "C" int misc_deregister(struct miscdevice* misc);

// The module record is the loader's; the driver only names it.
#define THIS_MODULE ((struct module*)0)

// ---- interrupts ----
typedef int irqreturn_t;
inline constexpr irqreturn_t IRQ_NONE = 0;
inline constexpr irqreturn_t IRQ_HANDLED = 1;
typedef irqreturn_t (*irq_handler_t)(int irq, void* dev_id);

inline constexpr unsigned long IRQF_SHARED = 0x80;
inline constexpr unsigned int IRQ_HDMI = 34;

extern "C" int request_irq(unsigned int irq, irq_handler_t handler, unsigned long flags,
                           const char* name, void* dev_id);
extern "C" void free_irq(unsigned int irq, void* dev_id);

// ---- module entry points ----
// The loader finds init_module and cleanup_module, as the kernel's does.
#define KERNEL_EXPORT __attribute__((visibility("default")))
#define module_init(fn) \
    extern "C" KERNEL_EXPORT int init_module(void) { return fn(); }
#define module_exit(fn) \
    extern "C" KERNEL_EXPORT void cleanup_module(void) { fn(); }
#define MODULE_LICENSE(text) \
    extern "C" KERNEL_EXPORT const char module_license[] = text

// ---- board support: power manager ----
inline constexpr int DEVICE_HDMI = 5;

inline constexpr int PWR_CMD_OFF = 0;
inline constexpr int PWR_CMD_ON = 1;
inline constexpr int PWR_CMD_GETSTATUS = 2;

inline constexpr u32 PWR_STATUS_OFF = 0;
inline constexpr u32 PWR_STATUS_ON = 1;
inline constexpr u32 PWR_STATUS_UNKNOWN = 2;

struct stpwrinfo {
    u32 status;
};

typedef int (*pwm_callback_t)(void* h_private, int cmd, void* p_out);

extern "C" int insert_pwm_node(int device, pwm_callback_t callback, void* h_private);
extern "C" int remove_pwm_node(int device);

// ---- board support: I2C GPIO expander ----
// Drives the pins in mask of the expander at addr to level.
extern "C" int zelka_pca953x_setup(int addr, int mask, int direction, int level, int flags);

// ---- board support: audio clocks ----
extern "C" int mova_i2s_setclock(unsigned int rate);
extern "C" int mova_spdif_setclock(unsigned int rate);
