// Signatures, certificate checks and certificate fields for the simulators.
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>

#include "pki/pki.h"

namespace sim::pki {

namespace {

constexpr std::size_t kHalf = 32;  // r and s of a P-256 signature

struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

KeyPtr LoadKey(const std::filesystem::path& file) {
  std::unique_ptr<FILE, FileClose> f(std::fopen(file.c_str(), "r"));
  if (!f) return nullptr;
  return KeyPtr(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr));
}

CertPtr LoadCert(const std::filesystem::path& file) {
  std::unique_ptr<FILE, FileClose> f(std::fopen(file.c_str(), "r"));
  if (!f) return nullptr;
  return CertPtr(PEM_read_X509(f.get(), nullptr, nullptr, nullptr));
}

// d2i_X509 moves p past what it parsed, which is how bytes left over after the certificate are
// noticed.
CertPtr CertFromDer(std::span<const std::uint8_t> der) {
  const unsigned char* p = der.data();
  CertPtr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  // A certificate must fill the bytes it came in exactly.
  if (cert && p != der.data() + der.size()) return nullptr;
  return cert;
}

Bytes CertDer(X509* cert) {
  unsigned char* out = nullptr;
  // With a null out pointer OpenSSL allocates the buffer itself, so it is copied and then released
  // with OPENSSL_free.
  const int n = i2d_X509(cert, &out);
  if (n <= 0) return {};
  Bytes der(out, out + n);
  OPENSSL_free(out);
  return der;
}

// OpenSSL signs into DER, where r and s vary in length, so the result is parsed again and written
// as two fixed halves. On failure the signature is left empty.
bool Sign(EVP_PKEY* key, std::span<const std::uint8_t> data, Bytes& signature) {
  signature.clear();
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx) return false;
  std::size_t len = 0;
  Bytes der;
  bool ok = EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
            EVP_DigestSign(ctx, nullptr, &len, data.data(), data.size()) == 1;
  if (ok) {
    der.resize(len);
    ok = EVP_DigestSign(ctx, der.data(), &len, data.data(), data.size()) == 1;
    der.resize(len);
  }
  EVP_MD_CTX_free(ctx);
  if (!ok) return false;
  const unsigned char* p = der.data();
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der.size()));
  if (!sig) return false;
  signature.resize(2 * kHalf);
  // The padding adds leading zeros: an r that fits in 31 bytes is stored as 00 and those 31 bytes,
  // so s always starts at byte 32. A number too large for its half gives -1 and fails.
  ok = BN_bn2binpad(ECDSA_SIG_get0_r(sig), signature.data(), kHalf) == kHalf &&
       BN_bn2binpad(ECDSA_SIG_get0_s(sig), signature.data() + kHalf, kHalf) == kHalf;
  ECDSA_SIG_free(sig);
  if (!ok) signature.clear();
  return ok;
}

// The way back from Sign: the two halves become numbers, then DER, which is the form OpenSSL
// checks. A missing certificate or a length other than 64 is a plain false.
bool Verify(X509* cert, std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) {
  if (!cert || signature.size() != 2 * kHalf) return false;
  ECDSA_SIG* sig = ECDSA_SIG_new();
  if (!sig) return false;
  BIGNUM* r = BN_bin2bn(signature.data(), kHalf, nullptr);
  BIGNUM* s = BN_bin2bn(signature.data() + kHalf, kHalf, nullptr);
  // After a successful set0 the numbers belong to sig and are freed with it; until then they must
  // be freed separately.
  if (!r || !s || ECDSA_SIG_set0(sig, r, s) != 1) {
    BN_free(r);
    BN_free(s);
    ECDSA_SIG_free(sig);
    return false;
  }
  unsigned char* der = nullptr;
  const int derLen = i2d_ECDSA_SIG(sig, &der);
  ECDSA_SIG_free(sig);
  if (derLen <= 0) return false;
  EVP_PKEY* pub = X509_get0_pubkey(cert);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  const bool ok = pub && ctx && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, pub) == 1 &&
                  EVP_DigestVerify(ctx, der, static_cast<std::size_t>(derLen), data.data(), data.size()) == 1;
  EVP_MD_CTX_free(ctx);
  OPENSSL_free(der);
  return ok;
}

// Only ci is a trust anchor. The intermediate goes into the untrusted list, so it helps to build
// the path but must itself lead to ci.
bool VerifyChain(X509* ci, X509* intermediate, X509* leaf) {
  if (!ci || !leaf) return false;
  X509_STORE* store = X509_STORE_new();
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  STACK_OF(X509)* chain = sk_X509_new_null();
  bool ok = store && ctx && chain && X509_STORE_add_cert(store, ci) == 1;
  if (ok && intermediate) ok = sk_X509_push(chain, intermediate) > 0;
  if (ok) ok = X509_STORE_CTX_init(ctx, store, leaf, chain) == 1;
  if (ok) ok = X509_verify_cert(ctx) == 1;
  // Frees the list but not the certificate in it, which stays the caller's. The three calls accept
  // null, so they serve the failed allocations as well.
  sk_X509_free(chain);
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(store);
  return ok;
}

Bytes SubjectKeyId(X509* cert) {
  const ASN1_OCTET_STRING* id = cert ? X509_get0_subject_key_id(cert) : nullptr;
  if (!id) return {};
  return Bytes(id->data, id->data + id->length);
}

Bytes AuthorityKeyId(X509* cert) {
  const ASN1_OCTET_STRING* id = cert ? X509_get0_authority_key_id(cert) : nullptr;
  if (!id) return {};
  return Bytes(id->data, id->data + id->length);
}

std::string RegisteredId(X509* cert) {
  if (!cert) return {};
  auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  if (!names) return {};
  std::string out;
  for (int i = 0; i < sk_GENERAL_NAME_num(names) && out.empty(); ++i) {
    const GENERAL_NAME* n = sk_GENERAL_NAME_value(names, i);
    if (n->type != GEN_RID) continue;
    char text[128];
    // The 1 asks for digits and dots instead of a name. The return value is the length the full
    // text needs, so one that does not fit in the buffer is passed over.
    const int len = OBJ_obj2txt(text, sizeof text, n->d.registeredID, 1);
    if (len > 0 && static_cast<std::size_t>(len) < sizeof text) out = text;
  }
  GENERAL_NAMES_free(names);
  return out;
}

// For 2.999.10 the first two arcs join as 2 * 40 + 999 = 1079, encoded 88 37, and 10 follows as
// 0A. The bytes belong to obj and are copied before it is freed.
Bytes OidDer(const std::string& dotted) {
  ASN1_OBJECT* obj = OBJ_txt2obj(dotted.c_str(), 1);
  if (!obj) return {};
  const unsigned char* data = OBJ_get0_data(obj);
  const std::size_t len = OBJ_length(obj);
  Bytes out(data, data + len);
  ASN1_OBJECT_free(obj);
  return out;
}

std::string SubjectSerialNumber(X509* cert) {
  if (!cert) return {};
  char text[128];
  const int len = X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_serialNumber, text, sizeof text);
  if (len <= 0 || static_cast<std::size_t>(len) >= sizeof text) return {};
  return std::string(text, static_cast<std::size_t>(len));
}

}  // namespace sim::pki
