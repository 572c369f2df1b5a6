#include "capture/capture_back_id_notifier.h"
