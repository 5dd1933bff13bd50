// Makes the test signing chain: fresh P-256 keys and SHA-256 certificates
// with the key usages, key identifiers and certificate policies of each role.
#include <fcntl.h>
#include <openssl/conf.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "pki/pki.h"

namespace sim::pki {

namespace {

// The certificate policies of the roles.
constexpr const char* kPolicyCi = "2.23.146.1.2.1.0";
constexpr const char* kPolicyEuicc = "2.23.146.1.2.1.1";
constexpr const char* kPolicyEum = "2.23.146.1.2.1.2";
constexpr const char* kPolicyDpTls = "2.23.146.1.2.1.3";
constexpr const char* kPolicyDpAuth = "2.23.146.1.2.1.4";
constexpr const char* kPolicyDpPb = "2.23.146.1.2.1.5";
constexpr const char* kPolicyDsTls = "2.23.146.1.2.1.6";
constexpr const char* kPolicyDsAuth = "2.23.146.1.2.1.7";

// One row of the table that MakeChain walks. The strings for key usage, alternative name and
// extended key usage are in OpenSSL's extension configuration syntax and reach its parser
// unchanged.
struct Role {
  const char* name;
  const char* commonName;
  const char* issuer;  // role name of the signer; nullptr: self-signed
  bool ca;
  const char* keyUsage;
  const char* policy;
  const char* altName;      // nullptr: none
  const char* extKeyUsage;  // nullptr: none
};

KeyPtr NewKey() { return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")); }

// The parser turns the text into an extension, using ctx where the value depends on the
// certificates, as "hash" and "keyid" do. X509_add_ext stores a copy, so the extension is freed
// here whether or not adding it worked.
bool AddExtension(X509* cert, X509V3_CTX* ctx, int nid, const char* value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
  if (!ext) {
    ERR_print_errors_fp(stderr);
    return false;
  }
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

bool WritePem(const std::filesystem::path& file, bool key, EVP_PKEY* k, X509* c) {
  std::error_code ec;
  // An existing file would keep its old mode when opened, so it is removed first and the new one
  // gets 0600 for a key, 0644 for a certificate. The error is ignored, since a missing file is the
  // normal case. O_NOFOLLOW makes the open fail if a symbolic link stands at that name.
  std::filesystem::remove(file, ec);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, key ? 0600 : 0644);
  if (fd < 0) return false;
  // Once fdopen succeeds the stream owns the descriptor and fclose closes it; only on failure must
  // it be closed by hand.
  FILE* f = ::fdopen(fd, "w");
  if (!f) {
    ::close(fd);
    return false;
  }
  const bool ok = key ? PEM_write_PrivateKey(f, k, nullptr, nullptr, 0, nullptr, nullptr) == 1
                      : PEM_write_X509(f, c) == 1;
  // fclose stands first so that it runs even after a failed write. Its own result counts too, as
  // buffered bytes may only reach the disk at that point.
  return std::fclose(f) == 0 && ok;
}

// Without an issuer the certificate is signed with its own key. The order matters: the public key
// and names go in before the extensions that are derived from them, and the signature comes last
// because it covers everything else.
CertPtr MakeCert(const Role& role, EVP_PKEY* key, X509* issuerCert, EVP_PKEY* issuerKey, const std::string& eid,
                 long serial) {
  CertPtr cert(X509_new());
  if (!cert) return nullptr;
  // The version field counts from zero, so 2 means v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // The validity starts one day in the past, so a clock that runs somewhat behind still accepts
  // the certificate, and ends 3650 days from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -86400L);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * 3650);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("KT590 test chain"), -1,
                             -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(role.commonName), -1,
                             -1, 0);
  // The comparison goes through std::string because comparing two char pointers would compare
  // addresses. This serialNumber is an attribute of the subject, apart from the certificate's own
  // serial set above; SubjectSerialNumber reads it back.
  if (std::string(role.name) == kEuicc)
    X509_NAME_add_entry_by_txt(name, "serialNumber", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(eid.c_str()), -1, -1, 0);
  X509* issuer = issuerCert ? issuerCert : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer));

  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert.get(), nullptr, nullptr, 0);
  // The policy extension's parser wants a configuration database, even an
  // empty one.
  std::unique_ptr<CONF, decltype(&NCONF_free)> conf(NCONF_new(nullptr), &NCONF_free);
  if (!conf) return nullptr;
  X509V3_set_nconf(&ctx, conf.get());
  if (!AddExtension(cert.get(), &ctx, NID_basic_constraints, role.ca ? "critical,CA:TRUE" : "critical,CA:FALSE") ||
      !AddExtension(cert.get(), &ctx, NID_key_usage, role.keyUsage) ||
      !AddExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash") ||
      !AddExtension(cert.get(), &ctx, NID_certificate_policies, role.policy))
    return nullptr;
  // The key identifier is taken from the issuer's subject key identifier, which exists because
  // each issuer came out of this function too. A self-signed certificate has no other key to point
  // to and goes without.
  if (issuerCert && !AddExtension(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always")) return nullptr;
  if (role.altName && !AddExtension(cert.get(), &ctx, NID_subject_alt_name, role.altName)) return nullptr;
  if (role.extKeyUsage && !AddExtension(cert.get(), &ctx, NID_ext_key_usage, role.extKeyUsage)) return nullptr;
  if (X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) <= 0) return nullptr;
  return cert;
}

}  // namespace

