// golden_vectors_test.cpp - the token golden vectors through authhost: decode reads every one as
// well-formed with the right header, and each credential authhost can pass on gives that token.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "authhost_support.h"

namespace {

using authhost_test::describe;
using authhost_test::parseJson;
using authhost_test::runAuthhost;

struct Vector {
    std::string line;
    std::string kind;
    std::string userid;  // "-", "null", "null:N" or hex
    std::string secret;
    std::string token;  // hex
};

std::vector<Vector> loadVectors() {
    std::ifstream in(std::string(QELVUX_SOURCE_DIR) + "/tests/data/auth_token_vectors.txt");
    std::vector<Vector> vectors;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        Vector v;
        v.line = line;
        fields >> v.kind >> v.userid >> v.secret >> v.token;
        vectors.push_back(v);
    }
    return vectors;
}

std::string fromHex(const std::string &hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The bytes authhost would pass for a field, or false when it cannot pass exactly these: a
// null pointer, a zero byte in a command-line argument, a final line end it would drop.
bool passable(const std::string &field, bool onCommandLine, std::string *bytes) {
    if (field.rfind("null", 0) == 0) {
        return false;
    }
    *bytes = field == "-" ? std::string() : fromHex(field);
    if (onCommandLine && bytes->find('\0') != std::string::npos) {
        return false;
    }
    return bytes->empty() || bytes->back() != '\n';
}

TEST(GoldenVectors, DecodeReadsEveryTokenWithItsHeader) {
    std::vector<Vector> vectors = loadVectors();
    ASSERT_GE(vectors.size(), 10u) << "the vectors file was found and read";
    for (const Vector &v : vectors) {
        std::string token = fromHex(v.token);
        authhost_test::Result result = runAuthhost({"decode", "-", "--json"}, token);
        ASSERT_EQ(result.exitCode, 0) << v.line << "\n" << describe(result);
        nlohmann::json json = parseJson(result.out).at("token");
        EXPECT_EQ(json.at("kindName").get<std::string>(),
                  v.kind == "user-password" ? "userid-password" : v.kind)
            << v.line;
        EXPECT_EQ(json.at("length").get<long long>(), static_cast<long long>(token.size()))
            << v.line;
        EXPECT_EQ(19 + json.at("secretLength").get<long long>() +
                      json.at("useridLength").get<long long>(),
                  static_cast<long long>(token.size()))
            << v.line;
    }
}

TEST(GoldenVectors, EachCredentialAuthhostCanPassGivesItsToken) {
    size_t run = 0;
    for (const Vector &v : loadVectors()) {
        std::string userid, secret;
        bool userPassword = v.kind == "user-password";
        if (!passable(v.secret, false, &secret) ||
            (userPassword && !passable(v.userid, true, &userid))) {
            continue;
        }
        std::string out = authhost_test::scratchPath("token" + std::to_string(run++));
        std::vector<std::string> args;
        if (userPassword) {
            args = {"--user", userid};
        } else {
            args = {v.kind == "api-key" ? "--api-key-file" : "--access-token-file", "-"};
        }
        // Some vectors have an empty secret on purpose.
        args.insert(args.end(), {"--out", out, "--allow-empty-secret"});
        authhost_test::Result result = runAuthhost(args, secret);
        ASSERT_EQ(result.exitCode, 0) << v.line << "\n" << describe(result);
        EXPECT_EQ(authhost_test::toHex(authhost_test::readFile(out)), v.token) << v.line;
    }
    EXPECT_GE(run, 10u) << "most vectors can be made through authhost";
}

}  // namespace
