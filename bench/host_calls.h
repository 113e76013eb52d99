// SPDX-License-Identifier: Apache-2.0
// host_calls.h - one connection, and each of its operations, driven through a loaded library's
// table the way the database client does it: the real plug-in, or the interface floor.
#ifndef QELVUX_BENCH_HOST_CALLS_H
#define QELVUX_BENCH_HOST_CALLS_H

#include <string>
#include <vector>

#include "connection_input.h"
#include "host_interface.h"

namespace qelvux::bench {

// Loads the plug-in and the interface floor built beside this executable, once for every
// benchmark.
bool loadLibraries(std::string *error);
void unloadLibraries();
const ClientAuthFunctionTable &plugin();
const ClientAuthFunctionTable &interfaceFloor();

// A database client is a multi-threaded process, and malloc takes its locking paths once a
// second thread has existed. Making that so before the first measurement puts every one, on one
// thread or several, in the same mode.
void becomeMultiThreaded();

// Credential, name, context (two calls with mutual authentication), then the token, context,
// name and credential releases. False when any step answers other than a host expects.
bool hostHandshake(const ClientAuthFunctionTable &ops, const ConnectionInput &input);

// The token bytes of one connection, every handle released again; empty on failure.
std::vector<unsigned char> hostToken(const ClientAuthFunctionTable &ops,
                                     const ConnectionInput &input);

// The operations one at a time. Each make* returns false when the library refused.
bool hostMakeCredential(const ClientAuthFunctionTable &ops, const ConnectionInput &input,
                        gss_cred_id_t *credential);
void hostReleaseCredential(const ClientAuthFunctionTable &ops, gss_cred_id_t *credential);
bool hostMakeName(const ClientAuthFunctionTable &ops, const ConnectionInput &input,
                  gss_name_t *name);
void hostReleaseName(const ClientAuthFunctionTable &ops, gss_name_t *name);
// gss_init_sec_context until the context is established: one call, or two with mutual
// authentication (the second hands over an empty server reply).
bool hostEstablish(const ClientAuthFunctionTable &ops, gss_cred_id_t credential, gss_name_t name,
                   gss_ctx_id_t *context, gss_buffer_desc *token, bool mutual);
void hostReleaseContext(const ClientAuthFunctionTable &ops, gss_ctx_id_t *context,
                        gss_buffer_desc *token);
bool hostDisplayStatus(const ClientAuthFunctionTable &ops, OM_uint32 minorStatus,
                       gss_buffer_desc *text);
void hostReleaseBuffer(const ClientAuthFunctionTable &ops, gss_buffer_desc *buffer);

}  // namespace qelvux::bench

#endif  // QELVUX_BENCH_HOST_CALLS_H
