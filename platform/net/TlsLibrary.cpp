#include "platform/net/TlsLibrary.h"

#include "platform/core/SharedLibrary.h"

namespace Platform {

const TlsLibrary& TlsLibrary::Get() {
    // A failed load throws out of the initialisation, so the next call tries again.
    static const TlsLibrary library;
    return library;
}

TlsLibrary::TlsLibrary() {
    // The names OpenSSL 3's ABI carries.
    const SharedLibrary ssl("libssl.so.3");
    ssl.Resolve(SslStoreContextIndex, "SSL_get_ex_data_X509_STORE_CTX_idx");
    ssl.Resolve(SslContextOf, "SSL_get_SSL_CTX");
    ssl.Resolve(ContextGetData, "SSL_CTX_get_ex_data");
    ssl.Resolve(ContextSetData, "SSL_CTX_set_ex_data");
    ssl.Resolve(ContextVerifyParam, "SSL_CTX_get0_param");
    ssl.Resolve(ContextSetVerify, "SSL_CTX_set_verify");

    const SharedLibrary crypto("libcrypto.so.3");
    crypto.Resolve(NewDataIndex, "CRYPTO_get_ex_new_index");
    crypto.Resolve(StackSize, "OPENSSL_sk_num");
    crypto.Resolve(StackValue, "OPENSSL_sk_value");
    crypto.Resolve(StackFree, "OPENSSL_sk_free");
    crypto.Resolve(CertificateFree, "X509_free");
    crypto.Resolve(SubjectName, "X509_get_subject_name");
    crypto.Resolve(IssuerName, "X509_get_issuer_name");
    crypto.Resolve(NameOneLine, "X509_NAME_oneline");
    crypto.Resolve(StoreContextGetData, "X509_STORE_CTX_get_ex_data");
    crypto.Resolve(StoreContextError, "X509_STORE_CTX_get_error");
    crypto.Resolve(StoreContextErrorDepth, "X509_STORE_CTX_get_error_depth");
    crypto.Resolve(StoreContextCurrentCertificate, "X509_STORE_CTX_get_current_cert");
    crypto.Resolve(StoreContextChain, "X509_STORE_CTX_get1_chain");
    crypto.Resolve(VerifyParamSetHost, "X509_VERIFY_PARAM_set1_host");
    crypto.Resolve(VerifyParamSetIp, "X509_VERIFY_PARAM_set1_ip_asc");
}

}  // namespace Platform
