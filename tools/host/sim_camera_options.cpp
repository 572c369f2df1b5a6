#include "sim_camera_options.h"

#include "card_pictures.h"
#include "face_pictures.h"
#include "sim_camera_service.h"

namespace {

// A text or a list of texts; false for anything else.
bool readNames(const JsonLines::Json& command, const char* key, QStringList* names) {
  const auto it = command.find(key);
  if (it == command.end()) return true;
  if (it->is_string()) {
    names->append(QString::fromStdString(it->get<std::string>()));
    return true;
  }
  if (!it->is_array()) return false;
  for (const auto& item : *it) {
    if (!item.is_string()) return false;
    names->append(QString::fromStdString(item.get<std::string>()));
  }
  return true;
}

}  // namespace

QString SimCameraChoice::fromCommand(const JsonLines::Json& command, const QString& facePhoto, SimCameraChoice* choice) {
  *choice = SimCameraChoice{};
  choice->facePhoto = facePhoto;
  for (const auto& [key, list] : {std::pair{"back_card", &choice->backCards}, std::pair{"front_face", &choice->frontFaces},
                                  std::pair{"fault", &choice->faults}})
    if (!readNames(command, key, list)) return QStringLiteral("camera: \"%1\" must be a text or a list of texts").arg(QLatin1String(key));
  choice->setsFaults = command.contains("fault");
  if (choice->backCards.isEmpty() && choice->frontFaces.isEmpty() && !choice->setsFaults)
    return QStringLiteral("camera needs \"back_card\", \"front_face\" or \"fault\"");
  return QString();
}

QString applySimCameraChoice(SimCameraService& service, const SimCameraChoice& choice) {
  QList<QImage> cards;
  for (const QString& name : choice.backCards) {
    const auto kind = SimCardPictures::parseKind(name);
    if (!kind) return QStringLiteral("unknown card picture ") + name;
    cards.append(SimCardPictures::draw(*kind));
  }
  QList<QImage> faces;
  if (!choice.frontFaces.isEmpty()) {
    const SimFacePictures::FacePhoto photo = SimFacePictures::FacePhoto::load(choice.facePhoto);
    if (photo.isNull()) return QStringLiteral("face pictures need a readable --face-photo, not \"%1\"").arg(choice.facePhoto);
    for (const QString& name : choice.frontFaces) {
      if (name == QLatin1String("liveness")) {
        faces += SimFacePictures::livenessSequence(photo);
        continue;
      }
      const auto kind = SimFacePictures::parseKind(name);
      if (!kind) return QStringLiteral("unknown face picture ") + name;
      faces.append(SimFacePictures::draw(photo, *kind));
    }
  }
  QList<SimCameraService::Fault> faults;
  for (const QString& name : choice.faults) {
    if (name == QLatin1String("none")) continue;
    const auto fault = SimCameraService::parseFault(name);
    if (!fault) return QStringLiteral("unknown camera fault ") + name;
    faults.append(*fault);
  }
  // Nothing changes unless every name was known.
  if (!cards.isEmpty()) service.setPictures(CameraLensDirection::Back, cards);
  if (!faces.isEmpty()) service.setPictures(CameraLensDirection::Front, faces);
  if (choice.setsFaults || !choice.faults.isEmpty()) {
    service.clearFaults();
    for (SimCameraService::Fault f : faults) service.setFault(f);
  }
  return QString();
}
