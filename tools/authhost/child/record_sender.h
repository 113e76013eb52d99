// SPDX-License-Identifier: Apache-2.0
// record_sender.h - the records travel on a Unix socket whose reader the kernel tells, with each
// read, which process wrote the bytes: only those of the library's own process are believed,
// not those of a copy it forked or of anything else that holds the socket.
#ifndef AUTHHOST_RECORD_SENDER_H
#define AUTHHOST_RECORD_SENDER_H

#include <stddef.h>
#include <sys/types.h>

namespace qelvux::authhost {

// The first byte the library's process sends, before the library is loaded: whoever sent it
// is the process whose records count.
constexpr unsigned char kRecordsHello = 0xa5;

// ends[0] is authhost's, told the sender of every read; ends[1] the library process's.
bool openRecordChannel(int ends[2]);

// One read of what is there: the byte count (0 at the end, -1 with errno), and in *sender the
// pid of the process that wrote them, as authhost sees it (0 when the kernel did not say).
ssize_t receiveRecords(int fd, unsigned char *buffer, size_t size, pid_t *sender);

// What authhost keeps of the senders.
struct SenderCheck {
    pid_t trusted = 0;  // the sender of the hello; 0 until it came
    size_t foreignBytes = 0;
    pid_t foreignSender = 0;  // the first other sender
};

// The part of buffer[0..size) that is believed as records, after the hello: its offset in
// *start and its length returned; bytes from any other process are counted and dropped.
size_t believedRecords(SenderCheck *check, pid_t sender, const unsigned char *buffer, size_t size,
                       size_t *start);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_RECORD_SENDER_H
