#include "utils/vietnamese_text.h"

#include <QHash>

namespace {

// Base letter, then every precomposed form that folds to it.
struct Family {
  char16_t base;
  const char16_t* forms;
};

const Family kFamilies[] = {
    {u'a', u"àáảãạăằắẳẵặâầấẩẫậ"}, {u'A', u"ÀÁẢÃẠĂẰẮẲẴẶÂẦẤẨẪẬ"},
    {u'e', u"èéẻẽẹêềếểễệ"},       {u'E', u"ÈÉẺẼẸÊỀẾỂỄỆ"},
    {u'i', u"ìíỉĩị"},             {u'I', u"ÌÍỈĨỊ"},
    {u'o', u"òóỏõọôồốổỗộơờớởỡợ"}, {u'O', u"ÒÓỎÕỌÔỒỐỔỖỘƠỜỚỞỠỢ"},
    {u'u', u"ùúủũụưừứửữự"},       {u'U', u"ÙÚỦŨỤƯỪỨỬỮỰ"},
    {u'y', u"ỳýỷỹỵ"},             {u'Y', u"ỲÝỶỸỴ"},
    {u'd', u"đ"},                 {u'D', u"Đ"},
};

const QHash<char16_t, char16_t>& table() {
  static const QHash<char16_t, char16_t> map = [] {
    QHash<char16_t, char16_t> m;
    for (const Family& f : kFamilies)
      for (const char16_t* c = f.forms; *c; ++c) m.insert(*c, f.base);
    return m;
  }();
  return map;
}

}  // namespace

namespace VietnameseText {

QString foldAccents(const QString& text) {
  const QHash<char16_t, char16_t>& map = table();
  QString out = text;
  for (QChar& c : out) {
    auto it = map.constFind(c.unicode());
    if (it != map.constEnd()) c = QChar(*it);
  }
  return out;
}

}  // namespace VietnameseText
