// The test signing chain: what the card and the servers rely on when they
// check each other.
#include <gtest/gtest.h>

#include <filesystem>

#include "pki/pki.h"
#include <unistd.h>

namespace pki = sim::pki;

namespace {

// Makes one signing chain on disk and checks that its certificates, keys and signatures hold
// together. The chain is built once for the suite and removed after the last test; the tests load
// what they need from it and leave the files unchanged, so they can run in any order.
class PkiChain : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps test processes running at the same time out of each other's
    // directories.
    dir_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                     ("kt590-pki-test-" + std::to_string(::getpid())));
    std::string error;
    ASSERT_TRUE(pki::MakeChain(*dir_, "89049032123451234512345678901235", error)) << error;
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*dir_);
    delete dir_;
  }
  // The caller owns the result and must keep it for as long as it uses the raw pointer from get().
  static pki::CertPtr Cert(const char* role) { return pki::LoadCert(pki::CertFile(*dir_, role)); }
  // Static because gtest makes a new fixture object for each test, while the directory has to last
  // for the whole suite.
  static std::filesystem::path* dir_;
};
std::filesystem::path* PkiChain::dir_ = nullptr;

TEST_F(PkiChain, CertificatesChainToTheirOwnCiOnly) {
  // These owners must outlive the table below, which holds bare X509 pointers into them.
  auto ci = Cert(pki::kCi), eum = Cert(pki::kEum), untrusted = Cert(pki::kUntrustedCi);
  struct Case {
    const char* leaf;
    X509* ci;
    X509* intermediate;
    bool ok;
  } cases[] = {
      {pki::kEuicc, ci.get(), eum.get(), true},      {pki::kEuicc, ci.get(), nullptr, false},
      {pki::kSmdpAuth, ci.get(), nullptr, true},     {pki::kSmdpPb, ci.get(), nullptr, true},
      {pki::kSmdsAuth, ci.get(), nullptr, true},     {pki::kSmdpTls, ci.get(), nullptr, true},
      {pki::kWrongHostTls, ci.get(), nullptr, true}, {pki::kUntrustedAuth, ci.get(), nullptr, false},
      {pki::kUntrustedTls, ci.get(), nullptr, false}, {pki::kUntrustedAuth, untrusted.get(), nullptr, true},
  };
  // The eUICC leaf passes with the EUM certificate between and fails without it. The untrusted
  // auth leaf fails under the main CI but passes under its own, so its refusal comes from the
  // issuer and not from a broken certificate.
  for (const auto& c : cases) {
    auto leaf = Cert(c.leaf);
    // Keeps a certificate that failed to load from passing as an expected refusal.
    ASSERT_TRUE(leaf) << c.leaf;
    EXPECT_EQ(pki::VerifyChain(c.ci, c.intermediate, leaf.get()), c.ok) << c.leaf;
  }
}

TEST_F(PkiChain, FieldsTheCardAndServersRead) {
  auto ci = Cert(pki::kCi), eum = Cert(pki::kEum), euicc = Cert(pki::kEuicc);
  const auto ciId = pki::SubjectKeyId(ci.get());
  EXPECT_EQ(ciId.size(), 20u);
  EXPECT_EQ(pki::AuthorityKeyId(eum.get()), ciId);
  // The same number SetUpTestSuite gave to MakeChain.
  EXPECT_EQ(pki::SubjectSerialNumber(euicc.get()), "89049032123451234512345678901235");
  EXPECT_EQ(pki::RegisteredId(Cert(pki::kSmdpAuth).get()), pki::kSmdpOid);
  EXPECT_EQ(pki::RegisteredId(Cert(pki::kSmdsAuth).get()), pki::kSmdsOid);
  EXPECT_EQ(pki::RegisteredId(Cert(pki::kSmdpTls).get()), "");
  // DER out and in again gives the same certificate; trailing bytes do not.
  auto der = pki::CertDer(euicc.get());
  auto back = pki::CertFromDer(der);
  ASSERT_TRUE(back);
  EXPECT_EQ(pki::CertDer(back.get()), der);
  // One extra byte must make decoding fail, so the decoder has to account for its whole input.
  der.push_back(0);
  EXPECT_FALSE(pki::CertFromDer(der));
}

TEST_F(PkiChain, SignaturesInTheSixtyFourByteForm) {
  auto key = pki::LoadKey(pki::KeyFile(*dir_, pki::kEuicc));
  auto cert = Cert(pki::kEuicc), other = Cert(pki::kEum);
  ASSERT_TRUE(key);
  const pki::Bytes data = {1, 2, 3, 4, 5};
  pki::Bytes sig;
  ASSERT_TRUE(pki::Sign(key.get(), data, sig));
  ASSERT_EQ(sig.size(), 64u);
  EXPECT_TRUE(pki::Verify(cert.get(), data, sig));
  // Same data and signature, but a certificate with another key.
  EXPECT_FALSE(pki::Verify(other.get(), data, sig));
  pki::Bytes changed = data;
  // Flips the lowest bit, turning the first byte from 1 into 0.
  changed[0] ^= 1;
  EXPECT_FALSE(pki::Verify(cert.get(), changed, sig));
  EXPECT_FALSE(pki::Verify(cert.get(), data, std::span(sig).first(63)));
}

TEST_F(PkiChain, NoKeyFileIsReadableByOthers) {
  const auto perms = std::filesystem::status(pki::KeyFile(*dir_, pki::kCi)).permissions();
  // The mask keeps the group and others bits: mode 0600 leaves nothing, while 0640 would leave
  // 0040 and fail.
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
}

}  // namespace
