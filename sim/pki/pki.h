// The test signing chain: ECDSA keys on NIST P-256 and X.509 v3 certificates
// signed with SHA-256, made in a folder as PEM files, and the operations the
// simulated card and servers perform with them: signatures in the 64-byte
// r-then-s form, certificate chain checks, key identifiers, registered ids.
// Nothing of the chain is real, and no key is ever kept in the source tree.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sim::pki {

using Bytes = std::vector<std::uint8_t>;

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

// The files of a chain folder. Each role has "<role>.key.pem" and
// "<role>.cert.pem".
inline constexpr const char* kCi = "ci";                    // the test CI, self-signed
inline constexpr const char* kEum = "eum";                  // signed by the CI
inline constexpr const char* kEuicc = "euicc";              // signed by the EUM, EID as serial number
inline constexpr const char* kSmdpAuth = "smdp-auth";       // SM-DP+ authentication
inline constexpr const char* kSmdpPb = "smdp-pb";           // SM-DP+ profile binding
inline constexpr const char* kSmdpTls = "smdp-tls";         // localhost, 127.0.0.1
inline constexpr const char* kSmdsAuth = "smds-auth";
inline constexpr const char* kSmdsTls = "smds-tls";
inline constexpr const char* kUntrustedCi = "untrusted-ci";      // a CI nobody trusts
inline constexpr const char* kUntrustedTls = "untrusted-tls";    // its TLS certificate for 127.0.0.1
inline constexpr const char* kUntrustedAuth = "untrusted-auth";  // its SM-DP+ authentication certificate
inline constexpr const char* kWrongHostTls = "wronghost-tls";    // the test CI's, for another host name

// The registered ids in the servers' authentication certificates.
inline constexpr const char* kSmdpOid = "2.999.10";
inline constexpr const char* kSmdsOid = "2.999.20";

// The EID the chain's eUICC certificate carries unless another is given.
inline constexpr const char* kDefaultEid = "89086030202200000024000012345678";

std::filesystem::path KeyFile(const std::filesystem::path& folder, const char* role);
std::filesystem::path CertFile(const std::filesystem::path& folder, const char* role);

// Makes a fresh chain in `folder` (created when missing; files there are
// replaced). False with a reason when OpenSSL or the file system fails.
bool MakeChain(const std::filesystem::path& folder, const std::string& eid, std::string& error);

KeyPtr LoadKey(const std::filesystem::path& file);
CertPtr LoadCert(const std::filesystem::path& file);
CertPtr CertFromDer(std::span<const std::uint8_t> der);
Bytes CertDer(X509* cert);

// ECDSA with SHA-256 over `data`; the signature is r and s, 32 bytes each.
bool Sign(EVP_PKEY* key, std::span<const std::uint8_t> data, Bytes& signature);
// Checks such a signature with the certificate's public key.
bool Verify(X509* cert, std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature);

// Whether `leaf` chains to `ci`, through `intermediate` when given.
bool VerifyChain(X509* ci, X509* intermediate, X509* leaf);

// The subject key identifier (empty when the certificate has none).
Bytes SubjectKeyId(X509* cert);
Bytes AuthorityKeyId(X509* cert);
// The first registeredID of the subject alternative name, in dotted form
// (empty when there is none).
std::string RegisteredId(X509* cert);
// The content bytes of an OBJECT IDENTIFIER in dotted form (empty when the
// text is no OID).
Bytes OidDer(const std::string& dotted);

// The subject's serialNumber attribute (the eUICC certificate's EID).
std::string SubjectSerialNumber(X509* cert);

}  // namespace sim::pki
