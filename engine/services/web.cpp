#include "engine/services/web.h"

#include "engine/data/read_file.h"

#if DUSKWARD_HTTPS_CLIENT
#include <httplib.h>
#endif

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <thread>

namespace dw {

std::string urlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string encodeForm(const FormFields& fields) {
    std::string out;
    for (const auto& [key, value] : fields) {
        if (!out.empty()) out += '&';
        out += urlEncode(key);
        out += '=';
        out += urlEncode(value);
    }
    return out;
}

uint64_t nextWebArrival() {
    static uint64_t n = 0;
    return ++n;
}

void settleWebAnswer(WebAnswer& answer, int status, std::string body) {
    answer.status = status;
    answer.text.clear();
    answer.refusal.clear();
    if (answer.ok()) {
        answer.text = std::move(body);
    } else if (status != 0) {
        // Shown to the player: the first line, printable, and short.
        for (char c : body) {
            if (c == '\n' || answer.refusal.size() >= 120) break;
            if (c >= 0x20 && c < 0x7f) answer.refusal += c;
        }
    }
}

void FakeWeb::post(const std::string& url, const FormFields& fields,
                   std::shared_ptr<WebAnswer> answer) {
    requests.emplace_back(url, fields);
    WebReply reply;
    if (replies) {
        reply = replies(url, fields);
    } else {
        reply.body = handler ? handler(url, fields) : std::string();
        if (reply.body.empty()) reply.status = 0;
    }
    if (answer) {
        settleWebAnswer(*answer, reply.status, std::move(reply.body));
        answer->done = true;
        answer->arrival = nextWebArrival();
    }
}

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

bool parseWebAddress(const std::string& url, WebAddress& out) {
    const auto sep = url.find("://");
    if (sep == std::string::npos) return false;
    const std::string scheme = lower(url.substr(0, sep));
    if (scheme == "https") out.https = true;
    else if (scheme == "http") out.https = false;
    else return false;

    const auto authStart = sep + 3;
    auto authEnd = url.find_first_of("/?#", authStart);
    if (authEnd == std::string::npos) authEnd = url.size();
    const std::string authority = url.substr(authStart, authEnd - authStart);
    // Credentials in the address are never wanted here, and they are a classic way
    // to disguise the real host.
    if (authority.empty() || authority.find('@') != std::string::npos) return false;

    std::string portText;
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos) return false;
        out.host = authority.substr(1, close - 1);
        in6_addr a6{};
        if (inet_pton(AF_INET6, out.host.c_str(), &a6) != 1) return false;
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            portText = rest.substr(1);
        }
    } else {
        const auto colon = authority.find(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos) portText = authority.substr(colon + 1);
    }
    if (out.host.empty()) return false;
    for (unsigned char c : out.host)
        if (c <= ' ' || c >= 0x7F || c == '%' || c == '\\') return false;

    out.port = out.https ? 443 : 80;
    if (!portText.empty()) {
        if (portText.size() > 5) return false;
        int port = 0;
        for (char c : portText) {
            if (c < '0' || c > '9') return false;
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535) return false;
        out.port = port;
    }

    std::string path = url.substr(authEnd);
    if (const auto hash = path.find('#'); hash != std::string::npos) path.erase(hash);
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    for (unsigned char c : path)
        if (c < ' ' || c == 0x7F) return false;  // no header injection through the path
    out.path = std::move(path);
    return true;
}

bool isLoopbackHost(const std::string& host) {
    if (lower(host) == "localhost") return true;
    in_addr a4{};
    if (inet_pton(AF_INET, host.c_str(), &a4) == 1)
        return (ntohl(a4.s_addr) >> 24) == 127;
    in6_addr a6{};
    if (inet_pton(AF_INET6, host.c_str(), &a6) == 1) return IN6_IS_ADDR_LOOPBACK(&a6);
    return false;
}

bool webPostAllowed(const WebAddress& a) { return a.https || isLoopbackHost(a.host); }

// The HTTPS client, where cpp-httplib is there (not in a browser build, whose
// requests are the browser's own).
#if DUSKWARD_HTTPS_CLIENT

namespace {

// Seconds as httplib wants them; a non-positive or absurd value falls back to the default.
void splitSeconds(double seconds, double fallback, time_t& sec, time_t& usec) {
    if (!(seconds > 0.0) || !std::isfinite(seconds) || seconds > 86400.0) seconds = fallback;
    sec = static_cast<time_t>(seconds);
    usec = static_cast<time_t>(std::llround((seconds - static_cast<double>(sec)) * 1e6));
    if (usec >= 1000000) {
        sec += 1;
        usec -= 1000000;
    }
}

constexpr std::size_t kMaxWorkers = 4;

} // namespace

struct HttpsWebService::Impl {
    struct Job {
        WebAddress url;
        std::string body;
        std::shared_ptr<WebAnswer> answer;
    };
    struct Result {
        std::shared_ptr<WebAnswer> answer;
        WebReply reply;
    };

