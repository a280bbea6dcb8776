// Built into the test programs only under ThreadSanitizer.
//
// Qt starts a child process (QProcess) with clone(CLONE_VM | CLONE_VFORK): until it calls
// exec the child runs in this process's memory, and the sanitizer's calls it makes there
// change the parent's sanitizer state (the sanitizer turns vfork() into fork() for this
// reason, but does not see a clone). It then misses later locks of the parent and reports
// races that are not there. Here such a clone gets a copy of the memory instead, as fork()
// does; the child still only execs or exits.
#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
    va_list ap;
    va_start(ap, arg);
    pid_t* parentTid = va_arg(ap, pid_t*);
    void* tls = va_arg(ap, void*);
    pid_t* childTid = va_arg(ap, pid_t*);
    va_end(ap);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const Clone real = reinterpret_cast<Clone>(::dlsym(RTLD_NEXT, "clone"));
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK) && !(flags & CLONE_THREAD)) flags &= ~(CLONE_VM | CLONE_VFORK);
    return real(fn, stack, flags, arg, parentTid, tls, childTid);
}
