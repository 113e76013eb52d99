// SPDX-License-Identifier: Apache-2.0
// dll_module_test.cpp - QELVUXAUTH64.dll as Windows sees it once loaded: found by name beside the
// executable, thread notifications off, its version resource, and its seeded stack guard.
#include <gtest/gtest.h>
#include <stdint.h>
#include <windows.h>
#include <winternl.h>

#include <string>
#include <vector>

#include "dll_entry_windows.h"
#include "dynamic_library.h"
#include "plugin_loader.h"
#include "wide_text_windows.h"

namespace {

const wchar_t *const kPluginName = L"QELVUXAUTH64.dll";

int32_t ignoreLog(int32_t, const char *, int32_t) {
    return 0;
}

std::wstring widen(const std::string &text) {
    std::wstring wide;
    EXPECT_TRUE(qelvux::host::toWide(text.data(), text.size(), &wide)) << text;
    return wide;
}

std::string narrow(const std::wstring &wide) {
    std::string text;
    EXPECT_TRUE(qelvux::host::toUtf8(wide.data(), wide.size(), &text));
    return text;
}

std::wstring modulePath(HMODULE module) {
    std::vector<wchar_t> path(32768);
    DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    return std::wstring(path.data(), length);
}

// The loader's record of a module up to its flags. winternl.h leaves these fields opaque; their
// layout has stayed the same since Windows NT 4.
struct LoaderEntry {
    LIST_ENTRY inLoadOrder;
    LIST_ENTRY inMemoryOrder;
    LIST_ENTRY inInitializationOrder;
    void *dllBase;
    void *entryPoint;
    ULONG sizeOfImage;
    UNICODE_STRING fullDllName;
    UNICODE_STRING baseDllName;
    ULONG flags;
};
// Set by DisableThreadLibraryCalls when it succeeds.
constexpr ULONG kNoThreadCalls = 0x00040000;

// NtCurrentTeb()->ProcessEnvironmentBlock, read directly: GCC 12 takes the header's version of
// this read for an out-of-bounds access.
const PEB *currentPeb() {
    const PEB *peb;
    __asm__("movq %%gs:0x60, %0" : "=r"(peb));
    return peb;
}

// cppcheck-suppress constParameter ; HMODULE is the handle type the loader's records compare with
const LoaderEntry *loaderEntry(HMODULE module) {
    const LIST_ENTRY *head = &currentPeb()->Ldr->InMemoryOrderModuleList;
    for (const LIST_ENTRY *link = head->Flink; link != head; link = link->Flink) {
        auto *entry = CONTAINING_RECORD(link, LoaderEntry, inMemoryOrder);
        if (entry->dllBase == module) {
            return entry;
        }
    }
    return nullptr;
}

// A module loaded by bare name for the length of a test.
class LoadedModule {
  public:
    explicit LoadedModule(const wchar_t *name)
        : module_(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) {}
    ~LoadedModule() {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;
    HMODULE get() const {
        return module_;
    }

  private:
    HMODULE module_;
};

TEST(WindowsModule, HostFindsThePluginByNameBesideTheExecutable) {
    qelvux::host::Plugin plugin;
    std::string error;
    ASSERT_TRUE(qelvux::host::loadPlugin("QELVUXAUTH64.dll", ignoreLog, &plugin, &error)) << error;
    auto module = static_cast<HMODULE>(plugin.library);
    EXPECT_EQ(module, GetModuleHandleW(kPluginName));
    EXPECT_EQ(modulePath(module), widen(qelvux::host::executableDirectory()) + kPluginName);
    EXPECT_EQ(qelvux::host::defaultPluginPath(),
              qelvux::host::executableDirectory() + "QELVUXAUTH64.dll");
    qelvux::host::unloadPlugin(&plugin);
}

// A copy of the plug-in named name, in a new folder of the temporary one named for this process.
bool copyThePlugin(const wchar_t *prefix, const wchar_t *name, std::wstring *folder,
                   std::wstring *copy) {
    wchar_t temp[MAX_PATH];
    if (GetTempPathW(MAX_PATH, temp) == 0) {
        return false;
    }
    *folder = std::wstring(temp) + prefix + std::to_wstring(GetCurrentProcessId());
    *copy = *folder + L"\\" + name;
    std::wstring original = widen(qelvux::host::executableDirectory()) + kPluginName;
    return CreateDirectoryW(folder->c_str(), nullptr) &&
           CopyFileW(original.c_str(), copy->c_str(), TRUE);
}

// A bare name must not find a copy in the current directory; a path with a folder is taken
// relative to it, as dlopen takes it.
TEST(WindowsModule, BareNameIsNotLookedUpInTheCurrentDirectory) {
    std::wstring folder;
    std::wstring planted;
    ASSERT_TRUE(copyThePlugin(L"qelvux-planted-", L"qelvux_planted.dll", &folder, &planted));
    wchar_t previous[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));

