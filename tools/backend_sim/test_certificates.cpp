/*
 * Makes a throwaway certificate chain on P-256 keys: a self-signed CA and one server certificate
 * signed by it, written as three PEM files. The CA has to be complete first, because the server
 * certificate takes its issuer name and authority key identifier from it and is signed with its
 * key. Key and certificate handles free themselves, so a failing step can simply return.
 */
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

#include "backend_sim.h"

namespace sim {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

KeyPtr newKey() { return KeyPtr(EVP_EC_gen("P-256"), &EVP_PKEY_free); }

// Builds one extension from its textual value. The context names subject and issuer because "hash"
// is computed from the subject's key and "keyid" is looked up in the issuer, so the subject's
// public key must already be set.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  // X509_add_ext stores a copy, so the extension is freed here whether or not adding worked.
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A null issuer makes the certificate its own issuer, and a null issuerKey signs it with its own
// key. altNames is read only when ca is false.
CertPtr makeCert(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey, bool ca,
                 const char* altNames = nullptr) {
  CertPtr cert(X509_new(), &X509_free);
  if (!cert) return cert;
  // Versions count from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 365 * 5);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("eKYC test"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  bool ok = true;
  if (ca) {
    ok = addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
         addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
         addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    ok = addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
         addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
         addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
         addExtension(cert.get(), signer, NID_subject_alt_name, altNames) &&
         addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  }
  // Signing comes last because the signature covers every field set above.
  if (!ok || X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) <= 0) cert.reset();
  return cert;
}

template <typename Write>
bool writePem(const std::string& path, Write write) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = write(f);
  // fclose stands first so that the file is closed even after a failed write; its result counts
  // because buffered data may fail only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

// dir must already exist. Writing stops at the first failure, and files written before it stay.
bool makeTestCertificates(const std::string& dir, const std::string& altNames) {
  KeyPtr caKey = newKey();
  KeyPtr serverKey = newKey();
  if (!caKey || !serverKey) return false;
  CertPtr ca = makeCert(caKey.get(), "eKYC test CA", 1, nullptr, nullptr, true);
  if (!ca) return false;
  CertPtr server = makeCert(serverKey.get(), "127.0.0.1", 2, ca.get(), caKey.get(), false, altNames.c_str());
  if (!server) return false;
  return writePem(dir + "/ca.pem", [&](FILE* f) { return PEM_write_X509(f, ca.get()) == 1; }) &&
         writePem(dir + "/server.pem", [&](FILE* f) { return PEM_write_X509(f, server.get()) == 1; }) &&
         writePem(dir + "/server-key.pem", [&](FILE* f) {
           return PEM_write_PrivateKey(f, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
         });
}

}  // namespace sim
