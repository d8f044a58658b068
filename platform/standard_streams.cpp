#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool OpenMissingStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // open() returns the lowest free number, which is this one, since
        // the ones below it are open by now.
        const int nOpened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (nOpened < 0) {
            return false;
        }
        if (nOpened != fd) {
            ::close(nOpened);
            return false;
        }
    }
    return true;
}
