/*
 * Creates the one shared store when instance() is first called.
 */
#include "helpers/app_data.h"

AppData& AppData::instance() {
  static AppData data;
  return data;
}
