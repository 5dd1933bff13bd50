// rsp-sim: the simulated SM-DP+ and SM-DS. Serves the ES9+ functions over
// HTTPS on 127.0.0.1, one port for each server with its own TLS certificate
// from the test chain, takes orders on a control socket and stops on SIGTERM.
//   rsp-sim --pki <folder> [--host-root <folder>] [--control <socket>]
//           [--smdp-port <n>] [--smds-port <n>]
#include <httplib.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "rsp/es9_functions.h"
#include "rsp/rsp_control.h"
#include "rsp/rsp_model.h"

namespace {

using sim::rsp::Model;
using sim::rsp::Server;

// A longer body is turned down by httplib itself, before the handler below runs.
constexpr std::size_t kMaxRequestBody = 1024 * 1024;
constexpr const char* kPathPrefix = "/gsma/rsp2/es9plus/";
// Each name is the last path element, the key passed to HandleEs9 and the word in the log.
// rsp_model.cpp holds a list of the same names for "fail" orders, so a function added only here
// would be served but could not be given a fault.
const char* kFunctions[] = {"initiateAuthentication", "authenticateClient", "getBoundProfilePackage",
                            "handleNotification", "cancelSession"};

// Owns the keys and certificates of the TLS layer. ChooseCertificate borrows raw pointers from it
// during handshakes, so it has to outlive both servers.
struct TlsKeys {
  sim::pki::KeyPtr smdpKey, smdsKey, untrustedKey, wrongHostKey;
  sim::pki::CertPtr smdpCert, smdsCert, untrustedCert, wrongHostCert;
};

// The argument of the certificate callback, one for each server. It owns nothing, and OpenSSL
// keeps its address, so it must stay in place while the server runs.
struct TlsChoice {
  Model* model;
  const TlsKeys* keys;
  Server server;
};

// Picks the certificate of each handshake, so that "tls ..." orders take
// effect on the next connection.
int ChooseCertificate(SSL* ssl, void* arg) {
  const auto* choice = static_cast<const TlsChoice*>(arg);
  sim::rsp::CertChoice::Tls tls;
  {
    // Only the enum is copied under the lock, so the OpenSSL calls below do not hold up orders or
    // requests.
    std::lock_guard lock(choice->model->mu);
    tls = choice->model->certs.tls;
  }
  // The server's own pair stands for kGood. The two faulty pairs below are shared by both servers.
  X509* cert = choice->server == Server::kSmdp ? choice->keys->smdpCert.get() : choice->keys->smdsCert.get();
  EVP_PKEY* key = choice->server == Server::kSmdp ? choice->keys->smdpKey.get() : choice->keys->smdsKey.get();
  if (tls == sim::rsp::CertChoice::Tls::kUntrusted) {
    cert = choice->keys->untrustedCert.get();
    key = choice->keys->untrustedKey.get();
  } else if (tls == sim::rsp::CertChoice::Tls::kWrongHost) {
    cert = choice->keys->wrongHostCert.get();
    key = choice->keys->wrongHostKey.get();
  }
  // Returning 0 from the callback aborts the handshake; 1 lets it go on with the pair just set.
  return SSL_use_certificate(ssl, cert) == 1 && SSL_use_PrivateKey(ssl, key) == 1 ? 1 : 0;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Only registers handlers; listening starts later in main. The handlers keep references to model
// and keys and run on httplib's worker threads, so both objects must outlive the server and the
// model is touched under its mutex.
void Serve(httplib::SSLServer& srv, Model& model, const sim::rsp::ServerKeys& keys, Server server) {
  srv.set_payload_max_length(kMaxRequestBody);
  srv.set_read_timeout(10, 0);
  srv.set_write_timeout(10, 0);
  srv.set_keep_alive_max_count(100);
  const std::string name = server == Server::kSmdp ? "smdp" : "smds";
  for (const char* function : kFunctions) {
    const std::string path = std::string(kPathPrefix) + function;
    const std::string fn = function;
    // fn and name are captured by value because the handlers run after this function has returned.
    srv.Post(path, [&model, &keys, server, fn, name](const httplib::Request& req, httplib::Response& res) {
      const std::string type = req.get_header_value("Content-Type");
      const std::string protocol = req.get_header_value("X-Admin-Protocol");
      // Set before the checks, so the 400 answer carries it too.
      res.set_header("X-Admin-Protocol", "gsma/rsp/v2.2.0");
      // A missing header reads as an empty string and is refused. "application/json;charset=UTF-8"
      // passes, since only the beginning is compared.
      if (!StartsWith(type, "application/json") || !StartsWith(protocol, "gsma/rsp/v2.")) {
        res.status = 400;
        std::lock_guard lock(model.mu);
        // Cutting the values at 64 characters keeps a client from filling the log with long
        // headers.
        model.Log(name + " " + fn + " answer=400 headers: Content-Type \"" + type.substr(0, 64) +
                  "\" X-Admin-Protocol \"" + protocol.substr(0, 64) + "\"");
        return;
      }
      sim::rsp::Es9Reply reply = sim::rsp::HandleEs9(model, keys, server, fn, req.body);
      // The first reply serves only for its delay. The answer comes from a second call after the
      // sleep, so it follows the model as it is then, and a delay in that second reply is not
      // waited for.
      if (reply.delayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        reply = sim::rsp::HandleEs9(model, keys, server, fn, req.body);
        reply.delayMs = 0;
      }
      res.status = reply.status;
      if (reply.close) {
        // Headers go, then the connection ends before any body.
        res.set_chunked_content_provider("application/json;charset=UTF-8",
                                         [](std::size_t, httplib::DataSink&) { return false; });
        return;
      }
      if (!reply.location.empty()) res.set_header("Location", reply.location);
      if (!reply.body.empty()) res.set_content(reply.body, "application/json;charset=UTF-8");
    });
    // Without these handlers httplib would answer 404 for a known path with the wrong method.
    const auto notAllowed = [](const httplib::Request&, httplib::Response& res) { res.status = 405; };
    srv.Get(path, notAllowed);
    srv.Put(path, notAllowed);
    srv.Delete(path, notAllowed);
    srv.Patch(path, notAllowed);
  }
}

}  // namespace

// Returns 2 for bad arguments, 1 when the setup fails and 0 after a stop signal.
int main(int argc, char** argv) {
  std::string pkiFolder, hostRoot, control;
  // Zero means that the system picks a free port.
  int smdpPort = 0, smdsPort = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Guards argv[i + 1]: an option that comes last without its value ends in the usage text.
    const bool more = i + 1 < argc;
    if (a == "--pki" && more) pkiFolder = argv[++i];
    else if (a == "--host-root" && more) hostRoot = argv[++i];
    else if (a == "--control" && more) control = argv[++i];
    else if (a == "--smdp-port" && more) smdpPort = std::atoi(argv[++i]);
    else if (a == "--smds-port" && more) smdsPort = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "usage: rsp-sim --pki <folder> [--host-root <folder>] [--control <socket>] "
                           "[--smdp-port <n>] [--smds-port <n>]\n");
      return 2;
    }
  }
  if (pkiFolder.empty()) {
    std::fprintf(stderr, "rsp-sim: --pki <folder> names the test chain (kt590-pki make <folder>)\n");
    return 2;
  }
  if (control.empty()) control = (hostRoot.empty() ? std::filesystem::path(pkiFolder) : std::filesystem::path(hostRoot)) / "rsp-control.sock";

  // The stop signals are taken by this thread alone.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  // Must come before any thread is started, since threads inherit the mask. A thread with SIGTERM
  // unblocked could take it, and the default action would end the process without the shutdown
  // below.
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  // Writing to a connection the client has closed then fails with an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);

  Model model(pkiFolder);
  sim::rsp::ServerKeys keys;
  std::string error;
  if (!keys.Load(pkiFolder, error)) {
    std::fprintf(stderr, "rsp-sim: %s\n", error.c_str());
    return 1;
  }
  namespace pki = sim::pki;
  // Filled by position: four keys, then four certificates, both in the order SM-DP+, SM-DS,
  // untrusted, wrong host. A swap would pair a key with a foreign certificate, which
  // SSL_use_PrivateKey refuses.
  TlsKeys tls{pki::LoadKey(pki::KeyFile(pkiFolder, pki::kSmdpTls)), pki::LoadKey(pki::KeyFile(pkiFolder, pki::kSmdsTls)),
              pki::LoadKey(pki::KeyFile(pkiFolder, pki::kUntrustedTls)), pki::LoadKey(pki::KeyFile(pkiFolder, pki::kWrongHostTls)),
              pki::LoadCert(pki::CertFile(pkiFolder, pki::kSmdpTls)), pki::LoadCert(pki::CertFile(pkiFolder, pki::kSmdsTls)),
              pki::LoadCert(pki::CertFile(pkiFolder, pki::kUntrustedTls)), pki::LoadCert(pki::CertFile(pkiFolder, pki::kWrongHostTls))};
  if (!tls.smdpKey || !tls.smdsKey || !tls.untrustedKey || !tls.wrongHostKey || !tls.smdpCert || !tls.smdsCert ||
      !tls.untrustedCert || !tls.wrongHostCert) {
    std::fprintf(stderr, "rsp-sim: the TLS certificates of %s are incomplete\n", pkiFolder.c_str());
    return 1;
  }
  TlsChoice smdpChoice{&model, &tls, Server::kSmdp}, smdsChoice{&model, &tls, Server::kSmds};
  const auto setup = [](TlsChoice* choice) {
    return [choice](SSL_CTX& ctx) {
      SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
      SSL_CTX_set_cert_cb(&ctx, ChooseCertificate, choice);
      // No resumed sessions: a resumed one would keep the certificate of an
      // earlier "tls" order.
      SSL_CTX_set_session_cache_mode(&ctx, SSL_SESS_CACHE_OFF);
      SSL_CTX_set_options(&ctx, SSL_OP_NO_TICKET);
      // In TLS 1.3, SSL_OP_NO_TICKET alone still lets stateful tickets go out, so their number is
      // set to zero as well.
      SSL_CTX_set_num_tickets(&ctx, 0);
      return true;
    };
  };
  httplib::SSLServer smdp(setup(&smdpChoice)), smds(setup(&smdsChoice));
  if (!smdp.is_valid() || !smds.is_valid()) {
    std::fprintf(stderr, "rsp-sim: cannot set up TLS\n");
    return 1;
  }
  Serve(smdp, model, keys, Server::kSmdp);
  Serve(smds, model, keys, Server::kSmds);
  // Both branches give the bound port or a negative value: bind_to_port only reports success, so
  // its result is turned into the port or -1.
  const int dpPort = smdpPort ? (smdp.bind_to_port("127.0.0.1", smdpPort) ? smdpPort : -1)
                              : smdp.bind_to_any_port("127.0.0.1");
  const int dsPort = smdsPort ? (smds.bind_to_port("127.0.0.1", smdsPort) ? smdsPort : -1)
                              : smds.bind_to_any_port("127.0.0.1");
  if (dpPort <= 0 || dsPort <= 0) {
    std::fprintf(stderr, "rsp-sim: cannot listen on 127.0.0.1\n");
    return 1;
  }
  {
    std::lock_guard lock(model.mu);
    model.smdpAddress = "127.0.0.1:" + std::to_string(dpPort);
    model.smdsAddress = "127.0.0.1:" + std::to_string(dsPort);
  }
  sim::rsp::ControlSocket controlSocket(model);
  // Done before the server threads exist, so the early return leaves no joinable std::thread
  // behind, whose destructor would terminate the process.
  if (!controlSocket.Start(control, error)) {
    std::fprintf(stderr, "rsp-sim: %s\n", error.c_str());
    return 1;
  }
  std::thread dpThread([&] { smdp.listen_after_bind(); });
  std::thread dsThread([&] { smds.listen_after_bind(); });
  if (!hostRoot.empty()) std::printf("host-root %s\n", hostRoot.c_str());
  std::printf("control %s\n", control.c_str());
  std::printf("smdp 127.0.0.1:%d\nsmds 127.0.0.1:%d\nready\n", dpPort, dsPort);
  // Into a pipe stdout is fully buffered, so without the flush a waiting parent would not see
  // "ready".
  std::fflush(stdout);

  int sig = 0;
  while (sigwait(&stops, &sig) != 0) {
  }
  // listen_after_bind returns only once stop is called, so joining first would wait forever.
  smdp.stop();
  smds.stop();
  dpThread.join();
  dsThread.join();
  controlSocket.Stop();
  return 0;
}
