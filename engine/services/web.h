#pragma once
// Web form posts. The answer's text is the body of a 2xx answer; anything else
// (refused certificate, timeout, no answer, a status other than 2xx) reads as the
// empty text, with the status kept beside it: callers never see an exception.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace dw {

using FormFields = std::vector<std::pair<std::string, std::string>>;

struct WebAnswer {
    bool done = false;
    std::string text;
    int status = 0;        // the HTTP status; 0: no answer came (no connection, timeout, refused certificate)
    std::string refusal;   // a non-2xx answer's body, for saying why
    uint64_t arrival = 0;  // increasing delivery number, set with done
    bool ok() const { return status >= 200 && status < 300; }
};

// Fills `answer` from what came back (`status` 0: nothing did), without marking it done.
void settleWebAnswer(WebAnswer& answer, int status, std::string body);

class WebService {
public:
    virtual ~WebService() = default;
    // Starts a POST of `fields` (URL-encoded form, in order) to `url`. The answer
    // lands in `answer` on the game thread, at the latest in poll() after it arrives.
    virtual void post(const std::string& url, const FormFields& fields,
                      std::shared_ptr<WebAnswer> answer) = 0;
    // Called by the engine between frames: completes arrived answers in arrival order.
    virtual void poll() {}
    // True while requests are outstanding (the driver can wait for them).
    virtual bool busy() const { return false; }
};

// Answers with whatever the test scripts in: a function from (url, fields) to
// text, a 200 answer ("": no answer at all), or to a status and a body.
struct WebReply {
    int status = 200;
    std::string body;
};
class FakeWeb : public WebService {
public:
    std::function<std::string(const std::string&, const FormFields&)> handler;
    std::function<WebReply(const std::string&, const FormFields&)> replies;  // used when set
    std::vector<std::pair<std::string, FormFields>> requests;
    void post(const std::string& url, const FormFields& fields,
              std::shared_ptr<WebAnswer> answer) override;
};

// The largest CA file read: a system's whole bundle is a few hundred KiB.
inline constexpr std::size_t kMaxCaFileBytes = 16u << 20;

struct HttpsOptions {
    std::string caCertPath;       // empty: the system's trust store
    double connectTimeout = 5.0;  // seconds
    double readTimeout = 10.0;
};

// Real HTTPS posts on worker threads; poll() hands the answers to the game thread.
// In a browser build the browser's own requests (fetch) carry them: the browser
// checks the certificates against its own trust store (caCertPath is unused) and
// a server that allows no cross-origin posts reads as a failure.
class HttpsWebService : public WebService {
public:
    explicit HttpsWebService(HttpsOptions options = {});
    ~HttpsWebService() override;
    void post(const std::string& url, const FormFields& fields,
              std::shared_ptr<WebAnswer> answer) override;
    void poll() override;
    bool busy() const override;
private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// An http or https address as the web layer reads it.
struct WebAddress {
    bool https = false;
    std::string host;  // without brackets for IPv6 literals
    int port = 0;
    std::string path;  // path and query, never empty
};
// False for anything but a plain http(s) address with a host (no credentials,
// no control characters, a port from 1 to 65535).
bool parseWebAddress(const std::string& url, WebAddress& out);
bool isLoopbackHost(const std::string& host);
// Posts go out over https, or over plain http to a loopback host only: a form
// in the clear would give the score secret away to anyone on the path.
bool webPostAllowed(const WebAddress& address);

// The next delivery number for WebAnswer::arrival, shared by every service so
// that routines resume in the order their answers arrived.
uint64_t nextWebArrival();

// URL-encoding of a form body (application/x-www-form-urlencoded, UTF-8 bytes).
std::string urlEncode(const std::string& text);
std::string encodeForm(const FormFields& fields);

} // namespace dw
