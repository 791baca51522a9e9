#include "misc_file.h"

#include <optional>

#include "board.h"

namespace sim {
namespace {

// Placeholders for the kernel's per-open records: the driver keeps no
// per-open state, so only their identity matters.
struct inode {};

class MiscFile : public DeviceFile {
public:
    MiscFile(Board& board, std::string name)
        : board_(board),
          name_(std::move(name)),
          hdmi_(name_ == "hdmi"),
          refused_(hdmi_ ? board.config().faults.number("hdmi-refuse") : std::nullopt)
    {
    }

    // As the kernel's open does, the file takes the device's operations
    // and keeps them until it is closed, even when the device is
    // deregistered meanwhile.
    int open_device()
    {
        miscdevice* misc = board_.misc_device(name_);
        if (misc == nullptr)
            return fail(ENODEV);
        fops_ = misc->fops;
        load_ = board_.module_load_count();
        if (fops_->open) {
            int result = fops_->open(inode_handle(), file_handle());
            if (result < 0)
                return fail(-result);
        }
        return 0;
    }

    ssize_t read(void* buf, size_t count) override
    {
        const file_operations* fops = operations();
        if (fops == nullptr)
            return fail(ENODEV);
        if (fops->read == nullptr)
            return fail(EINVAL);
        long long pos = 0;
        return answer(fops->read(file_handle(), static_cast<char*>(buf), count, &pos));
    }

    ssize_t write(const void* buf, size_t count) override
    {
        const file_operations* fops = operations();
        if (fops == nullptr)
            return fail(ENODEV);
        if (fops->write == nullptr)
            return fail(EINVAL);
        long long pos = 0;
        return answer(fops->write(file_handle(), static_cast<const char*>(buf), count, &pos));
    }

    int ioctl(unsigned long request, uintptr_t arg) override
    {
        const file_operations* fops = operations();
        if (fops == nullptr)
            return fail(ENODEV);
        if (fops->ioctl == nullptr)
            return fail(ENOTTY);
        // The ioctl number is 32 bits wide on the board; a wider one cannot
        // name any command.
        unsigned int cmd = static_cast<unsigned int>(request);
        int result;
        if (cmd != request) {
            result = -EINVAL;
        } else if (refused_ == cmd) {
            // As the driver answers a value it rejects.
            result = -EFAULT;
        } else {
            std::lock_guard lock(board_.big_kernel_lock());
            result = fops->ioctl(inode_handle(), file_handle(), cmd, static_cast<unsigned long>(arg));
        }
        if (hdmi_)
            board_.record_hdmi_command(cmd, result);
        return static_cast<int>(answer(result));
    }

    int close() override
    {
        const file_operations* fops = operations();
        if (fops != nullptr && fops->release)
            fops->release(inode_handle(), file_handle());
        if (hdmi_ && board_.config().faults.has("hdmi-close-fail"))
            return fail(EIO);
        return 0;
    }

private:
    // The operations taken at open, while the module that gave them stays
    // loaded. On Linux the open file holds the module, which cannot be
    // unloaded until it is closed; here the unload goes ahead and the file
    // answers ENODEV from then on.
    const file_operations* operations() const
    {
        if (!board_.module_loaded() || board_.module_load_count() != load_)
            return nullptr;
        return fops_;
    }

    ::inode* inode_handle() { return reinterpret_cast<::inode*>(&inode_); }
    ::file* file_handle() { return reinterpret_cast<::file*>(&file_); }

    static long answer(long result) { return result < 0 ? fail(static_cast<int>(-result)) : result; }

    Board& board_;
    std::string name_;
    const bool hdmi_;  // "/dev/hdmi": its commands are recorded, and may be refused
    const std::optional<long long> refused_;
    const file_operations* fops_ = nullptr;
    unsigned long load_ = 0;
    sim::inode inode_;
    sim::inode file_;
};

}  // namespace

std::unique_ptr<DeviceFile> open_misc_file(Board& board, const std::string& name)
{
    if (name == "hdmi" && board.config().faults.has("hdmi-missing")) {
        errno = ENOENT;
        return nullptr;
    }
    auto opened = std::make_unique<MiscFile>(board, name);
    if (opened->open_device() != 0)
        return nullptr;
    return opened;
}

}  // namespace sim
