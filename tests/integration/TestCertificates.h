/*
 * Builds a small certificate chain on disk for TLS tests by running openssl through the shell. The
 * constructor makes the folder, then the CA, then the server certificates, in that order because
 * signing reads ca.pem and ca.key. The accessors only hand out paths, so the files behind them
 * last no longer than the object.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace Tessrin::IOS::Testing {

// A throw-away CA and two server certificates it signed: one for 127.0.0.1 and one for another host
// name. Made with the openssl command in a fresh folder that goes away with the object.
class TestCertificates {
public:
    TestCertificates() {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable string
        // ending in them.
        std::string pattern = (std::filesystem::temp_directory_path() / "tessrin-certs-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a folder for test certificates");
        }
        folder_ = pattern;
        // With -nodes the keys stay unencrypted and openssl never stops to ask for a passphrase.
        Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
            " -keyout ca.key -out ca.pem -subj '/CN=Tessrin Test CA'"
            " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
        MakeServer("loopback", "/CN=127.0.0.1", "IP:127.0.0.1");
        MakeServer("other", "/CN=other.tessrin.test", "DNS:other.tessrin.test");
    }
    ~TestCertificates() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // A copy would share the folder, and whichever object went first would delete the other's
    // files.
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    std::string CaFile() const { return Path("ca.pem"); }
    std::string LoopbackCertificate() const { return Path("loopback.pem"); }
    std::string LoopbackKey() const { return Path("loopback.key"); }
    std::string OtherHostCertificate() const { return Path("other.pem"); }
    std::string OtherHostKey() const { return Path("other.key"); }

private:
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    // Writes the extensions, makes a key and request, then has the CA sign it: "loopback" yields
    // loopback.ext, .key, .csr and .pem. The extensions are passed at signing because that step
    // does not take them from the request by default.
    void MakeServer(const std::string& name, const std::string& subject, const std::string& altName) {
        Run("printf 'subjectAltName=" + altName +
            "\\nbasicConstraints=CA:FALSE\\nextendedKeyUsage=serverAuth\\n' > " + name + ".ext");
        Run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + name +
            ".key -out " + name + ".csr -subj '" + subject + "'");
        Run("openssl x509 -req -in " + name + ".csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -out " +
            name + ".pem -extfile " + name + ".ext");
    }

    void Run(const std::string& command) const {
        // Every call starts a new shell, hence the cd each time. The parentheses let the outer
        // redirect silence the whole command while its own redirects still work.
        const std::string line = "cd '" + folder_.string() + "' && ( " + command + " ) >/dev/null 2>&1";
        if (std::system(line.c_str()) != 0) {
            throw std::runtime_error("certificate step failed: " + command);
        }
    }

    std::filesystem::path folder_;
};

}  // namespace Tessrin::IOS::Testing
