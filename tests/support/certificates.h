#pragma once
// Self-signed certificates for tests of verified HTTPS on loopback, made with
// the openssl command (EC P-256: a tenth of a second each).
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace dwtest {

// A certificate and its key, written to the two paths, for `names` (subjectAltName).
inline bool makeCertificate(const std::string& cert, const std::string& key, const std::string& commonName = "localhost",
                            const std::string& names = "IP:127.0.0.1,DNS:localhost") {
    const std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=" +
                            commonName + " -addext subjectAltName=" + names + " -keyout '" + key + "' -out '" +
                            cert + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

struct Certificate {
    std::string cert, key;
};

// Made once for the whole test program.
struct TestCertificates {
    TempDir dir{"dw-certs"};
    Certificate good;       // localhost and 127.0.0.1
    Certificate stranger;   // the same names with another key: a CA the peer does not use
    Certificate wrongHost;  // valid only for another host name
    bool ok = true;

    static TestCertificates& shared() {
        static TestCertificates c;
        return c;
    }

private:
    TestCertificates() {
        good = make("good");
        stranger = make("stranger");
        wrongHost = make("wronghost", "elsewhere.invalid", "DNS:elsewhere.invalid");
    }
    Certificate make(const std::string& name, const std::string& commonName = "localhost",
                     const std::string& names = "IP:127.0.0.1,DNS:localhost") {
        Certificate c{dir.file(name + ".crt"), dir.file(name + ".key")};
        ok = makeCertificate(c.cert, c.key, commonName, names) && ok;
        return c;
    }
};

}  // namespace dwtest
