#include "hotplug_line.h"

#include <cstdint>
#include <memory>

#include "user_copy.h"

namespace sim {

class HotplugLine::File : public DeviceFile {
public:
    explicit File(HotplugLine& line) : line_(line) {}
    ~File() override { detach(); }

    ssize_t read(void* buf, size_t count) override
    {
        int32_t state = 0;
        if (operation_fails(Operation::hpd_read))
            return fail(EIO);
        if (count < sizeof state)
            return fail(EINVAL);
        std::lock_guard lock(line_.mutex_);
        state = line_.plugged_ ? 1 : 0;
        // A state the caller never received leaves its change waiting.
        if (!copy_to_caller(reinterpret_cast<uintptr_t>(buf), &state, sizeof state))
            return fail(EFAULT);
        if (waiting_) {
            waiting_ = false;
            set_readable(false);
        }
        return sizeof state;
    }

    // Only a descriptor with its number can be marked: a change before that
    // is not one it waits for.
    void bind(int wake_fd) override
    {
        std::lock_guard lock(line_.mutex_);
        DeviceFile::bind(wake_fd);
        line_.files_.insert(this);
    }
    bool wakes() const override { return true; }

    int close() override
    {
        detach();
        return 0;
    }

    // Called with the line's lock held.
    void mark_change()
    {
        if (!waiting_) {
            waiting_ = true;
            set_readable(true);
        }
    }

private:
    // Once detached the line no longer touches the descriptor, which the
    // board then closes and may hand out again.
    void detach()
    {
        std::lock_guard lock(line_.mutex_);
        line_.files_.erase(this);
    }

    HotplugLine& line_;
    bool waiting_ = false;
};

HotplugLine::HotplugLine(Board& board) : plugged_(board.config().cable)
{
    board.add_node("/dev/hpd", [this, &board](int) -> std::unique_ptr<DeviceFile> {
        if (board.config().faults.has("hpd-missing")) {
            errno = ENOENT;
            return nullptr;
        }
        return std::make_unique<File>(*this);
    });
}

void HotplugLine::set_cable(bool plugged)
{
    std::lock_guard lock(mutex_);
    if (plugged == plugged_)
        return;
    plugged_ = plugged;
    for (File* file : files_)
        file->mark_change();
}

bool HotplugLine::cable() const
{
    std::lock_guard lock(mutex_);
    return plugged_;
}

size_t HotplugLine::open_count() const
{
    std::lock_guard lock(mutex_);
    return files_.size();
}

}  // namespace sim
