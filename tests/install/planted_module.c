/* A module planted where a build tree's plugins were: loading it leaves a
 * mark, the file VESK_PLANTED_MARK names, so a test sees that it was loaded. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void leaveMark(void)
{
    const char *mark = getenv("VESK_PLANTED_MARK");
    if (mark) {
        int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            close(fd);
    }
}
