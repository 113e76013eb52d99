// SPDX-License-Identifier: Apache-2.0
// floor_path.h - the floor of a connection and of each operation, written directly: the memory
// work of floor_ops.h with none of the plug-in's checks or calls.
#ifndef QELVUX_BENCH_FLOOR_PATH_H
#define QELVUX_BENCH_FLOOR_PATH_H

#include <stddef.h>

#include <vector>

#include "connection_input.h"
#include "host_interface.h"

namespace qelvux::bench {

void floorHandshake(const ConnectionInput &input);

// The token the floor writes, so a run can prove that the floor does the plug-in's job.
std::vector<unsigned char> floorToken(const ConnectionInput &input);

gss_cred_id_t floorMakeCredential(const ConnectionInput &input);
void floorReleaseCredential(gss_cred_id_t credential);
gss_name_t floorMakeName(const ConnectionInput &input);
void floorReleaseName(gss_name_t name);
gss_ctx_id_t floorEstablish(gss_cred_id_t credential, gss_name_t name, gss_buffer_desc *token);
void floorReleaseContext(gss_ctx_id_t context, gss_buffer_desc *token);
// A status text of size bytes, terminating zero included.
void floorDisplayStatus(const char *text, size_t size, gss_buffer_desc *buffer);
void floorReleaseBuffer(gss_buffer_desc *buffer);

}  // namespace qelvux::bench

#endif  // QELVUX_BENCH_FLOOR_PATH_H
