/*
 * Hands documents and pages to the URL opener and, when it refuses, shows the text chosen by the
 * caller as a toast.
 */
#include "step_four/step_four_links.h"

#include <QUrl>

#include "helpers/toast_helper.h"
#include "platform/base/settings.h"
#include "platform/url_opener.h"

namespace StepFourLinks {

QString withViewerPrefix(const QString& url) { return ModuleSettings::current().documentViewerPrefix + url; }

void openDocument(QWidget* context, const QString& url, const QString& refused) {
  if (!UrlOpener::openDocument(url)) ToastHelper::show(context, refused);
}

void openAddress(QWidget* context, const QString& url, const QString& refused) {
  // Asking first lets a refused address end in the toast, with no launch tried.
  if (!UrlOpener::canLaunch(QUrl(url))) {
    ToastHelper::show(context, refused);
    return;
  }
  UrlOpener::launch(QUrl(url));
}

}  // namespace StepFourLinks
