/*
 * Checks how a script command becomes a choice of camera pictures and faults, and how that choice
 * reaches the simulated camera. It goes in two steps, reading the command and then applying the
 * choice, and both return an error text that is empty on success. The effect is read back from the
 * service's faults and from the picture a new controller shows.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "sim_camera/card_pictures.h"
#include "sim_camera/sim_camera_controller.h"
#include "sim_camera/sim_camera_service.h"
#include "sim_camera_options.h"

namespace {

// The directory macro must be a string literal, because it is joined to the file name when
// compiling.
const QString kPhoto = QStringLiteral(EKYC_FIXTURES_DIR "/astronaut.png");

// Starting may finish later, so the event loop runs until the callback comes. Its error text is
// ignored: a failed start has to show in the picture. The cast relies on the service creating
// SimCameraController objects.
QImage shownBy(SimCameraService& service, const CameraDescription& camera) {
  auto controller = service.createController(camera, ResolutionPreset::High, false);
  bool done = false;
  controller->initialize([&](std::optional<QString>) { done = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done; }));
  return static_cast<SimCameraController*>(controller.get())->currentPicture();
}

TEST(SimCameraChoice, ScriptCommandsChoosePicturesAndFaults) {
  SimCameraService service;
  service.setFrameIntervalMs(0);
  SimCameraChoice choice;
  // "fault" takes a list of names as here, or a single name as in the next command.
  ASSERT_EQ(SimCameraChoice::fromCommand({{"cmd", "camera"}, {"back_card", "back"}, {"fault", {"record", "nofile"}}},
                                         kPhoto, &choice),
            QString());
  EXPECT_EQ(applySimCameraChoice(service, choice), QString());
  EXPECT_TRUE(service.hasFault(SimCameraService::Fault::RecordRefused));
  EXPECT_TRUE(service.hasFault(SimCameraService::Fault::NoVideoFile));
  const QImage card = shownBy(service, {QStringLiteral("0"), CameraLensDirection::Back, 90});
  // The pictures must be equal pixel for pixel, so the card is shown without scaling or turning.
  EXPECT_EQ(card, SimCardPictures::draw(SimCardPictures::Kind::Back));

  // "none" clears the faults; the face video comes from the photograph.
  ASSERT_EQ(SimCameraChoice::fromCommand({{"cmd", "camera"}, {"front_face", "liveness"}, {"fault", "none"}}, kPhoto, &choice),
            QString());
  EXPECT_EQ(applySimCameraChoice(service, choice), QString());
  EXPECT_FALSE(service.hasFault(SimCameraService::Fault::RecordRefused));
  EXPECT_FALSE(shownBy(service, {QStringLiteral("1"), CameraLensDirection::Front, 270}).isNull());
}

TEST(SimCameraChoice, RefusesWhatItCannotShow) {
  struct Case {
    JsonLines::Json command;
    QString photo;
    const char* error;  // part of the error text, "" when the command is fine but cannot be applied
  } cases[] = {
      {{{"cmd", "camera"}}, kPhoto, "needs"},
      {{{"cmd", "camera"}, {"back_card", 3}}, kPhoto, "must be a text"},
      {{{"cmd", "camera"}, {"back_card", "selfie"}}, kPhoto, "unknown card picture selfie"},
      {{{"cmd", "camera"}, {"front_face", "centre"}}, QStringLiteral("/nonexistent.png"), "--face-photo"},
      {{{"cmd", "camera"}, {"front_face", "wink"}}, kPhoto, "unknown face picture wink"},
      {{{"cmd", "camera"}, {"fault", "lens"}}, kPhoto, "unknown camera fault lens"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.dump());
    SimCameraService service;
    // A fault set beforehand shows whether a refused command touched the service; it must still be
    // there at the end.
    service.setFault(SimCameraService::Fault::StillFails);
    SimCameraChoice choice;
    QString error = SimCameraChoice::fromCommand(c.command, c.photo, &choice);
    // A refusal may come from either step, so the second runs only when the first found nothing
    // wrong.
    if (error.isEmpty()) error = applySimCameraChoice(service, choice);
    EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
    EXPECT_TRUE(service.hasFault(SimCameraService::Fault::StillFails)) << "a refused choice changes nothing";
  }
}

}  // namespace
