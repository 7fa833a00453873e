#include "namespaces.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qelvora::e2e {

bool machineAllowsNewNamespaces() {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        _exit(unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWIPC | CLONE_NEWUTS) == 0
                  ? 0
                  : 1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> launcherRefusingNewNamespaces() {
    if (!machineAllowsNewNamespaces()) return {};
    return {"unshare", "--user", "--map-root-user", "sh", "-c",
            "echo 0 > /proc/sys/user/max_user_namespaces && exec \"$0\" \"$@\""};
}

}  // namespace qelvora::e2e
