// SPDX-License-Identifier: Apache-2.0
// plugin_export.h - marks the two symbols the host looks up by name. Everything else is hidden.
#ifndef QELVUX_PLUGIN_EXPORT_H
#define QELVUX_PLUGIN_EXPORT_H

#if defined(_WIN32)
// The module-definition file names the exports; nothing to mark here.
#define QELVUX_EXPORT
#else
#define QELVUX_EXPORT __attribute__((visibility("default")))
#endif

#endif  // QELVUX_PLUGIN_EXPORT_H
