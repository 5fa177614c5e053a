#pragma once

#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/stack.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace Platform {

// What the certificate check of a TLS transfer calls in OpenSSL (libssl and libcrypto), loaded on
// first use rather than with the program. libcurl brings the same libraries in for its first TLS
// transfer, and loading them again returns those. Get() loads them once and throws Platform::Error
// when a library or one of its functions is missing.
class TlsLibrary {
public:
    static const TlsLibrary& Get();

    TlsLibrary(const TlsLibrary&) = delete;
    TlsLibrary& operator=(const TlsLibrary&) = delete;

    // libssl
    decltype(&SSL_get_ex_data_X509_STORE_CTX_idx) SslStoreContextIndex = nullptr;
    decltype(&SSL_get_SSL_CTX) SslContextOf = nullptr;
    decltype(&SSL_CTX_get_ex_data) ContextGetData = nullptr;
    decltype(&SSL_CTX_set_ex_data) ContextSetData = nullptr;
    decltype(&SSL_CTX_get0_param) ContextVerifyParam = nullptr;
    decltype(&SSL_CTX_set_verify) ContextSetVerify = nullptr;

    // libcrypto; SSL_CTX_get_ex_new_index and the sk_X509_ helpers are macros over these.
    decltype(&CRYPTO_get_ex_new_index) NewDataIndex = nullptr;
    decltype(&OPENSSL_sk_num) StackSize = nullptr;
    decltype(&OPENSSL_sk_value) StackValue = nullptr;
    decltype(&OPENSSL_sk_free) StackFree = nullptr;
    decltype(&X509_free) CertificateFree = nullptr;
    decltype(&X509_get_subject_name) SubjectName = nullptr;
    decltype(&X509_get_issuer_name) IssuerName = nullptr;
    decltype(&X509_NAME_oneline) NameOneLine = nullptr;
    decltype(&X509_STORE_CTX_get_ex_data) StoreContextGetData = nullptr;
    decltype(&X509_STORE_CTX_get_error) StoreContextError = nullptr;
    decltype(&X509_STORE_CTX_get_error_depth) StoreContextErrorDepth = nullptr;
    decltype(&X509_STORE_CTX_get_current_cert) StoreContextCurrentCertificate = nullptr;
    decltype(&X509_STORE_CTX_get1_chain) StoreContextChain = nullptr;
    decltype(&X509_VERIFY_PARAM_set1_host) VerifyParamSetHost = nullptr;
    decltype(&X509_VERIFY_PARAM_set1_ip_asc) VerifyParamSetIp = nullptr;

private:
    TlsLibrary();
};

}  // namespace Platform
