#include "api_fixture.h"

#include "apis/api_dravik_helper.h"

namespace {

// The simulated back end over TLS with a certificate from a test CA.
class TlsTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ASSERT_TRUE(sim::makeTestCertificates(certs.path().toStdString()));
    sim::Options options;
    options.printOtp = false;
    options.tlsCertFile = certs.filePath("server.pem").toStdString();
    options.tlsKeyFile = certs.filePath("server-key.pem").toStdString();
    backend->stop();
    backend = std::make_unique<sim::BackendSim>(options);
    ASSERT_TRUE(startWarm(*backend, QSslCertificate::fromPath(certs.filePath("ca.pem"))));
    ASSERT_EQ(backend->baseUrl().rfind("https://", 0), 0u);
    useBaseUrl(s(backend->baseUrl()));
    AppConfig::Values v;
    v.dravikUrl = s(backend->baseUrl());
    v.dravikTokenKey = "sim-token-key";
    v.dravikXCsrfToken = "sim-csrf-token";
    AppConfig::instance().setConfig(v);
    picture = writeFile("selfie.jpg", QByteArray(500, 'p'));
  }

  Result<HttpAnswer> get() {
    Outcome<Result<HttpAnswer>> out;
    ApiHelper().get(screen.get(), "user-api/static/province/find-all?hasBranch=false", out.callback());
    return out.wait();
  }
  Result<HttpAnswer> dravik() {
    Outcome<Result<HttpAnswer>> out;
    ApiDravikHelper().uploadImageLivenessCard(screen.get(), picture, out.callback());
    return out.wait();
  }
  void trustTestCa(bool trust) {
    ApiHelper::setExtraCaCertificates(trust ? QSslCertificate::fromPath(certs.filePath("ca.pem")) : QList<QSslCertificate>{});
  }

  QTemporaryDir certs;
  QString picture;
};

TEST_F(TlsTest, UntrustedCertificateIsRefusedTrustedCaIsAccepted) {
  EXPECT_FALSE(get().ok());
  const Result<HttpAnswer> refused = dravik();
  ASSERT_TRUE(refused.ok());
  EXPECT_EQ(refused->body, ApiDravikHelper::failureBody());
  EXPECT_TRUE(backend->requests().empty());

  trustTestCa(true);
  const Result<HttpAnswer> accepted = get();
  ASSERT_TRUE(accepted.ok()) << accepted.error().toStdString();
  EXPECT_EQ(accepted->statusCode, 200);
  const Result<HttpAnswer> uploaded = dravik();
  ASSERT_TRUE(uploaded.ok());
  EXPECT_EQ(uploaded->statusCode, 200);

  // Withdrawing the CA applies to the next request, not only to new hosts.
  trustTestCa(false);
  EXPECT_FALSE(get().ok());
  EXPECT_TRUE(toasts.empty());
}

// HTTP/2 would let a server send ahead of what the module has read: it is never offered.
TEST_F(TlsTest, ConnectionsStayOnHttp1) {
  trustTestCa(true);
  backend->clearRequests();  // what the fixture's own probe offered
  ASSERT_TRUE(get().ok());
  ASSERT_EQ(dravik()->statusCode, 200);
  const std::set<std::string> offered = backend->tlsProtocolsOffered();
  EXPECT_EQ(offered.count("h2"), 0u) << "offered: " << ::testing::PrintToString(offered);
  EXPECT_EQ(backend->requests().size(), 2u);
}

}  // namespace
