// platform_windows.cpp - console and private files on Windows.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "line_reader.h"
#include "platform.h"

namespace authhost {

bool standardInputIsTerminal() {
    return _isatty(_fileno(stdin)) != 0;
}

void prepareStandardInput() {
    _setmode(_fileno(stdin), _O_BINARY);
    setvbuf(stdin, nullptr, _IONBF, 0);
}

namespace {

ByteRead readConsoleByte(char *c, std::string *error) {
    DWORD count = 0;
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), c, 1, &count, nullptr)) {
        *error = "cannot read from the console";
        return ByteRead::kError;
    }
    return count == 0 ? ByteRead::kEnd : ByteRead::kByte;
}

}  // namespace

bool readHiddenLine(const char *prompt, SecretBytes *line, std::string *error) {
    fputs(prompt, stderr);
    fflush(stderr);
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD savedMode = 0;
    bool changed = GetConsoleMode(input, &savedMode) != 0;
    if (changed) {
        SetConsoleMode(input, savedMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
    bool ok = readSecretLine(readConsoleByte, line, error);
    if (changed) {
        SetConsoleMode(input, savedMode);
    }
    fputc('\n', stderr);
    return ok;
}

bool writePrivateFile(const std::string &path, const unsigned char *data, size_t size,
                      std::string *error) {
    // A new file inherits the folder's access list, which in a user's profile admits the user
    // alone.
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = path + ": cannot create the file";
        return false;
    }
    bool ok = fwrite(data, 1, size, file) == size;
    ok = fclose(file) == 0 && ok;
    if (!ok) {
        *error = path + ": cannot write the file";
    }
    return ok;
}

}  // namespace authhost
