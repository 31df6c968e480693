/*
 * Creates a throwaway certificate authority with OpenSSL and runs an HTTPS server on loopback,
 * built on cpp-httplib, that answers each GET or POST from a table of scripted answers keyed by
 * target. TestAuthority keeps its root only as PEM text and reloads it on each issue to sign a
 * fresh P-256 server certificate; HttpsStub loads such an Identity into an SSLServer whose accept
 * loop runs on a background thread. One mutex guards the answers, the recorded requests, the
 * per-target in-flight counts, the listener, the generation counter and the stopping flag. Two
 * condition variables wake waiters: in_flight_cv_ when a count changes, and stopping_cv_ on stop
 * or clear, which ends stalled and streaming answers.
 */
#include "tests/common/https_stub.hpp"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>

namespace lumivane::testing {
namespace {

// Lets unique_ptr release each OpenSSL object through that object's own free function, given as a
// template argument.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// Turns a failed OpenSSL step into an exception naming that step, so a broken setup stops the test
// at once.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test authority: ") + what);
}

Key make_key() {
  // A new key on the P-256 curve at each call, so no two identities share a key.
  Key key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key");
  return key;
}

std::string key_pem(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "key PEM");
  char* data = nullptr;
  // The memory BIO's buffer has no terminator, so exactly size bytes are copied before the BIO is
  // freed.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return {data, static_cast<std::size_t>(size)};
}

std::string cert_pem(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  check(PEM_write_bio_X509(bio.get(), cert) == 1, "certificate PEM");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return {data, static_cast<std::size_t>(size)};
}

Key read_key(const std::string& pem) {
  // The BIO only reads pem's bytes, and pem outlives it within this call.
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  check(key != nullptr, "reading a key");
  return key;
}

Cert read_cert(const std::string& pem) {
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Cert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  check(cert != nullptr, "reading a certificate");
  return cert;
}

// Builds an extension from OpenSSL's text form; the context names issuer and subject so that
// values such as "hash" and "keyid:always" are worked out from their keys, which is why the public
// key is set before any extension is added.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  check(extension != nullptr, "extension");
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// A certificate for `key` named `name`, signed by the issuer (itself when null).
Cert make_cert(EVP_PKEY* key, std::string_view name, X509* issuer, EVP_PKEY* issuer_key,
               bool authority, std::string_view alt_name) {
  // Shared by every certificate made in this process, so each gets a distinct serial, even when
  // made from several threads.
  static std::atomic<long> serial{1};
  Cert cert(X509_new());
  // Version value 2 means X.509 v3, which the extensions below need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
  // Valid from one hour in the past to 604800 s (7 × 24 × 3600) ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  const std::string common_name(name);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                             0);
  // With no issuer the certificate signs itself: its issuer name is its own subject name, and it
  // is signed with its own key.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  if (authority) {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    const bool address =
        !alt_name.empty() && alt_name.find_first_not_of("0123456789.") == std::string_view::npos;
    const std::string san = (address ? "IP:" : "DNS:") + std::string(alt_name);
    add_extension(cert.get(), signer, NID_subject_alt_name, san.c_str());
  }
  check(X509_sign(cert.get(), issuer_key, EVP_sha256()) > 0, "signing");
  return cert;
}

// Counts a request out of those in flight when the last holder lets go: the handler, or the
// provider that streams its answer, which the server drops once the answer is done with.
class InFlight {
 public:
  InFlight(std::mutex& mutex, std::condition_variable& changed, std::size_t& count)
      : mutex_(mutex), changed_(changed), count_(count) {}
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
  // Drops the count for this target under the lock, then wakes wait_in_flight; the count is a
  // reference into a node of in_flight_.
  ~InFlight() {
    {
      std::lock_guard lock(mutex_);
      --count_;
    }
    changed_.notify_all();
  }

 private:
  std::mutex& mutex_;
  std::condition_variable& changed_;
  std::size_t& count_;
};

