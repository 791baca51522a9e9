// Every kernel service and board-support function kestrix calls, in the
// kernel's own names and signatures. On the host the simulated board
// implements them. The driver touches hardware only through the accessors
// below, never by dereferencing an address.
//
// Built by Kbuild for a real kernel (__KERNEL__), where most of these names
// are macros or inline functions of the kernel's headers, each kernel service
// gets a link name of its own, kestrix_NAME, which kestrix_glue.c defines
// over the kernel's interfaces; the board-support functions keep their names,
// as the board's kernel exports them. The module's entry points are then the
// glue's, which call the driver's.
#pragma once

#include <cstddef>
#include <cstdint>

#define __user

#if defined(__KERNEL__)
#define KERNEL_SERVICE(name) __asm__("kestrix_" #name)
#else
#define KERNEL_SERVICE(name)
#endif

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;

// Error numbers, as <linux/errno.h> gives them (the same as user space's).
#define EIO 5
#define EFAULT 14
#define EBUSY 16
#define EINVAL 22

// ---- register access (fixed kernel virtual addresses) ----
extern "C" u8 readb(u32 addr) KERNEL_SERVICE(readb);
extern "C" void writeb(u8 value, u32 addr) KERNEL_SERVICE(writeb);
extern "C" u32 readl(u32 addr) KERNEL_SERVICE(readl);
extern "C" void writel(u32 value, u32 addr) KERNEL_SERVICE(writel);

// ---- user memory ----
// Both return the number of bytes that could not be copied (0 on success).
extern "C" unsigned long copy_from_user(void* to, const void __user* from, unsigned long n) KERNEL_SERVICE(copy_from_user);
extern "C" unsigned long copy_to_user(void __user* to, const void* from, unsigned long n) KERNEL_SERVICE(copy_to_user);

// ---- kernel log ----
extern "C" int printk(const char* fmt, ...) KERNEL_SERVICE(printk)
    __attribute__((format(printf, 1, 2)));

// Whether a message may be logged now: a burst of messages, then none until
// the interval has passed. For messages that an outside event can repeat
// without end, such as those of an interrupt handler.
extern "C" int printk_ratelimit(void) KERNEL_SERVICE(printk_ratelimit);

// ---- delays ----
extern "C" void msleep(unsigned int msecs) KERNEL_SERVICE(msleep);
extern "C" void mdelay(unsigned long msecs) KERNEL_SERVICE(mdelay);
// A counted wait: an empty loop of `rounds` rounds on a volatile counter,
// whose length is the processor's.
extern "C" void busy_wait(unsigned int rounds) KERNEL_SERVICE(busy_wait);

// ---- locks ----
// The storage of a lock. In a real kernel's build it is as large as that
// kernel's lock records (lock debugging makes them larger), as Kbuild
// measures them in kestrix_lock_size.h; the glue checks that they fit.
#if defined(__KERNEL__)
#include "kestrix_lock_size.h"
#else
#define KESTRIX_LOCK_SIZE 64
#endif

// A sleeping lock, the kernel's struct mutex: process context only. The
// driver owns the storage and initialises it before anything can take it;
// the kernel's own layout fits in the storage.
struct mutex { alignas(8) unsigned char opaque[KESTRIX_LOCK_SIZE]; };
extern "C" void mutex_init(struct mutex* lock) KERNEL_SERVICE(mutex_init);
extern "C" void mutex_lock(struct mutex* lock) KERNEL_SERVICE(mutex_lock);
extern "C" void mutex_unlock(struct mutex* lock) KERNEL_SERVICE(mutex_unlock);

// A lock an interrupt handler may take, the kernel's spinlock_t. Process
// context takes it with the local interrupts off (the state they had is
// kept in flags), so that the handler cannot interrupt its holder; nothing
// may sleep while it is held. Storage as for struct mutex.
typedef struct spinlock { alignas(8) unsigned char opaque[KESTRIX_LOCK_SIZE]; } spinlock_t;
extern "C" void spin_lock_init(spinlock_t* lock) KERNEL_SERVICE(spin_lock_init);
extern "C" void spin_lock_irqsave(spinlock_t* lock, unsigned long* flags) KERNEL_SERVICE(spin_lock_irqsave);
extern "C" void spin_unlock_irqrestore(spinlock_t* lock, unsigned long flags)
    KERNEL_SERVICE(spin_unlock_irqrestore);

// ---- character devices ----
#include "kernel_records.h"

KESTRIX_FILE_OPERATIONS(file_operations);
KESTRIX_MISCDEVICE(miscdevice, file_operations);

extern "C" int misc_register(struct miscdevice* misc) KERNEL_SERVICE(misc_register);
extern "C" int misc_deregister(struct miscdevice* misc) KERNEL_SERVICE(misc_deregister);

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
                           const char* name, void* dev_id) KERNEL_SERVICE(request_irq);
extern "C" void free_irq(unsigned int irq, void* dev_id) KERNEL_SERVICE(free_irq);

// ---- module entry points ----
#if defined(__KERNEL__)
// The glue's entry points call these; the licence is the module's own
// information record, as the kernel's MODULE_LICENSE writes it.
#define module_init(fn) \
    extern "C" int kestrix_driver_init(void) { return fn(); }
#define module_exit(fn) \
    extern "C" void kestrix_driver_exit(void) { fn(); }
#define MODULE_LICENSE(text) \
    [[gnu::section(".modinfo"), gnu::used, gnu::aligned(1)]] \
    static const char module_license[] = "license=" text
#else
// The loader finds init_module and cleanup_module, as the kernel's does.
#define KERNEL_EXPORT __attribute__((visibility("default")))
#define module_init(fn) \
    extern "C" KERNEL_EXPORT int init_module(void) { return fn(); }
#define module_exit(fn) \
    extern "C" KERNEL_EXPORT void cleanup_module(void) { fn(); }
#define MODULE_LICENSE(text) \
    extern "C" KERNEL_EXPORT const char module_license[] = text
#endif

// ---- board support: power manager ----
inline constexpr int DEVICE_HDMI = 5;

inline constexpr int PWR_CMD_OFF = KESTRIX_PWR_CMD_OFF;
inline constexpr int PWR_CMD_ON = KESTRIX_PWR_CMD_ON;
inline constexpr int PWR_CMD_GETSTATUS = KESTRIX_PWR_CMD_GETSTATUS;

inline constexpr u32 PWR_STATUS_OFF = KESTRIX_PWR_STATUS_OFF;
inline constexpr u32 PWR_STATUS_ON = KESTRIX_PWR_STATUS_ON;
inline constexpr u32 PWR_STATUS_UNKNOWN = KESTRIX_PWR_STATUS_UNKNOWN;

KESTRIX_PWRINFO(stpwrinfo);

typedef int (*pwm_callback_t)(void* h_private, int cmd, void* p_out);

extern "C" int insert_pwm_node(int device, pwm_callback_t callback, void* h_private);
extern "C" int remove_pwm_node(int device);

// ---- board support: I2C GPIO expander ----
// Drives the pins in mask of the expander at addr to level.
extern "C" int zelka_pca953x_setup(int addr, int mask, int direction, int level, int flags);

// ---- board support: audio clocks ----
extern "C" int mova_i2s_setclock(unsigned int rate);
extern "C" int mova_spdif_setclock(unsigned int rate);
