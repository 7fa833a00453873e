// Whether this machine lets a process make the new namespaces that
// bubblewrap's sandbox needs, and a launcher that refuses them to the
// program it starts.
#pragma once

#include <string>
#include <vector>

namespace qelvora::e2e {

// What bubblewrap asks the kernel for, asked by a child of the test.
bool machineAllowsNewNamespaces();

// A command that runs the program in a user namespace of its own, in which no
// further one may be made, as on a machine that disables them; it ends by
// executing the program. Empty where the machine refuses them already.
std::vector<std::string> launcherRefusingNewNamespaces();

}  // namespace qelvora::e2e