// Header names compare without regard to ASCII case; ranges::equal also needs equal lengths, so
// "content-type" matches "Content-Type" but "Content-Type " does not.
bool same_name(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

// The root signs itself with its own key and is kept only as PEM.
TestAuthority::TestAuthority(std::string_view name) {
  Key key = make_key();
  Cert cert = make_cert(key.get(), name, nullptr, key.get(), true, {});
  root_ = {cert_pem(cert.get()), key_pem(key.get())};
}

// Since only PEM text is stored, the root key and certificate are read back on each call; the new
// certificate's common name and alternative name are both subject_alt_name.
Identity TestAuthority::issue(std::string_view subject_alt_name) const {
  Key root_key = read_key(root_.key);
  Cert root_cert = read_cert(root_.certificate);
  Key key = make_key();
  Cert cert = make_cert(key.get(), subject_alt_name, root_cert.get(), root_key.get(), false,
                        subject_alt_name);
  return {cert_pem(cert.get()), key_pem(key.get())};
}

// Linear scan in arrival order: the first matching header wins.
const std::string* StubRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return &value;
  }
  return nullptr;
}

HttpsStub::HttpsStub(const Identity& identity) {
  Key key = read_key(identity.key);
  Cert cert = read_cert(identity.certificate);
  server_ = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
  check(server_->is_valid(), "server");
  // Enough threads to hold more stalled requests than the program's pools have threads, and
  // handshakes that may take long when many come at once on a loaded (or sanitized) build.
  server_->new_task_queue = [] { return new httplib::ThreadPool(160); };
  // A read stalled for more than 30 s ends that connection.
  server_->set_read_timeout(30, 0);
  // Each request is recorded and counted under the lock, passed to the listener, then answered
  // from the table: stalled, delayed, streamed or sent whole.
  auto handle = [this](const httplib::Request& request, httplib::Response& response) {
    StubRequest seen{request.method, request.target, {}, request.body};
    for (const auto& [name, value] : request.headers) {
      // The server's own notes about the connection are not headers that came.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
          name == "LOCAL_PORT") {
        continue;
      }
      seen.headers.emplace_back(name, value);
    }
    // The listener is copied under the lock and called after it is released, so a listener may
    // call answer() or requests(), which take the same mutex, without deadlock.
    std::function<void(const StubRequest&)> listener;
    std::shared_ptr<InFlight> in_flight;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(seen);
      listener = listener_;
      std::size_t& count = in_flight_[request.target];  // map nodes stay put
      ++count;
      // Shared so the streaming providers below can hold it too: the count falls only when the
      // last holder, handler or provider, is gone.
      in_flight = std::make_shared<InFlight>(mutex_, in_flight_cv_, count);
    }
    in_flight_cv_.notify_all();
    if (listener) listener(seen);
    // find takes mutex_ itself, so it is called outside the locked block.
    const StubAnswer answer = find(request.target);
    {
      std::unique_lock lock(mutex_);
      // A silent answer waits up to 60 s or until the stub stops, then returns without filling the
      // response.
      if (answer.silent) {
        stopping_cv_.wait_for(lock, std::chrono::seconds(60), [this] { return stopping_; });
        return;
      }
      // The delay is capped: 25000 ms waits 10000 ms, and a stop ends the wait early.
      if (answer.delay_ms > 0) {
        stopping_cv_.wait_for(lock, std::chrono::milliseconds(std::min(answer.delay_ms, 10'000)),
                              [this] { return stopping_; });
      }
    }
    response.status = answer.status;
    std::string content_type = "application/json";
    // A scripted Content-Type replaces the default and goes to the content setters below, which
    // take the type as an argument; all other headers are set as given.
    for (const auto& [name, value] : answer.headers) {
      if (same_name(name, "Content-Type")) {
        content_type = value;
      } else {
        response.set_header(name, value);
      }
    }
    if (answer.silent_after_headers) {
      // The declared length is the body's size plus one, yet nothing is written: the provider
      // waits until stop or 60 s and returns false, which ends the response.
      response.set_content_provider(
          answer.body.size() + 1, content_type,
          [this, in_flight](std::size_t, std::size_t, httplib::DataSink&) {
            std::unique_lock lock(mutex_);
            stopping_cv_.wait_for(lock, std::chrono::seconds(60), [this] { return stopping_; });
            return false;
          });
      return;
    }
    if (answer.endless || answer.trickle_ms > 0) {
      // Taken once per request; clear() raises generation_, so over() turns true for bodies begun
      // before it.
      unsigned long generation = 0;
      {
        std::lock_guard lock(mutex_);
        generation = generation_;
      }
      // Ends when the client leaves (a write fails), the stub is cleared or it stops.
      const auto over = [this, generation] { return stopping_ || generation_ != generation; };
      if (answer.endless) {
        // The first call writes the body if there is one, then each call writes 64 KiB of 'a'; it
        // ends when over() is true or a write fails because the client left.
        response.set_chunked_content_provider(
            content_type,
            [this, over, in_flight, prefix = answer.body, filler = std::string(64 * 1024, 'a')](
                std::size_t offset, httplib::DataSink& sink) {
              {
                std::lock_guard lock(mutex_);
                if (over()) return false;
              }
              if (offset == 0 && !prefix.empty()) return sink.write(prefix.data(), prefix.size());
              return sink.write(filler.data(), filler.size());
            });
      } else {
        // One byte per call, with a wait of pause ms before each byte but the first: body "{}"
        // with 100 ms sends '{' at once, '}' 100 ms later, then ends the stream.
        response.set_chunked_content_provider(
            content_type, [this, over, in_flight, body = answer.body, pause = answer.trickle_ms](
                              std::size_t offset, httplib::DataSink& sink) {
              if (offset >= body.size()) {
                sink.done();
                return true;
              }
              std::unique_lock lock(mutex_);
              if (offset > 0) {
                stopping_cv_.wait_for(lock, std::chrono::milliseconds(pause), over);
              }
              if (over()) return false;
              lock.unlock();
              // The lock is released before writing, so a slow client does not hold up other
              // handlers waiting on mutex_.
              return sink.write(body.data() + offset, 1);
            });
      }
      return;
    }
    response.set_content(answer.body, content_type);
  };
  // Every path, GET or POST, goes to the same handler, so the answer table alone decides the
  // reply.
  server_->Get(".*", handle);
  server_->Post(".*", handle);
  // httplib listens with a backlog of 5: a burst of connections beyond it waits for the
  // kernel's retransmissions (1 s, 3 s, 7 s...), past a client's time-out on a loaded machine.
  auto listening = std::make_shared<int>(-1);
  // Records the listening socket as it is created, so its backlog can be raised after binding; the
  // shared_ptr is kept by the stored option callback and read below.
  server_->set_socket_options([listening](int socket) {
    httplib::default_socket_options(socket);
    *listening = socket;
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  // A second listen on the bound socket raises its backlog to SOMAXCONN; if binding failed, the
  // port check fails first and listen is not called.
  check(port_ > 0 && ::listen(*listening, SOMAXCONN) == 0, "listening");
  // The accept loop runs on its own thread until stop().
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

// Sets stopping_ and wakes stopping_cv_ first, so stalled handlers and providers return instead of
// holding their threads up to 60 s, then stops the server and joins its thread.
HttpsStub::~HttpsStub() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopping_cv_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

// Replaces any earlier answer for the same target; targets match request.target exactly, query
// included.
void HttpsStub::answer(std::string target, StubAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_.insert_or_assign(std::move(target), std::move(answer));
}

void HttpsStub::on_request(std::function<void(const StubRequest&)> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

StubAnswer HttpsStub::find(const std::string& target) const {
  std::lock_guard lock(mutex_);
  const auto found = answers_.find(target);
  // A target without an answer gets status 404 with "{}" as body.
  if (found == answers_.end()) return StubAnswer{.status = 404, .body = "{}"};
  return found->second;
}

// A copy, so the caller reads it without holding the lock.
std::vector<StubRequest> HttpsStub::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// in_flight_ compares with std::less<>, so a string_view finds its key without a string being
// built.
std::size_t HttpsStub::in_flight(std::string_view target) const {
  std::lock_guard lock(mutex_);
  const auto found = in_flight_.find(target);
  return found == in_flight_.end() ? 0 : found->second;
}

// Checked again at each arrival and each InFlight release; true once count requests to target are
// open at the same time, false if limit passes first.
bool HttpsStub::wait_in_flight(std::string_view target, std::size_t count,
                               std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return in_flight_cv_.wait_for(lock, limit, [&] {
    const auto found = in_flight_.find(target);
    return found != in_flight_.end() && found->second >= count;
  });
}

// in_flight_ is left as it is, since live InFlight objects hold references into its nodes; the new
// generation and the wake-up end streaming bodies, while silent answers wait only for the stop.
void HttpsStub::clear() {
  {
    std::lock_guard lock(mutex_);
    answers_.clear();
    requests_.clear();
    ++generation_;
  }
  stopping_cv_.notify_all();
}

}  // namespace lumivane::testing
