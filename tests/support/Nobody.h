#pragma once

#include <grp.h>
#include <unistd.h>

// Root may open any device; a test that needs a user who may not becomes
// nobody (uid and gid 65534, no supplementary groups) in a child process.
// False when the change was refused.
inline bool BecomeNobody() {
    return setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 &&
           setresuid(65534, 65534, 65534) == 0;
}
