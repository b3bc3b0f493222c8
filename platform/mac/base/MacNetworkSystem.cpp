#include "platform/mac/base/MacNetworkSystem.h"

#include <sys/socket.h>
#include <unistd.h>

void MacNetworkSystem::platformCloseSocket(NetSocket& socket)
{
    if (socket.descriptor < 0)
        return;
    shutdown(socket.descriptor, SHUT_RDWR);
    close(socket.descriptor);
    // A second close would hit whatever the number names by then.
    socket.descriptor = -1;
}
