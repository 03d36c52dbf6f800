#pragma once
// While one of these lives, the system refuses every new thread of this process, as it does when
// a user has run out of processes: the per-user process limit drops to 0. Under root the limit
// only binds a real user other than root without the resource capabilities, so the real user
// becomes "nobody" and the calling thread sets those capabilities aside until the end.

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "support/unprivileged.h"

namespace velmora::test {

class RefusedThreads {
  public:
    RefusedThreads() {
        ::getrlimit(RLIMIT_NPROC, &limit_);
        if (::getuid() == 0) {
            if (::syscall(SYS_capget, &header_, caps_) != 0) {
                return;
            }
            __user_cap_data_struct reduced[2] = {caps_[0], caps_[1]};
            for (int cap : {CAP_SYS_RESOURCE, CAP_SYS_ADMIN}) {
                reduced[cap / 32].effective &= ~(1u << (cap % 32));
            }
            if (::setresuid(unprivileged_uid(), 0, 0) != 0) {
                return;
            }
            root_ = true;
            if (::syscall(SYS_capset, &header_, reduced) != 0) {
                return;
            }
        }
        rlimit none{0, limit_.rlim_max};
        active_ = ::setrlimit(RLIMIT_NPROC, &none) == 0;
    }
    ~RefusedThreads() {
        ::setrlimit(RLIMIT_NPROC, &limit_);
        if (root_) {
            ::syscall(SYS_capset, &header_, caps_);
            (void)::setresuid(0, 0, 0);
        }
    }
    RefusedThreads(const RefusedThreads&) = delete;
    RefusedThreads& operator=(const RefusedThreads&) = delete;

    // Whether threads are refused now (false where the system would not let us arrange it).
    bool active() const { return active_; }

  private:
    rlimit limit_{};
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps_[2]{};
    bool root_ = false;
    bool active_ = false;
};

}  // namespace velmora::test
