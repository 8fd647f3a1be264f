#pragma once
// A built program run by a test, with pipes on its stdin, stdout and stderr.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace dwtest {

// A program run with pipes on its stdin, stdout and stderr.
struct Child {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
    std::string outText, errText;

    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
        int pin[2], pout[2], perr[2];
        if (::pipe(pin) || ::pipe(pout) || ::pipe(perr)) return;
        std::vector<std::string> envText;
        for (char** e = environ; *e; ++e) {
            const std::string kv = *e;
            if (!env.count(kv.substr(0, kv.find('=')))) envText.push_back(kv);
        }
        for (auto& [k, v] : env)
            if (v != "<unset>") envText.push_back(k + "=" + v);
        std::vector<char*> args, envp;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        for (auto& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
        args.push_back(nullptr);
        envp.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(pin[0], 0);
            ::dup2(pout[1], 1);
            ::dup2(perr[1], 2);
            for (int fd : {pin[0], pin[1], pout[0], pout[1], perr[0], perr[1]}) ::close(fd);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        ::close(pin[0]);
        ::close(pout[1]);
        ::close(perr[1]);
        in = pin[1];
        out = pout[0];
        err = perr[0];
    }
    ~Child() {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        for (int fd : {in, out, err})
            if (fd >= 0) ::close(fd);
    }
    void write(const std::string& text) const { ASSERT_EQ(::write(in, text.data(), text.size()), (ssize_t)text.size()); }
    // Reads both outputs until `text` shows in `which` or the time is up.
    bool waitFor(const std::string& text, bool inStderr, double seconds = 60) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while ((inStderr ? errText : outText).find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until) return false;
            pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
            if (::poll(fds, 2, 100) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
                char buf[4096];
                const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n > 0) (i == 0 ? outText : errText).append(buf, static_cast<size_t>(n));
                else if (n == 0 && (fds[i].revents & POLLHUP) && !(fds[1 - i].revents & POLLIN)) return false;
            }
        }
        return true;
    }
    // The exit status, -1 when it did not exit by itself in time.
    int waitExit(double seconds = 60) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int status = 0;
        while (std::chrono::steady_clock::now() < until) {
            waitFor("\x01never", false, 0.05);  // keeps the pipes drained
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
            }
        }
        return -1;
    }
};

}  // namespace dwtest
