// HttpsWebService in a browser build: each post is one request of the browser's
// own (emscripten_fetch). Answers arrive from the browser's event loop between
// frames; poll() hands them over in arrival order, like the threaded client.
#include <emscripten/fetch.h>

#include <cstring>
#include <deque>

#include "engine/services/web.h"

namespace dw {

namespace {

struct Arrived {
    std::shared_ptr<WebAnswer> answer;
    WebReply reply;
};

// Shared by the service and its requests in flight: the browser may still
// answer after the service has gone, and then the answer goes nowhere.
struct State {
    std::deque<Arrived> arrived;
    size_t outstanding = 0;
    bool alive = true;
};

struct Request {
    std::shared_ptr<State> state;
    std::shared_ptr<WebAnswer> answer;
    std::string body;
};

void finish(emscripten_fetch_t* fetch, bool ok) {
    auto* request = static_cast<Request*>(fetch->userData);
    // An answer that is an HTTP error comes through onerror with its status;
    // no answer at all has status 0.
    WebReply reply{static_cast<int>(fetch->status), {}};
    if (!ok && (reply.status >= 200 && reply.status < 300)) reply.status = 0;
    if (fetch->data) reply.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    emscripten_fetch_close(fetch);
    State& state = *request->state;
    if (state.alive) {
        --state.outstanding;
        state.arrived.push_back({std::move(request->answer), std::move(reply)});
    }
    delete request;
}

void onSuccess(emscripten_fetch_t* fetch) { finish(fetch, true); }
void onError(emscripten_fetch_t* fetch) { finish(fetch, false); }

// The browser has one timeout for the whole request.
unsigned long timeoutMs(const HttpsOptions& o) {
    const auto seconds = [](double s, double fallback) { return s > 0.0 && s <= 86400.0 ? s : fallback; };
    return static_cast<unsigned long>((seconds(o.connectTimeout, 5.0) + seconds(o.readTimeout, 10.0)) * 1000.0);
}

}  // namespace

struct HttpsWebService::Impl {
    HttpsOptions options;
    std::shared_ptr<State> state = std::make_shared<State>();
};

HttpsWebService::HttpsWebService(HttpsOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

HttpsWebService::~HttpsWebService() { impl_->state->alive = false; }

void HttpsWebService::post(const std::string& url, const FormFields& fields,
                           std::shared_ptr<WebAnswer> answer) {
    State& state = *impl_->state;
    WebAddress address;
    if (!parseWebAddress(url, address) || !webPostAllowed(address)) {
        // Refused without touching the network; still answered through poll().
        state.arrived.push_back({std::move(answer), WebReply{0, {}}});
        return;
    }
    auto* request = new Request{impl_->state, std::move(answer), encodeForm(fields)};
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "POST");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    static const char* headers[] = {"Content-Type", "application/x-www-form-urlencoded", nullptr};
    attr.requestHeaders = headers;
    attr.requestData = request->body.data();
    attr.requestDataSize = request->body.size();
    attr.timeoutMSecs = timeoutMs(impl_->options);
    attr.userData = request;
    attr.onsuccess = onSuccess;
    attr.onerror = onError;
    ++state.outstanding;
    emscripten_fetch(&attr, url.c_str());
}

void HttpsWebService::poll() {
    std::deque<Arrived> arrived;
    arrived.swap(impl_->state->arrived);
    for (auto& a : arrived) {
        if (!a.answer) continue;
        settleWebAnswer(*a.answer, a.reply.status, std::move(a.reply.body));
        a.answer->done = true;
        a.answer->arrival = nextWebArrival();
    }
}

bool HttpsWebService::busy() const { return impl_->state->outstanding > 0 || !impl_->state->arrived.empty(); }

}  // namespace dw
