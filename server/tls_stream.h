#pragma once
// TLS over one TCP stream, as an asynchronous stream for the HTTP parser,
// holding memory only while bytes are in flight. OpenSSL reads and writes
// through a BIO of our own into two strings that grow as needed and are given
// back once empty (with SSL_MODE_RELEASE_BUFFERS, OpenSSL's own record buffers
// go the same way), and the SSL object is made only once the client's first
// record has arrived whole: an idle connection, or one whose hello comes
// slowly, costs about a kilobyte besides its kernel buffers.
//
// The stream's deadlines are the TCP stream's (expires_after on next_layer()).
#include <boost/asio/compose.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

namespace dw::scoreserver {

template <class Tcp>
class TlsStream {
public:
    using executor_type = typename Tcp::executor_type;
    using next_layer_type = Tcp;

    template <class Socket>
    TlsStream(Socket&& socket, SSL_CTX* ctx) : tcp_(std::forward<Socket>(socket)), ctx_(ctx) {}
    ~TlsStream() {
        if (ssl_) SSL_free(ssl_);  // frees the BIO too
    }
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    executor_type get_executor() noexcept { return tcp_.get_executor(); }
    Tcp& next_layer() noexcept { return tcp_; }
    SSL* native_handle() noexcept { return ssl_; }  // null before the client's first record

    template <class Handler>
    auto async_handshake(Handler&& handler) {
        return start<void(boost::system::error_code)>(Kind::handshake, nullptr, 0, std::forward<Handler>(handler));
    }
    // Sends close_notify; does not wait for the client's.
    template <class Handler>
    auto async_shutdown(Handler&& handler) {
        return start<void(boost::system::error_code)>(Kind::shutdown, nullptr, 0, std::forward<Handler>(handler));
    }
    // Completes once the client's first record (its hello) is here whole,
    // before any SSL object exists.
    template <class Handler>
    auto async_wait_hello(Handler&& handler) {
        return start<void(boost::system::error_code)>(Kind::hello, nullptr, 0, std::forward<Handler>(handler));
    }
    // Completes once there is something to read, holding only a small buffer
    // meanwhile (for keep-alive waits).
    template <class Handler>
    auto async_wait_readable(Handler&& handler) {
        return start<void(boost::system::error_code)>(Kind::readable, nullptr, 0, std::forward<Handler>(handler));
    }
    template <class Buffers, class Handler>
    auto async_read_some(const Buffers& buffers, Handler&& handler) {
        const auto b = firstBuffer<boost::asio::mutable_buffer>(buffers);
        return start<void(boost::system::error_code, std::size_t)>(Kind::read, b.data(), b.size(),
                                                                    std::forward<Handler>(handler));
    }
    template <class Buffers, class Handler>
    auto async_write_some(const Buffers& buffers, Handler&& handler) {
        const auto b = firstBuffer<boost::asio::const_buffer>(buffers);
        return start<void(boost::system::error_code, std::size_t)>(Kind::write, const_cast<void*>(b.data()), b.size(),
                                                                    std::forward<Handler>(handler));
    }

    // Bytes of memory held besides the object itself (for tests and metrics).
    size_t buffered() const { return in_.capacity() + out_.capacity(); }

private:
    enum class Kind { hello, handshake, shutdown, readable, read, write };
    enum class Step { done, needInput, failed };
    static constexpr size_t kSmallRead = 512, kRead = 4096;
    static constexpr size_t kMaxRecord = 16384 + 2048 + 5;

