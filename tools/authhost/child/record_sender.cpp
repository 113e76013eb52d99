// SPDX-License-Identifier: Apache-2.0
// record_sender.cpp - SO_PASSCRED: the kernel attaches the writer's credentials to what it
// writes and never joins two writers' bytes in one read, so each read has one sender.
#include "child/record_sender.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qelvux::authhost {

// Moves bytes over a Unix stream socket pair and sorts them by the process that wrote them.
// receiveRecords makes one read and finds the writer's pid, and believedRecords uses that pid to
// pass on only the bytes of the process that sent the hello. The caller keeps one SenderCheck
// across all reads of a channel, since the trusted pid lives there.
bool openRecordChannel(int ends[2]) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return false;
    }
    int on = 1;
    // Set before either end is handed out, so the first read already carries credentials.
    if (setsockopt(ends[0], SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    return true;
}

ssize_t receiveRecords(int fd, unsigned char *buffer, size_t size, pid_t *sender) {
    struct iovec part = {buffer, size};
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(struct ucred))];
    struct msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    *sender = 0;
    ssize_t count = recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
    if (count <= 0) {
        return count;
    }
    for (struct cmsghdr *header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS &&
            header->cmsg_len == CMSG_LEN(sizeof(struct ucred))) {
            struct ucred credentials;
            memcpy(&credentials, CMSG_DATA(header), sizeof credentials);
            *sender = credentials.pid;
        }
    }
    return count;
}

size_t believedRecords(SenderCheck *check, pid_t sender, const unsigned char *buffer, size_t size,
                       size_t *start) {
    *start = 0;
    if (size == 0) {
        return 0;
    }
    // A sender of 0 cannot be trusted, as 0 also stands for no hello yet. The hello is stripped
    // once: a first read of 10 bytes gives start 1 and length 9, and a later 0xa5 from the same
    // process is plain data.
    if (check->trusted == 0 && sender != 0 && buffer[0] == kRecordsHello) {
        check->trusted = sender;
        *start = 1;
        return size - 1;
    }
    if (check->trusted != 0 && sender == check->trusted) {
        return size;
    }
    // Bytes that come before the hello are counted here too.
    check->foreignBytes += size;
    if (check->foreignSender == 0) {
        check->foreignSender = sender;
    }
    return 0;
}

}  // namespace qelvux::authhost
