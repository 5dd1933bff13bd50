// The ES9+ functions of the simulated SM-DP+ and SM-DS: a JSON request body
// in, the HTTP answer out. The signatures and certificates are checked with
// the test chain; the faults the orders set are applied here.
#pragma once

#include <string>

#include "rsp/rsp_model.h"

namespace sim::rsp {

struct Es9Reply {
  int status = 200;
  std::string body;       // JSON; empty: none
  bool close = false;     // drop the connection before the body
  int delayMs = 0;        // wait this long before answering
  std::string location;   // for a 3xx
};

// The keys and certificates the servers sign and send with, loaded once.
struct ServerKeys {
  pki::CertPtr ci;
  pki::KeyPtr smdpAuthKey, smdpPbKey, smdsAuthKey, untrustedAuthKey;
  pki::CertPtr smdpAuth, smdpPb, smdsAuth, untrustedAuth;
  bool Load(const std::filesystem::path& folder, std::string& error);
};

// The function is the last element of the request path
// ("initiateAuthentication", ...).
Es9Reply HandleEs9(Model& model, const ServerKeys& keys, Server server, const std::string& function,
                   const std::string& body);

// Base64 of bytes, and back (false for text that is not Base64).
std::string ToBase64(const Bytes& bytes);
bool FromBase64(const std::string& text, Bytes& out);

}  // namespace sim::rsp
