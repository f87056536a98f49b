#include "quillet/update/package_signature.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillet::update {
namespace {

// The maker's public key. Replacing it is a release decision: packages signed
// by the matching private key are the only ones this build installs unless the
// user's setting names another key.
constexpr std::string_view kMakerPublicKeyPem =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEAHzVe6TCXvxYUZHmub8UWgF0wUVX4w+/1FRuav6uk8Kg=\n"
    "-----END PUBLIC KEY-----\n";

// A key file is a few hundred bytes; anything larger is not one.
constexpr std::uintmax_t kMaxKeyFileBytes = 16 * 1024;

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// An Ed25519 public key from PEM text; none for anything else.
Pkey ed25519_key(std::string_view pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr)
        return nullptr;
    Pkey key(PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    if (key && EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        key.reset();
    return key;
}

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec) ||
        std::filesystem::file_size(path, ec) > kMaxKeyFileBytes || ec) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    if (!in.good() && !in.eof())
        return std::nullopt;
    return text;
}

Pkey trusted_key(const std::filesystem::path& public_key_file) {
    if (auto text = read_small_file(public_key_file)) {
        if (Pkey key = ed25519_key(*text))
            return key;
    }
    return ed25519_key(kMakerPublicKeyPem);
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    std::string compact;
    for (char c : text) {
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            compact += c;
    }
    if (compact.empty() || compact.size() % 4 != 0 || compact.size() > 4096)
        return std::nullopt;
    std::vector<std::uint8_t> out(compact.size() / 4 * 3);
    const int n =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(compact.data()),
                        static_cast<int>(compact.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t size = static_cast<std::size_t>(n);
    for (std::size_t i = compact.size(); i > 0 && compact[i - 1] == '='; --i)
        --size;
    out.resize(size);
    return out;
}

}  // namespace

bool verify_package_signature(std::span<const std::uint8_t> package,
                              std::string_view signature_base64,
                              const std::filesystem::path& public_key_file) {
    const auto signature = decode_base64(signature_base64);
    if (!signature || signature->size() != 64)
        return false;
    Pkey key = trusted_key(public_key_file);
    if (!key)
        return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (ctx == nullptr)
        return false;
    // Ed25519 signs the message itself: no separate digest, one pass.
    const bool ok = EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key.get()) == 1 &&
                    EVP_DigestVerify(ctx, signature->data(), signature->size(), package.data(),
                                     package.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

}  // namespace quillet::update