    HttpsOptions options;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::deque<Result> results;
    std::size_t outstanding = 0;  // queued or running
    std::size_t idle = 0;
    bool stopping = false;
    std::vector<std::thread> workers;

    // Clients of requests in flight, so the destructor can cut them short. Kept under
    // its own lock: stopping a client may wait for its connect, and the workers must
    // still be able to hand in results meanwhile.
    std::mutex clientsMutex;
    std::vector<httplib::ClientImpl*> active;

    WebReply perform(const Job& job) {
        std::unique_ptr<httplib::ClientImpl> client;
        if (job.url.https) {
            // A CA path that is no file of a sane size (a FIFO would block the worker
            // for good) fails the request; the settings said why when they loaded.
            if (!options.caCertPath.empty() && !fileProblem(options.caCertPath, kMaxCaFileBytes).empty()) return {};
            auto ssl = std::make_unique<httplib::SSLClient>(job.url.host, job.url.port);
            ssl->enable_server_certificate_verification(true);
            if (!options.caCertPath.empty()) ssl->set_ca_cert_path(options.caCertPath.c_str());
            client = std::move(ssl);
        } else {
            client = std::make_unique<httplib::ClientImpl>(job.url.host, job.url.port);
        }
        time_t sec = 0, usec = 0;
        splitSeconds(options.connectTimeout, 5.0, sec, usec);
        client->set_connection_timeout(sec, usec);
        splitSeconds(options.readTimeout, 10.0, sec, usec);
        client->set_read_timeout(sec, usec);
        client->set_write_timeout(sec, usec);
        client->set_follow_location(false);
        client->set_keep_alive(false);
        // The header and the body go out as separate writes (TLS records): with
        // Nagle on, the body waits for the server's ACK of the header, up to a
        // delayed ACK's 40 ms on servers that do not ACK at once.
        client->set_tcp_nodelay(true);

        {
            std::lock_guard lock(clientsMutex);
            if (stoppingNow()) return {0, {}};
            active.push_back(client.get());
        }
        WebReply reply{0, {}};
        try {
            auto res = client->Post(job.url.path, job.body, "application/x-www-form-urlencoded");
            if (res) reply = {res->status, std::move(res->body)};
        } catch (...) {
            reply = {0, {}};
        }
        {
            std::lock_guard lock(clientsMutex);
            active.erase(std::find(active.begin(), active.end(), client.get()));
        }
        return reply;
    }

    bool stoppingNow() {
        std::lock_guard lock(mutex);
        return stopping;
    }

    void workerLoop() {
        std::unique_lock lock(mutex);
        for (;;) {
            ++idle;
            wake.wait(lock, [&] { return stopping || !jobs.empty(); });
            --idle;
            if (stopping) return;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            WebReply reply = perform(job);
            lock.lock();
            results.push_back({std::move(job.answer), std::move(reply)});
            --outstanding;
        }
    }
};

HttpsWebService::HttpsWebService(HttpsOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

HttpsWebService::~HttpsWebService() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        impl_->jobs.clear();
    }
    impl_->wake.notify_all();
    {
        // Requests in flight end at once instead of running into their timeouts.
        std::lock_guard lock(impl_->clientsMutex);
        for (auto* client : impl_->active) client->stop();
    }
    for (auto& worker : impl_->workers) worker.join();
}

void HttpsWebService::post(const std::string& url, const FormFields& fields,
                           std::shared_ptr<WebAnswer> answer) {
    WebAddress parsed;
    const bool allowed = parseWebAddress(url, parsed) && webPostAllowed(parsed);
    std::lock_guard lock(impl_->mutex);
    if (!allowed) {
        // Refused without touching the network; still answered through poll().
        impl_->results.push_back({std::move(answer), WebReply{0, {}}});
        return;
    }
    impl_->jobs.push_back({std::move(parsed), encodeForm(fields), std::move(answer)});
    ++impl_->outstanding;
    if (impl_->idle < impl_->jobs.size() && impl_->workers.size() < kMaxWorkers)
        impl_->workers.emplace_back([impl = impl_.get()] { impl->workerLoop(); });
    impl_->wake.notify_one();
}

void HttpsWebService::poll() {
    std::deque<Impl::Result> arrived;
    {
        std::lock_guard lock(impl_->mutex);
        arrived.swap(impl_->results);
    }
    for (auto& result : arrived) {
        if (!result.answer) continue;
        settleWebAnswer(*result.answer, result.reply.status, std::move(result.reply.body));
        result.answer->done = true;
        result.answer->arrival = nextWebArrival();
    }
}

bool HttpsWebService::busy() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->outstanding > 0 || !impl_->results.empty();
}

#endif  // DUSKWARD_HTTPS_CLIENT

} // namespace dw