    qelvux::host::Plugin plugin;
    std::string bareError;
    bool bareLoaded =
        qelvux::host::loadPlugin("qelvux_planted.dll", ignoreLog, &plugin, &bareError);
    if (bareLoaded) {
        qelvux::host::unloadPlugin(&plugin);
    }
    std::string relativeError;
    bool relativeLoaded =
        qelvux::host::loadPlugin(".\\qelvux_planted.dll", ignoreLog, &plugin, &relativeError);
    if (relativeLoaded) {
        qelvux::host::unloadPlugin(&plugin);
    }

    SetCurrentDirectoryW(previous);
    DeleteFileW(planted.c_str());
    RemoveDirectoryW(folder.c_str());
    EXPECT_FALSE(bareLoaded);
    EXPECT_NE(bareError.find("qelvux_planted.dll: "), std::string::npos) << bareError;
    EXPECT_TRUE(relativeLoaded) << relativeError;
}

// The system's message names the file: its "%1" is filled in, not printed.
TEST(WindowsModule, TheLoadersMessageHasItsInsertionFilled) {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    std::wstring path = std::wstring(temp) + L"qelvux-not-a-dll-" +
                        std::to_wstring(GetCurrentProcessId()) + L".dll";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const char text[] = "this is not a library, whatever its name says\r\n";
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, text, sizeof text - 1, &written, nullptr));
    CloseHandle(file);
    qelvux::host::Plugin plugin;
    std::string error;
    bool loaded = qelvux::host::loadPlugin(narrow(path), ignoreLog, &plugin, &error);
    DeleteFileW(path.c_str());
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error.find("%1"), std::string::npos) << error;
    EXPECT_NE(error.find(narrow(path) + ": "), std::string::npos) << error;
}

// A lenient converter makes U+FFFD of the 0xff byte, and would load the copy with that name.
TEST(WindowsModule, APathThatIsNotUtf8IsRefusedNotLoadedUnderAStandIn) {
    std::wstring folder;
    std::wstring standIn;
    ASSERT_TRUE(copyThePlugin(L"qelvux-stand-in-", L"plugin-\xfffd.dll", &folder, &standIn));

    qelvux::host::Plugin plugin;
    std::string error;
    std::string named = narrow(folder) + "\\plugin-\xff.dll";
    bool loaded = qelvux::host::loadPlugin(named, ignoreLog, &plugin, &error);
    bool standInLoaded = GetModuleHandleW(standIn.c_str()) != nullptr;
    if (loaded) {
        qelvux::host::unloadPlugin(&plugin);
    }
    std::string standInError;
    bool standInLoadable =
        qelvux::host::loadPlugin(narrow(standIn), ignoreLog, &plugin, &standInError);
    if (standInLoadable) {
        qelvux::host::unloadPlugin(&plugin);
    }

    DeleteFileW(standIn.c_str());
    RemoveDirectoryW(folder.c_str());
    EXPECT_TRUE(standInLoadable) << standInError;
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(standInLoaded);
    EXPECT_EQ(error, named + ": not valid UTF-8, so it names no file");
}

struct AttachCase {
    const char *name;
    const wchar_t *module;
    bool threadCallsOff;
};

void PrintTo(const AttachCase &row, std::ostream *out) {
    *out << row.name;
}

class ThreadNotifications : public ::testing::TestWithParam<AttachCase> {};