std::filesystem::path KeyFile(const std::filesystem::path& folder, const char* role) {
  return folder / (std::string(role) + ".key.pem");
}

std::filesystem::path CertFile(const std::filesystem::path& folder, const char* role) {
  return folder / (std::string(role) + ".cert.pem");
}

bool MakeChain(const std::filesystem::path& folder, const std::string& eid, std::string& error) {
  // A signer must stand above the roles it signs, because issuers are looked up among the
  // certificates already made. A row placed before its issuer would find none and come out
  // self-signed.
  static const Role kRoles[] = {
      {kCi, "Test CI", nullptr, true, "critical,keyCertSign,cRLSign", kPolicyCi, nullptr, nullptr},
      {kEum, "Test EUM", kCi, true, "critical,keyCertSign,cRLSign", kPolicyEum, nullptr, nullptr},
      {kEuicc, "Test eUICC", kEum, false, "critical,digitalSignature", kPolicyEuicc, nullptr, nullptr},
      {kSmdpAuth, "Test SM-DP+ authentication", kCi, false, "critical,digitalSignature", kPolicyDpAuth,
       "RID:2.999.10", nullptr},
      {kSmdpPb, "Test SM-DP+ profile binding", kCi, false, "critical,digitalSignature", kPolicyDpPb, "RID:2.999.10",
       nullptr},
      {kSmdpTls, "Test SM-DP+ TLS", kCi, false, "critical,digitalSignature", kPolicyDpTls,
       "DNS:localhost,IP:127.0.0.1", "serverAuth"},
      {kSmdsAuth, "Test SM-DS authentication", kCi, false, "critical,digitalSignature", kPolicyDsAuth,
       "RID:2.999.20", nullptr},
      {kSmdsTls, "Test SM-DS TLS", kCi, false, "critical,digitalSignature", kPolicyDsTls,
       "DNS:localhost,IP:127.0.0.1", "serverAuth"},
      {kUntrustedCi, "Untrusted CI", nullptr, true, "critical,keyCertSign,cRLSign", kPolicyCi, nullptr, nullptr},
      {kUntrustedTls, "Untrusted TLS", kUntrustedCi, false, "critical,digitalSignature", kPolicyDpTls,
       "DNS:localhost,IP:127.0.0.1", "serverAuth"},
      {kUntrustedAuth, "Untrusted SM-DP+ authentication", kUntrustedCi, false, "critical,digitalSignature",
       kPolicyDpAuth, "RID:2.999.10", nullptr},
      {kWrongHostTls, "Another host's TLS", kCi, false, "critical,digitalSignature", kPolicyDpTls,
       "DNS:other.invalid", "serverAuth"},
  };
  std::error_code ec;
  // The result of the creation is not looked at; the directory test below decides, so a folder
  // that already exists is fine.
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec)) {
    error = "cannot make the folder " + folder.string();
    return false;
  }
  struct Made {
    std::string name;
    KeyPtr key;
    CertPtr cert;
  };
  // Keeps the keys and certificates alive for the whole loop, as later roles borrow raw pointers
  // to their issuer from here.
  std::vector<Made> made;
  long serial = 1;
  for (const Role& role : kRoles) {
    KeyPtr key = NewKey();
    if (!key) {
      error = "cannot make a key";
      return false;
    }
    X509* issuerCert = nullptr;
    EVP_PKEY* issuerKey = nullptr;
    if (role.issuer) {
      for (auto& m : made)
        if (m.name == role.issuer) {
          issuerCert = m.cert.get();
          issuerKey = m.key.get();
        }
    }
    // The serial numbers follow the table: the CI gets 1, the EUM 2, the eUICC 3, and so on across
    // both CIs.
    CertPtr cert = MakeCert(role, key.get(), issuerCert, issuerKey, eid, serial++);
    if (!cert) {
      error = std::string("cannot make the certificate ") + role.name;
      return false;
    }
    // Files are written role by role, so a failure leaves those of the earlier roles in the
    // folder.
    if (!WritePem(KeyFile(folder, role.name), true, key.get(), nullptr) ||
        !WritePem(CertFile(folder, role.name), false, nullptr, cert.get())) {
      error = std::string("cannot write the files of ") + role.name;
      return false;
    }
    made.push_back({role.name, std::move(key), std::move(cert)});
  }
  return true;
}

}  // namespace sim::pki