    template <class B, class Buffers>
    static B firstBuffer(const Buffers& buffers) {
        for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers); ++it)
            if (B b(*it); b.size() > 0) return b;
        return B{};
    }

    template <class Signature>
    struct Op {
        static constexpr bool kSized = !std::is_same_v<Signature, void(boost::system::error_code)>;
        Op(TlsStream& stream, Kind k, void* d, size_t n) : s(stream), kind(k), data(d), size(n) {}
        TlsStream& s;
        Kind kind;
        void* data;
        size_t size;
        int state = 0;  // 0 start, 1 written, 2 read, 3 posted
        bool io = false;
        Step outcome = Step::done;
        boost::system::error_code error;
        size_t result = 0, filledFrom = 0;

        template <class Self>
        void operator()(Self& self, boost::system::error_code ec = {}, size_t n = 0) {
            switch (state) {
                case 1:  // what OpenSSL wrote is out
                    std::string().swap(s.out_);
                    if (ec) return finish(self, ec);
                    if (outcome == Step::needInput) return fill(self);
                    return finish(self, error);
                case 2:  // bytes from the client
                    s.in_.resize(filledFrom + n);
                    if (ec) return finish(self, ec);
                    break;
                case 3:
                    return complete(self);
                default: break;
            }
            attempt();
            if (!s.out_.empty()) {
                state = 1;
                io = true;
                return boost::asio::async_write(s.tcp_, boost::asio::buffer(s.out_), std::move(self));
            }
            if (outcome == Step::needInput) return fill(self);
            finish(self, error);
        }

        void attempt() {
            ERR_clear_error();  // the queue is the thread's: another session's errors are not ours
            outcome = Step::done;
            error = {};
            int r = 1;
            if (kind == Kind::hello) {
                if (!s.ssl_ && !s.firstRecordWhole()) outcome = Step::needInput;
                return;
            }
            if (kind == Kind::readable) {
                if (s.inputWaiting() == 0 && !(s.ssl_ && SSL_pending(s.ssl_) > 0)) {
                    outcome = Step::needInput;
                    // Nothing in them: OpenSSL's record buffers go too.
                    if (s.ssl_) SSL_free_buffers(s.ssl_);
                }
                return;
            }
            if (!s.ssl_) {
                if (kind == Kind::shutdown) return;
                if (!s.firstRecordWhole()) {
                    outcome = Step::needInput;
                    return;
                }
                if (!s.makeSsl()) {
                    outcome = Step::failed;
                    error = boost::asio::error::no_memory;
                    return;
                }
            }
            size_t n = 0;
            switch (kind) {
                case Kind::handshake: r = SSL_do_handshake(s.ssl_); break;
                case Kind::shutdown: r = SSL_shutdown(s.ssl_) >= 0 ? 1 : 0; break;
                case Kind::read: r = size == 0 ? 1 : SSL_read_ex(s.ssl_, data, size, &n); break;
                case Kind::write: r = size == 0 ? 1 : SSL_write_ex(s.ssl_, data, size, &n); break;
                default: break;
            }
            if (r == 1) {
                result = n;
                return;
            }
            const int e = SSL_get_error(s.ssl_, r);
            if (e == SSL_ERROR_WANT_READ && kind != Kind::shutdown) {
                outcome = Step::needInput;
                return;
            }
            outcome = Step::failed;
            if (e == SSL_ERROR_ZERO_RETURN || kind == Kind::shutdown) {
                error = boost::asio::error::eof;
            } else if (const unsigned long code = ERR_get_error()) {
                error = boost::system::error_code(static_cast<int>(code), boost::asio::error::get_ssl_category());
            } else {
                error = boost::asio::ssl::error::stream_truncated;
            }
            ERR_clear_error();
        }

        template <class Self>
        void fill(Self& self) {
            state = 2;
            io = true;
            filledFrom = s.in_.size();
            s.in_.resize(filledFrom + s.readSize());
            s.tcp_.async_read_some(boost::asio::buffer(s.in_.data() + filledFrom, s.in_.size() - filledFrom),
                                   std::move(self));
        }

        template <class Self>
        void complete(Self& self) {
            if constexpr (kSized) self.complete(error, result);
            else self.complete(error);
        }

        template <class Self>
        void finish(Self& self, boost::system::error_code ec) {
            error = ec;
            if (io) return complete(self);
            // Never from inside the call that started the operation.
            state = 3;
            boost::asio::post(s.tcp_.get_executor(), std::move(self));
        }
    };

    template <class Signature, class Handler>
    auto start(Kind kind, void* data, size_t size, Handler&& handler) {
        return boost::asio::async_compose<Handler, Signature>(Op<Signature>(*this, kind, data, size), handler, tcp_);
    }

    size_t inputWaiting() const { return in_.size() - inPos_; }

    // The first record (the hello) is read whole before OpenSSL sees it, so
    // that a slow one waits in this small buffer, not in a record buffer.
    bool firstRecordWhole() const {
        if (in_.size() < 5) return false;
        if (in_[0] != 0x16) return true;  // not a handshake: OpenSSL refuses it
        const size_t length = static_cast<unsigned char>(in_[3]) << 8 | static_cast<unsigned char>(in_[4]);
        return in_.size() >= std::min(5 + length, kMaxRecord);
    }
    size_t readSize() const {
        if (!ssl_ && in_.size() >= 5) {
            const size_t length = static_cast<unsigned char>(in_[3]) << 8 | static_cast<unsigned char>(in_[4]);
            const size_t need = std::min(5 + length, kMaxRecord);
            if (need > in_.size()) return need - in_.size();
        }
        return in_.empty() ? kSmallRead : kRead;
    }

    bool makeSsl() {
        ssl_ = SSL_new(ctx_);
        if (!ssl_) return false;
        BIO* bio = BIO_new(method());
        if (!bio) return false;
        BIO_set_data(bio, this);
        BIO_set_init(bio, 1);
        SSL_set_bio(ssl_, bio, bio);
        SSL_set_accept_state(ssl_);
        return true;
    }

    static BIO_METHOD* method() {
        static BIO_METHOD* m = [] {
            BIO_METHOD* meth = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "duskward-stream");
            BIO_meth_set_write(meth, &bioWrite);
            BIO_meth_set_read(meth, &bioRead);
            BIO_meth_set_ctrl(meth, &bioCtrl);
            return meth;
        }();
        return m;
    }
    static int bioWrite(BIO* b, const char* data, int size) {
        auto* s = static_cast<TlsStream*>(BIO_get_data(b));
        BIO_clear_retry_flags(b);
        s->out_.append(data, static_cast<size_t>(size));
        return size;
    }
    static int bioRead(BIO* b, char* data, int size) {
        auto* s = static_cast<TlsStream*>(BIO_get_data(b));
        BIO_clear_retry_flags(b);
        const size_t n = std::min(static_cast<size_t>(size), s->inputWaiting());
        if (n == 0) {
            BIO_set_retry_read(b);
            return -1;
        }
        std::memcpy(data, s->in_.data() + s->inPos_, n);
        s->inPos_ += n;
        if (s->inPos_ == s->in_.size()) {
            s->inPos_ = 0;
            std::string().swap(s->in_);
        }
        return static_cast<int>(n);
    }
    static long bioCtrl(BIO* b, int cmd, long, void*) {
        auto* s = static_cast<TlsStream*>(BIO_get_data(b));
        switch (cmd) {
            case BIO_CTRL_FLUSH: return 1;
            case BIO_CTRL_PENDING: return static_cast<long>(s->inputWaiting());
            case BIO_CTRL_WPENDING: return static_cast<long>(s->out_.size());
            default: return 0;
        }
    }

    Tcp tcp_;
    SSL_CTX* ctx_;
    SSL* ssl_ = nullptr;
    std::string in_, out_;  // ciphertext from the client (from inPos_ on), and for it
    size_t inPos_ = 0;
};

}  // namespace dw::scoreserver