// DisableThreadLibraryCalls fails for a module with a static TLS directory, which the C
// runtime's DLL start-up brings in: its stand-in shows that this test notices.
TEST_P(ThreadNotifications, AreTurnedOffAtProcessAttachUnlessTheModuleHasStaticTls) {
    LoadedModule module(GetParam().module);
    ASSERT_NE(module.get(), nullptr) << GetLastError();
    const LoaderEntry *entry = loaderEntry(module.get());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ((entry->flags & kNoThreadCalls) != 0, GetParam().threadCallsOff);
}

INSTANTIATE_TEST_SUITE_P(Modules, ThreadNotifications,
                         ::testing::Values(AttachCase{"plugin", kPluginName, true},
                                           AttachCase{"crt_startup_stand_in",
                                                      L"stand_in_crt_startup.dll", false}),
                         [](const auto &row) { return std::string(row.param.name); });

std::wstring versionString(const std::vector<char> &info, const wchar_t *name) {
    void *value = nullptr;
    UINT length = 0;
    std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) {
        return L"<missing>";
    }
    return std::wstring(static_cast<const wchar_t *>(value), length - 1);
}

TEST(WindowsModule, VersionResourceCarriesTheProjectVersionAndFileName) {
    std::wstring path = widen(qelvux::host::executableDirectory()) + kPluginName;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_NE(size, 0u) << GetLastError();
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    void *value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    const DWORD high = (QELVUX_VERSION_MAJOR << 16) | QELVUX_VERSION_MINOR;
    const DWORD low = (QELVUX_VERSION_PATCH << 16) | QELVUX_BUILD_NUMBER;
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);

    const std::wstring version = widen(QELVUX_VERSION);
    EXPECT_EQ(versionString(info, L"FileVersion"), version);
    EXPECT_EQ(versionString(info, L"ProductVersion"), version);
    EXPECT_EQ(versionString(info, L"Comments"), L"commit " + widen(QELVUX_COMMIT));
    EXPECT_EQ(versionString(info, L"OriginalFilename"), L"QELVUXAUTH64.dll");
    EXPECT_EQ(versionString(info, L"InternalName"), L"QELVUXAUTH64");
    EXPECT_EQ(versionString(info, L"FileDescription"), widen(QELVUX_DESCRIPTION));
}

using GuardFn = uintptr_t (*)();
using CopyFn = size_t (*)(const char *, size_t, char *);

// The probe module starts the way the plug-in starts (the image check holds the plug-in to that
// entry point); its exports read the guard and overrun a guarded frame.
class StackGuard : public ::testing::Test {
  protected:
    StackGuard() : probe_(L"stack_guard_probe.dll") {}
    template <typename Fn>
    Fn probeFunction(const char *name) {
        return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(probe_.get(), name)));
    }
    LoadedModule probe_;
};

TEST_F(StackGuard, IsSeededAtLoad) {
    ASSERT_NE(probe_.get(), nullptr) << GetLastError();
    auto guard = probeFunction<GuardFn>("probeStackGuard");
    ASSERT_NE(guard, nullptr);
    uintptr_t value = guard();
    EXPECT_NE(value, 0u);
    EXPECT_NE(value, qelvux::plugin::kUnseededStackGuard);
    EXPECT_EQ(value & 0xff, 0u);
}

TEST_F(StackGuard, OverrunEndsTheProcessAsAStackBufferOverrun) {
    ASSERT_NE(probe_.get(), nullptr) << GetLastError();
    auto copy = probeFunction<CopyFn>("probeCopyIntoFrame");
    ASSERT_NE(copy, nullptr);
    std::string bytes(64, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i + 1);
    }
    char out[16] = {};
    // Within the frame: returns normally, holding exactly the bytes in their order.
    ASSERT_EQ(copy(bytes.data(), 16, out), 16u);
    EXPECT_EQ(std::string(out, 16), bytes.substr(0, 16));
    // STATUS_STACK_BUFFER_OVERRUN, what __fastfail reports.
    EXPECT_EXIT(copy(bytes.data(), bytes.size(), out),
                ::testing::ExitedWithCode(static_cast<int>(0xC0000409u)), "");
}

}  // namespace
