/*
 * Serves the framebuffer ioctls of /dev/fb0 from one stored geometry and adds that geometry to the
 * board's dump. Each open makes a descriptor object that refers back to the single Framebuffer, so
 * a geometry put through one descriptor is what the others read next. Requests work on local
 * copies, which cross to and from the caller through the checked copies, while a mutex guards the
 * stored geometry.
 */
#include "framebuffer.h"

#include <sys/ioctl.h>

#include <cstring>

#include "user_copy.h"

namespace sim {
namespace {

constexpr uint32_t kBitsPerPixel = 32;
constexpr uint32_t kMaxWidth = 1920;
constexpr uint32_t kMaxHeight = 1080;
constexpr unsigned long kMemoryStart = 0x4E000000;
constexpr uint32_t kMemoryLength = kMaxWidth * kMaxHeight * (kBitsPerPixel / 8);

class FramebufferFile : public DeviceFile {
public:
    explicit FramebufferFile(Framebuffer& fb) : fb_(fb) {}

    int ioctl(unsigned long request, uintptr_t arg) override
    {
        // An injected failure comes before the request is looked at, so even an unknown request
        // then answers EINVAL, not ENOTTY.
        if (operation_fails(Operation::fb_request))
            return fail(EINVAL);
        switch (request) {
        case FBIOGET_VSCREENINFO: {
            fb_var_screeninfo var = fb_.var();
            return copy_to_caller(arg, &var, sizeof var) ? 0 : fail(EFAULT);
        }
        case FBIOGET_FSCREENINFO: {
            fb_fix_screeninfo fix = fb_.fix();
            return copy_to_caller(arg, &fix, sizeof fix) ? 0 : fail(EFAULT);
        }
        case FBIOPUT_VSCREENINFO: {
            fb_var_screeninfo var{};
            if (!copy_from_caller(&var, arg, sizeof var))
                return fail(EFAULT);
            int error = fb_.put_var(var);
            if (error != 0)
                return fail(error);
            // The new geometry is already stored here: EFAULT from this copy does not bring the
            // old one back.
            return copy_to_caller(arg, &var, sizeof var) ? 0 : fail(EFAULT);
        }
        default:
            return fail(ENOTTY);
        }
    }

private:
    Framebuffer& fb_;
};

}  // namespace

Framebuffer::Framebuffer(Board& board) : board_(board)
{
    var_.xres = var_.xres_virtual = kBootWidth;
    var_.yres = var_.yres_virtual = kBootHeight;
    var_.bits_per_pixel = kBitsPerPixel;
    board_.add_node("/dev/fb0", [this](int) -> std::unique_ptr<DeviceFile> {
        if (board_.config().faults.has("fb-missing")) {
            errno = ENOENT;
            return nullptr;
        }
        return std::make_unique<FramebufferFile>(*this);
    });
    board_.add_dump_section(this);
}

fb_var_screeninfo Framebuffer::var() const
{
    std::lock_guard lock(mutex_);
    return var_;
}

fb_fix_screeninfo Framebuffer::fix() const
{
    fb_fix_screeninfo fix{};
    // The copy stops one byte short of the zeroed field, so id stays terminated.
    std::strncpy(fix.id, "simfb", sizeof fix.id - 1);
    fix.smem_start = kMemoryStart;
    fix.smem_len = kMemoryLength;
    fix.type = FB_TYPE_PACKED_PIXELS;
    fix.visual = FB_VISUAL_TRUECOLOR;
    std::lock_guard lock(mutex_);
    // Follows the current geometry, hence the lock: the boot width of 1024 at 32 bits gives 1024 *
    // 4 = 4096 bytes.
    fix.line_length = var_.xres_virtual * (var_.bits_per_pixel / 8);
    return fix;
}

int Framebuffer::put_var(const fb_var_screeninfo& requested)
{
    if (board_.config().faults.has("fb-refuse"))
        return EINVAL;
    // At 16 bits, 1920x1080 with a virtual height of 2160 needs 1920 * 2160 * 2 = 8294400 bytes,
    // exactly the video memory, and passes.
    if (requested.xres < 1 || requested.xres > kMaxWidth || requested.yres < 1 || requested.yres > kMaxHeight ||
        requested.xres_virtual < requested.xres || requested.yres_virtual < requested.yres ||
        static_cast<uint64_t>(requested.xres_virtual) * requested.yres_virtual * (requested.bits_per_pixel / 8) >
            kMemoryLength)
        return EINVAL;
    std::lock_guard lock(mutex_);
    var_ = requested;
    return 0;
}

void Framebuffer::dump(nlohmann::json& out) const
{
    fb_var_screeninfo var = this->var();
    out["fb"] = {{"xres", var.xres},
                 {"yres", var.yres},
                 {"xres_virtual", var.xres_virtual},
                 {"yres_virtual", var.yres_virtual},
                 {"bits_per_pixel", var.bits_per_pixel}};
}

}  // namespace sim
