#pragma once

#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <memory>

#include "main.h"
#include "platform/camera_service.h"
#include "platform/method_channel.h"
#include "platform/navigator.h"

// A camera service that answers at once with a fixed list or its camera error.
class FakeCameraService : public CameraService {
 public:
  std::vector<CameraDescription> cameras;
  std::optional<QString> error;
  int asked = 0;

  void availableCameras(std::function<void(Result<std::vector<CameraDescription>>)> done) override {
    ++asked;
    if (error)
      done(Result<std::vector<CameraDescription>>::failure(*error));
    else
      done(cameras);
  }
  std::unique_ptr<CameraController> createController(const CameraDescription&, ResolutionPreset, bool) override {
    return nullptr;
  }
};

// A fresh module per test, started with the fake camera service (or none).
class ModuleTest : public ::testing::Test {
 protected:
  void start(CameraService* service = nullptr) {
    CameraService::setInstance(service);
    ekycMain([this](QWidget* r) { root.reset(r); });
    ASSERT_TRUE(root);
    nav = Navigator::root();
    ASSERT_NE(nav, nullptr);
  }
  void TearDown() override {
    root.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ekycResetForTests();
    CameraService::setInstance(nullptr);
  }
  ChannelReply sendConfig(const QVariant& argument, const QString& method = QStringLiteral("set_config")) {
    const ChannelReply r = HostChannels::callFromHost(QStringLiteral("config"), method, argument);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return r;
  }
  // The text of a placeholder or "No route" page on top.
  QString topText() const {
    auto* label = nav->currentPage() ? nav->currentPage()->findChild<QLabel*>() : nullptr;
    return label ? label->text() : QString();
  }

  std::unique_ptr<QWidget> root;
  QPointer<Navigator> nav;
};
