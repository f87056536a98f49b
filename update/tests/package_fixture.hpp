// Update packages made at test time: a tree packed by the test script
// (testing/scripts/make_update_package.py), hashed, and signed with openssl by
// a key pair made for the test. No private key is kept anywhere else.
#pragma once

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quillet/testing/tools.hpp"
#include "quillet/update/install_rules.hpp"

namespace quillet::update::testing {

namespace fs = std::filesystem;

struct Entry {
    std::string name;
    std::string type = "file";
    int mode = 0644;
    std::string data;
    std::string target;
};

inline std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string json_text(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// The package's tree: a program that writes its arguments beside itself, the
// release marker, and what the case adds.
inline std::vector<Entry> program_tree(const std::string& version) {
    return {
        {"bin", "dir", 0755, "", ""},
        {"bin/quillet", "file", 0755,
         "#!/bin/sh\necho \"version " + version + " args $#:$*\" >> \"$(dirname \"$0\")/../ran\"\n",
         ""},
        {"share/quillet/install-root", "file", 0644, version + "\n", ""},
        {"share/quillet/notes.txt", "file", 0600, "notes\n", ""},
    };
}

// Packs the entries into `out` (xz when asked); false when the tool failed.
inline bool make_package(const fs::path& out, const std::vector<Entry>& entries, bool xz = true) {
    std::string json = "[";
    for (const Entry& e : entries) {
        if (json.size() > 1)
            json += ",";
        json += "{\"name\":" + json_text(e.name) + ",\"type\":" + json_text(e.type) +
                ",\"mode\":" + std::to_string(e.mode) + ",\"data\":" + json_text(e.data) +
                ",\"target\":" + json_text(e.target) + "}";
    }
    json += "]";
    const fs::path shape = out.string() + ".json";
    std::ofstream(shape) << json;
    std::vector<std::string> argv{"sh",
                                  "-c",
                                  "exec python3 \"$1\" \"$2\" $3 < \"$4\"",
                                  "sh",
                                  QUILLET_SOURCE_DIR "/testing/scripts/make_update_package.py",
                                  out.string(),
                                  xz ? "--xz" : "",
                                  shape.string()};
    return quillet::testing::run_tool_quietly(argv) == 0;
}

// An Ed25519 key pair made for this test.
struct SigningKey {
    fs::path private_key;
    fs::path public_key;

    static SigningKey make(const fs::path& dir, const std::string& name) {
        SigningKey k{dir / (name + ".key"), dir / (name + ".pub")};
        quillet::testing::run_tool_quietly(
            {"openssl", "genpkey", "-algorithm", "ed25519", "-out", k.private_key.string()});
        quillet::testing::run_tool_quietly({"openssl", "pkey", "-in", k.private_key.string(),
                                            "-pubout", "-out", k.public_key.string()});
        return k;
    }

    // Base64 of the signature over the whole file.
    std::string sign(const fs::path& file) const {
        const fs::path sig = file.string() + ".sig";
        quillet::testing::run_tool_quietly({"openssl", "pkeyutl", "-sign", "-rawin", "-inkey",
                                            private_key.string(), "-in", file.string(), "-out",
                                            sig.string()});
        const auto raw = read_bytes(sig);
        std::string out(4 * ((raw.size() + 2) / 3), '\0');
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), raw.data(),
                                      static_cast<int>(raw.size()));
        out.resize(static_cast<std::size_t>(std::max(n, 0)));
        return out;
    }
};

}  // namespace quillet::update::testing
