#include "platform/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace Fonts {

namespace {

QString& registeredFamily() {
  static QString family = QStringLiteral("Roboto");
  return family;
}

}  // namespace

void registerAll() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* files[] = {":/assets/fonts/svn_gilroy.ttf", ":/assets/fonts/svn_gilroy_medium.ttf",
                         ":/assets/fonts/svn_gilroy_semibold.ttf", ":/assets/fonts/svn_gilroy_bold.ttf"};
  for (const char* file : files) {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    if (id < 0) continue;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty()) registeredFamily() = families.first();
  }
  // Widgets that only inherit the root's family name (dialogs, toasts, plain labels) would
  // otherwise get whatever the system picks for an unknown family.
  for (const char* name : {"svn_gilroy", "svn_gilroy_medium", "svn_gilroy_semibold", "svn_gilroy_bold"})
    QFont::insertSubstitution(QString::fromLatin1(name), registeredFamily());
}

QFont::Weight familyWeight(const QString& family) {
  if (family == QLatin1String("svn_gilroy_medium")) return QFont::Medium;
  // The semi-bold family is packaged from the bold face.
  if (family == QLatin1String("svn_gilroy_semibold")) return QFont::Bold;
  if (family == QLatin1String("svn_gilroy_bold")) return QFont::Bold;
  return QFont::Normal;
}

QFont font(const QString& family, qreal pixelSize, std::optional<QFont::Weight> weight) {
  registerAll();
  QFont f(registeredFamily());
  f.setPixelSize(qMax(1, qRound(pixelSize)));
  QFont::Weight w = familyWeight(family);
  if (weight && *weight > w) w = *weight;
  f.setWeight(w);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

}  // namespace Fonts
