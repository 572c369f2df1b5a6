#pragma once

#include <QString>

class QWidget;

// How the step-four pages open a document or page outside the module.
namespace StepFourLinks {

inline const QString kLinkNotFound = QStringLiteral("Lỗi không tìm thấy Đường dẫn");

// The document viewer's address (a setting) followed by `url` unchanged.
QString withViewerPrefix(const QString& url);

// Asks the URL opener about `url` as given; when it can open it, opens it (on Android a
// ".pdf" address inside the document viewer), else shows the plain toast `refused`.
void openDocument(QWidget* context, const QString& url, const QString& refused);

// Asks the URL opener about `url` and opens exactly that, else shows the plain toast `refused`.
void openAddress(QWidget* context, const QString& url, const QString& refused);

}  // namespace StepFourLinks
